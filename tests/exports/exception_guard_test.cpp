// No exception leaves an export: one thrown below it becomes the result the export's header
// documents for an unexpected failure, and the library stays usable. The exceptions come from
// the scriptable stack's entries (a stack that breaks the C contract) and from a C++ client
// callback of tavrin.
#include <tavrin.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "session_fixture.hpp"

namespace fm_session_test {
namespace {

struct Row {
    const char *name;
    const char *throwingEntry;  // the stack entry that throws during the call
    bool powered;               // the receiver is switched on before the call
    std::function<uint32_t(FmHandle)> call;
    uint32_t whenThrown;  // the export's result while the entry throws
    uint32_t afterwards;  // the same call's result once the entry behaves again
};

uint32_t readStatus(FmHandle h) {
    uint32_t value = 0xA5A5A5A5u;
    const uint32_t result = FMGetProp(h, FM_PROP_STATUS, &value);
    // A failed read leaves the output as it was.
    if (result != FM_ERROR_SUCCESS && value != 0xA5A5A5A5u) return 0xDEADu;
    return result;
}

const Row kRows[] = {
    {"PowerOnBand", "FM_SetBand", false, [](FmHandle h) { return FMPowerOn(h, 1, 1); },
     FM_ERROR_GEN_FAILURE, FM_ERROR_SUCCESS},
    // The throwing request leaves no wait armed behind it: the next power-on is answered.
    {"PowerOnEnable", "FM_Enable", false, [](FmHandle h) { return FMPowerOn(h, 1, 0); },
     FM_ERROR_GEN_FAILURE, FM_ERROR_SUCCESS},
    {"Seek", "FM_Seek", true, [](FmHandle h) { return FMSeek(h, FM_SEEK_UP); },
     FM_ERROR_GEN_FAILURE, FM_ERROR_SUCCESS},
    {"SetFrequency", "FM_Tune", true,
     [](FmHandle h) { return FMSetProp(h, FM_PROP_FREQUENCY, 99500); }, FM_ERROR_GEN_FAILURE,
     FM_ERROR_SUCCESS},
    {"SetBand", "FM_SetBand", true, [](FmHandle h) { return FMSetProp(h, FM_PROP_BAND, 1); },
     FM_ERROR_GEN_FAILURE, FM_ERROR_SUCCESS},
    {"GetStatus", "FM_GetCurrentStatus", false, readStatus, FM_ERROR_GEN_FAILURE, FM_ERROR_SUCCESS},
};

class ExportGuardTest : public SessionTest, public ::testing::WithParamInterface<Row> {};

TEST_P(ExportGuardTest, AThrowingEntryGivesTheDocumentedFailure) {
    const Row &row = GetParam();
    if (row.powered) {
        openPowered();
    } else {
        open();
    }
    fm_test_stack::throwFrom(row.throwingEntry);
    EXPECT_EQ(row.call(handle_), row.whenThrown);
    EXPECT_THAT(fm_test_stack::calls(), Contains(testing::Field(&Call::entry, row.throwingEntry)));

    fm_test_stack::throwFrom("");
    fm_test_stack::waitStackIdle();
    EXPECT_EQ(row.call(handle_), row.afterwards);
    // TearDown closes the session, which must succeed as well.
}

INSTANTIATE_TEST_SUITE_P(Selvor, ExportGuardTest, ::testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row> &info) { return info.param.name; });

// A stack that throws while the session opens: FMOpen fails as documented, the stack is
// released as after a refusal (FM_Deinit once FM_Init went through), and the next open works.
TEST_F(SessionTest, AStackThrowingDuringTheOpenIsReleasedAndTheNextOpenWorks) {
    for (const char *entry : {"FM_Init", "FM_Create"}) {
        SCOPED_TRACE(entry);
        fm_test_stack::throwFrom(entry);
        EXPECT_EQ(FMOpen(0), nullptr);
        EXPECT_EQ(PlatformGetLastError(), FM_ERROR_GEN_FAILURE);
        const bool initDone = std::string(entry) != "FM_Init";
        const std::vector<Call> calls = fm_test_stack::calls();
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const Call &c) { return c.entry == "FM_Deinit"; }),
                  initDone ? 1 : 0);
        fm_test_stack::throwFrom("");
        fm_test_stack::clearCalls();
        open();
        ASSERT_NE(handle_, nullptr);
        EXPECT_EQ(FMClose(handle_), FM_ERROR_SUCCESS);
        handle_ = nullptr;
        fm_test_stack::clearCalls();
    }
}

// tavrin's callback runs on the caller's thread in RdsTestCallback: what it throws is dropped
// there, and the next callback is called as usual.
TEST(TavrinExportGuard, AThrowingCallbackIsDroppedInsideTheExport) {
    static int calls = 0;
    calls = 0;
    ASSERT_EQ(RdsRegisterCallback([](int32_t code) {
                  ++calls;
                  if (code == RdsCbPsName) throw std::runtime_error("client failure");
              }),
              0);
    EXPECT_EQ(RdsTestCallback(RdsCbPsName), 0);
    EXPECT_EQ(RdsTestCallback(RdsCbRadioText), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(RdsRegisterCallback(nullptr), 0);
    EXPECT_EQ(RdsTestCallback(RdsCbPsName), -1);
}

}  // namespace
}  // namespace fm_session_test
