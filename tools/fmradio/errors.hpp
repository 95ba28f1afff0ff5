// What an error number of selvor or tavrin means to someone running the radio. The same
// number means different things after different calls (110 from opening the session is a
// missing stack, from power-on a failed power-on), so the call is part of the question.
#pragma once

#include <cstdint>
#include <span>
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

// One error number that selvor.h or tavrin.h names: its constant and what it means after any
// call.
struct ErrorName {
    uint32_t number;
    const char *name;     // "FM_ERROR_GEN_FAILURE"
    const char *meaning;  // "the FM stack refused the request or did not answer in time"
};

// Every named error number, in ascending order.
std::span<const ErrorName> errorNames();

// The row of error, or nullptr for a number neither library names.
const ErrorName *findErrorName(uint32_t error);

// The number with its name and its meaning after that call: "110 FM_ERROR_OPEN_FAILED (no FM
// stack: libFMS_API.so was not found on the library path)". Numbers neither library names
// give "N (unknown error)".
std::string describeError(RadioCall call, uint32_t error);

// "fmradio: <error>" on stderr; nothing for an empty error (its reason is already there).
void reportError(const std::string &error);

// The exit status of a command that has written its output: kExitSuccess, or kExitFailure
// with a line on stderr when standard output could not be written (a full disk, a closed
// pipe, > /dev/full), so that a script never takes a lost table for a whole one.
int finishOutput();

}  // namespace fmradio
