// Error numbers with their meaning after each call.
#include "errors.hpp"

#include <gtest/gtest.h>
#include <selvor.h>

namespace fmradio {
namespace {

TEST(DescribeError, NumberAndMeaningDependOnTheCall) {
    constexpr uint32_t kUndocumented = 1234;  // no number selvor.h names
    struct Case {
        RadioCall call;
        uint32_t error;
        const char *text;
    } cases[] = {
        {RadioCall::Open, FM_ERROR_OPEN_FAILED,
         "110 (no FM stack: libFMS_API.so was not found on the library path)"},
        {RadioCall::Open, FM_ERROR_NOT_READY,
         "21 (the FM stack failed to initialise or to create its session)"},
        {RadioCall::Open, FM_ERROR_DEVICE_NOT_FOUND,
         "20 (the FM stack lacks an entry that selvor needs)"},
        {RadioCall::Open, FM_ERROR_ALREADY_ATTACHED,
         "548 (an FM session is already open in this process)"},
        {RadioCall::PowerOn, FM_ERROR_OPEN_FAILED,
         "110 (the stack reported that the receiver did not power on)"},
        {RadioCall::PowerOn, FM_ERROR_GEN_FAILURE,
         "31 (the stack did not report power-on within 5 seconds)"},
        {RadioCall::Tune, FM_ERROR_INVALID_PARAMETER,
         "87 (the stack refused the tune, or the frequency is outside the band)"},
        {RadioCall::Tune, FM_ERROR_NOT_READY, "21 (the receiver is not powered on)"},
        {RadioCall::Seek, FM_ERROR_GEN_FAILURE, "31 (the stack refused to seek)"},
        {RadioCall::Seek, FM_ERROR_NOT_READY, "21 (the receiver is not powered on)"},
        {RadioCall::GetProperty, FM_ERROR_GEN_FAILURE,
         "31 (the stack refused the query or did not answer within 5 seconds)"},
        {RadioCall::SetProperty, FM_ERROR_NOT_SUPPORTED, "50 (not supported)"},
        {RadioCall::Seek, kUndocumented, "1234 (unknown error)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describeError(c.call, c.error), c.text);
    }
}

}  // namespace
}  // namespace fmradio
