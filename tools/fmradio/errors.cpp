/*
 * Turns error numbers into text for the user and settles the exit status of commands that print.
 * describeError looks the number up in a sorted table for its name and general meaning, then lets
 * meaningAfter replace that meaning where the failed call makes a more exact one possible. The
 * table is constant, so lookups share no changing state. finishOutput stands apart from this: it
 * flushes standard output, so it belongs after a command's last print.
 */
#include "errors.hpp"

#include <selvor.h>
#include <tavrin.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "options.hpp"

namespace fmradio {
namespace {

// #constant takes the name as spelled, while the first field takes its value, so number and name
// cannot drift apart.
#define FMRADIO_ERROR_ROW(constant, meaning) \
    { constant, #constant, meaning }

constexpr ErrorName kErrorNames[] = {
    FMRADIO_ERROR_ROW(FM_ERROR_SUCCESS, "no error"),
    FMRADIO_ERROR_ROW(FM_ERROR_NOT_ENOUGH_MEMORY, "not enough memory for the FM session"),
    FMRADIO_ERROR_ROW(FM_ERROR_DEVICE_NOT_FOUND, "an entry of the FM stack is missing"),
    FMRADIO_ERROR_ROW(FM_ERROR_NOT_READY, "the receiver is not powered on"),
    FMRADIO_ERROR_ROW(FM_ERROR_GEN_FAILURE,
                      "the FM stack refused the request or did not answer in time"),
    FMRADIO_ERROR_ROW(FM_ERROR_NOT_SUPPORTED, "not supported"),
    FMRADIO_ERROR_ROW(FM_ERROR_INVALID_PARAMETER, "invalid parameter or session handle"),
    FMRADIO_ERROR_ROW(FM_ERROR_OPEN_FAILED, "the FM stack could not be opened"),
    FMRADIO_ERROR_ROW(RDS_ERROR_NO_PUMP_THREAD, "the RDS decoder could not start its thread"),
    FMRADIO_ERROR_ROW(FM_ERROR_ALREADY_ATTACHED, "an FM session is already open"),
    FMRADIO_ERROR_ROW(RDS_ERROR_NO_WAKE_EVENT, "the RDS decoder could not create its event"),
};

#undef FMRADIO_ERROR_ROW

// The binary search in findErrorName needs this order, so a row added in the wrong place stops the
// build. Equal neighbours would pass, and the search would then find the first of them.
static_assert(std::is_sorted(std::begin(kErrorNames), std::end(kErrorNames),
                             [](const ErrorName &a, const ErrorName &b) {
                                 return a.number < b.number;
                             }),
              "kErrorNames is in ascending order");

// Where the system looks for the stack that selvor loads by its file name.
#if defined(_WIN32)
constexpr const char *kNoStack =
    "no FM stack: FMS_API.dll was not found beside the program or on the PATH";
#else
constexpr const char *kNoStack = "no FM stack: libFMS_API.so was not found on the library path";
#endif

// The meaning that depends on the call; nullptr where the general one of the table fits.
const char *meaningAfter(RadioCall call, uint32_t error) {
    // There is no default for the calls, so a compiler can warn when a RadioCall is added without
    // a case here.
    switch (call) {
        case RadioCall::Open:
            switch (error) {
                case FM_ERROR_OPEN_FAILED:
                    return kNoStack;
                case FM_ERROR_DEVICE_NOT_FOUND:
                    return "the FM stack lacks an entry that selvor needs";
                case FM_ERROR_NOT_READY:
                    return "the FM stack failed to initialise or to create its session";
                case FM_ERROR_ALREADY_ATTACHED:
                    return "an FM session is already open in this process";
                case FM_ERROR_INVALID_PARAMETER:
                    return "there is no FM receiver with that device index";
                case FM_ERROR_GEN_FAILURE:
                    return "the FM session could not be set up";
                // An open can fail with the last-error value still 0; the table's "no error" would
                // mislead there.
                case FM_ERROR_SUCCESS:
                    return "the session could not be set up (no reason given)";
                default:
                    return nullptr;
            }
        case RadioCall::PowerOn:
            switch (error) {
                case FM_ERROR_OPEN_FAILED:
                    return "the stack reported that the receiver did not power on";
                case FM_ERROR_GEN_FAILURE:
                    return "the stack did not report power-on within 5 seconds";
                default:
                    return nullptr;
            }
        case RadioCall::Tune:
            if (error == FM_ERROR_INVALID_PARAMETER)
                return "the stack refused the tune, or the frequency is outside the band";
            return nullptr;
        case RadioCall::Seek:
            if (error == FM_ERROR_GEN_FAILURE) return "the stack refused to seek";
            if (error == FM_ERROR_NOT_SUPPORTED) return "not a seek direction selvor knows";
            return nullptr;
        case RadioCall::SetProperty:
            if (error == FM_ERROR_INVALID_PARAMETER)
                return "the stack refused the setting, or the value is out of range";
            return nullptr;
        case RadioCall::GetProperty:
            if (error == FM_ERROR_GEN_FAILURE)
                return "the stack refused the query or did not answer within 5 seconds";
            return nullptr;
    }
    // Reached only with a value that is none of the enumerators.
    return nullptr;
}

}  // namespace

std::span<const ErrorName> errorNames() {
    return kErrorNames;
}

// lower_bound gives the first row whose number is not below error, which may be a larger number or
// the end; the end is tested first so that it is not dereferenced.
const ErrorName *findErrorName(uint32_t error) {
    const auto *row = std::lower_bound(
        std::begin(kErrorNames), std::end(kErrorNames), error,
        [](const ErrorName &entry, uint32_t number) { return entry.number < number; });
    return row != std::end(kErrorNames) && row->number == error ? row : nullptr;
}

// A number without a table row returns before meaningAfter is asked, so a meaning for one call
// also needs a row in kErrorNames. FM_ERROR_NOT_READY after Tune has no meaning of its own and
// gets the table's "the receiver is not powered on"; after Open it reads as a failed
// initialisation.
std::string describeError(RadioCall call, uint32_t error) {
    const ErrorName *row = findErrorName(error);
    if (row == nullptr) return std::to_string(error) + " (unknown error)";
    const char *meaning = meaningAfter(call, error);
    return std::to_string(error) + " " + row->name + " (" +
           (meaning != nullptr ? meaning : row->meaning) + ")";
}

void reportError(const std::string &error) {
    if (!error.empty()) std::fprintf(stderr, "fmradio: %s\n", error.c_str());
}

int finishOutput() {
    // Cleared so that a value left by some earlier call is not reported as the cause.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    // Saved at once, since later library calls may change errno.
    const int cause = errno;
    // An earlier print may have failed while this flush has nothing left to write and succeeds;
    // ferror still remembers that failure. The cause may then be 0, and the message goes out
    // without a reason.
    if (flushed && !std::ferror(stdout)) return kExitSuccess;
    std::fprintf(stderr, "fmradio: cannot write to standard output%s%s\n", cause != 0 ? ": " : "",
                 cause != 0 ? std::strerror(cause) : "");
    return kExitFailure;
}

}  // namespace fmradio
