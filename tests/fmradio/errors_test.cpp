// Error numbers with their names, and their meaning after each call.
#include "errors.hpp"

#include <fm_platform.h>
#include <gtest/gtest.h>
#include <selvor.h>
#include <tavrin.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace fmradio {
namespace {

// The public headers beside this source tree; the test reads their error constants, so that a
// constant added there without a row here fails.
std::filesystem::path publicHeader(const char *name) {
    // Three parent steps lead from tests/fmradio/errors_test.cpp to the directory that holds tests
    // and include. __FILE__ is the path given when the test was compiled, so the source tree must
    // still be there when the test runs.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "include" /
           name;
}

// Every "#define FM_ERROR_x N" and "#define RDS_ERROR_x N" of a header, by name.
std::map<std::string, uint32_t> errorConstantsOf(const char *header) {
    // A header that cannot be opened raises no error here: the text stays empty and so does the
    // map. The caller's check on the number of constants catches that.
    std::ifstream in(publicHeader(header));
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    // Group 1 is the name and group 2 the decimal number, with an optional u suffix: 110 and 110u
    // both give 110. The closing \b refuses a hexadecimal value, since the 0 of 0x1F is followed
    // by a letter. A constant defined through another macro is not matched either.
    static const std::regex define(R"(#define\s+((?:FM|RDS)_ERROR_\w+)\s+(\d+)u?\b)");
    std::map<std::string, uint32_t> found;
    for (std::sregex_iterator it(all.begin(), all.end(), define), end; it != end; ++it)
        found[(*it)[1]] = static_cast<uint32_t>(std::stoul((*it)[2]));
    return found;
}

// Checks both directions: each constant read from the headers must lead to a row with its own name
// and a meaning, and the equal sizes at the end then leave no room for a further row. A new
// constant therefore needs its row in the same change.
TEST(ErrorNames, EveryNamedConstantOfTheHeadersHasItsRow) {
    std::map<std::string, uint32_t> constants = errorConstantsOf("selvor.h");
    // merge keeps the entry already present when both headers define the same name, so a shared
    // name counts once and keeps the number from selvor.h.
    constants.merge(errorConstantsOf("tavrin.h"));
    // With an empty map the loop below would check nothing, so the test stops here with a plain
    // reason.
    ASSERT_GE(constants.size(), 11u) << "the headers were not read";
    for (const auto &[name, number] : constants) {
        SCOPED_TRACE(name);
        // The lookup goes by number and gives one row, so two constants with the same number but
        // different names would fail the name check for one of them.
        const ErrorName *row = findErrorName(number);
        // This must be an ASSERT, because the next lines read through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name, name);
        EXPECT_STRNE(row->meaning, "");
    }
    // And the table holds nothing the headers do not name.
    EXPECT_EQ(errorNames().size(), constants.size());
}

// An unlisted number must give no row, and the description then falls back to the number and
// "(unknown error)" whatever the call, for example "7 (unknown error)". The list includes the
// largest 32-bit value and the platform's own wait timeout, which is not one of the libraries'
// errors.
TEST(ErrorNames, NumbersNeitherLibraryNamesAreUnknown) {
    for (uint32_t unknown :
         {1u, 7u, 9u, 32u, 1234u, 0xFFFFFFFFu, uint32_t{PLATFORM_WAIT_TIMEOUT}}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(findErrorName(unknown), nullptr);
        for (RadioCall call : {RadioCall::Open, RadioCall::Seek, RadioCall::GetProperty})
            EXPECT_EQ(describeError(call, unknown), std::to_string(unknown) + " (unknown error)");
    }
}

// The text is the number, the name and, in brackets, a meaning that can change with the call: 31
// is a failed setup after Open but a refused seek after Seek. The text for a stack that was not
// found also names the library file of the platform, hence the two variants of the first row.
TEST(DescribeError, NumberNameAndMeaningDependOnTheCall) {
    struct Case {
        RadioCall call;
        uint32_t error;
        const char *text;
    } cases[] = {
#if defined(_WIN32)
        {RadioCall::Open, FM_ERROR_OPEN_FAILED,
         "110 FM_ERROR_OPEN_FAILED (no FM stack: FMS_API.dll was not found beside the program or "
         "on the PATH)"},
#else
        {RadioCall::Open, FM_ERROR_OPEN_FAILED,
         "110 FM_ERROR_OPEN_FAILED (no FM stack: libFMS_API.so was not found on the library "
         "path)"},
#endif
        {RadioCall::Open, FM_ERROR_NOT_READY,
         "21 FM_ERROR_NOT_READY (the FM stack failed to initialise or to create its session)"},
        {RadioCall::Open, FM_ERROR_DEVICE_NOT_FOUND,
         "20 FM_ERROR_DEVICE_NOT_FOUND (the FM stack lacks an entry that selvor needs)"},
        {RadioCall::Open, FM_ERROR_ALREADY_ATTACHED,
         "548 FM_ERROR_ALREADY_ATTACHED (an FM session is already open in this process)"},
        {RadioCall::Open, FM_ERROR_NOT_ENOUGH_MEMORY,
         "8 FM_ERROR_NOT_ENOUGH_MEMORY (not enough memory for the FM session)"},
        {RadioCall::Open, RDS_ERROR_NO_WAKE_EVENT,
         "1450 RDS_ERROR_NO_WAKE_EVENT (the RDS decoder could not create its event)"},
        {RadioCall::Open, RDS_ERROR_NO_PUMP_THREAD,
         "164 RDS_ERROR_NO_PUMP_THREAD (the RDS decoder could not start its thread)"},
        {RadioCall::Open, FM_ERROR_GEN_FAILURE,
         "31 FM_ERROR_GEN_FAILURE (the FM session could not be set up)"},
        {RadioCall::PowerOn, FM_ERROR_OPEN_FAILED,
         "110 FM_ERROR_OPEN_FAILED (the stack reported that the receiver did not power on)"},
        {RadioCall::PowerOn, FM_ERROR_GEN_FAILURE,
         "31 FM_ERROR_GEN_FAILURE (the stack did not report power-on within 5 seconds)"},
        {RadioCall::Tune, FM_ERROR_INVALID_PARAMETER,
         "87 FM_ERROR_INVALID_PARAMETER (the stack refused the tune, or the frequency is "
         "outside the band)"},
        {RadioCall::Tune, FM_ERROR_NOT_READY,
         "21 FM_ERROR_NOT_READY (the receiver is not powered on)"},
        {RadioCall::Seek, FM_ERROR_GEN_FAILURE,
         "31 FM_ERROR_GEN_FAILURE (the stack refused to seek)"},
        {RadioCall::Seek, FM_ERROR_NOT_READY,
         "21 FM_ERROR_NOT_READY (the receiver is not powered on)"},
        {RadioCall::GetProperty, FM_ERROR_GEN_FAILURE,
         "31 FM_ERROR_GEN_FAILURE (the stack refused the query or did not answer within 5 "
         "seconds)"},
        {RadioCall::SetProperty, FM_ERROR_GEN_FAILURE,
         "31 FM_ERROR_GEN_FAILURE (the FM stack refused the request or did not answer in "
         "time)"},
        {RadioCall::SetProperty, FM_ERROR_NOT_SUPPORTED,
         "50 FM_ERROR_NOT_SUPPORTED (not supported)"},
    };
    for (const Case &c : cases) {
        // The expected text serves as the trace, so a failure names the row it came from.
        SCOPED_TRACE(c.text);
        // The whole text is compared, so a change of wording in the error table must be made here
        // too.
        EXPECT_EQ(describeError(c.call, c.error), c.text);
    }
}

}  // namespace
}  // namespace fmradio
