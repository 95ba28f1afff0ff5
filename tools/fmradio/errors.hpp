// What an error number of selvor means to someone running the radio. The same number means
// different things after different calls (110 from opening the session is a missing stack,
// from power-on a failed power-on), so the call is part of the question.
#pragma once

#include <cstdint>
#include <string>

namespace fmradio {

// The call that returned the error number.
enum class RadioCall {
    Open,         // RdsInit / FMOpen: the thread's last-error value
    PowerOn,      // FMPowerOn
    Tune,         // FMSetProp(FM_PROP_FREQUENCY)
    Seek,         // FMSeek
    SetProperty,  // FMSetProp, other properties
    GetProperty,  // FMGetProp
};

// The number with its meaning after that call: "110 (no FM stack: libFMS_API.so was not
// found on the library path)". Numbers selvor does not document give "N (unknown error)".
std::string describeError(RadioCall call, uint32_t error);

}  // namespace fmradio
