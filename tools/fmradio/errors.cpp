#include "errors.hpp"

#include <selvor.h>

namespace fmradio {
namespace {

// The meaning that depends on the call; nullptr where the general one below fits.
const char *meaningAfter(RadioCall call, uint32_t error) {
    switch (call) {
        case RadioCall::Open:
            switch (error) {
                case FM_ERROR_OPEN_FAILED:
                    return "no FM stack: libFMS_API.so was not found on the library path";
                case FM_ERROR_DEVICE_NOT_FOUND:
                    return "the FM stack lacks an entry that selvor needs";
                case FM_ERROR_NOT_READY:
                    return "the FM stack failed to initialise or to create its session";
                case FM_ERROR_ALREADY_ATTACHED:
                    return "an FM session is already open in this process";
                case FM_ERROR_INVALID_PARAMETER:
                    return "there is no FM receiver with that device index";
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
    return nullptr;
}

const char *generalMeaning(uint32_t error) {
    switch (error) {
        case FM_ERROR_SUCCESS:
            return "no error";
        case FM_ERROR_DEVICE_NOT_FOUND:
            return "an entry of the FM stack is missing";
        case FM_ERROR_NOT_READY:
            return "the receiver is not powered on";
        case FM_ERROR_GEN_FAILURE:
            return "the FM stack failed";
        case FM_ERROR_NOT_SUPPORTED:
            return "not supported";
        case FM_ERROR_INVALID_PARAMETER:
            return "invalid parameter or session handle";
        case FM_ERROR_OPEN_FAILED:
            return "the FM stack could not be opened";
        case FM_ERROR_ALREADY_ATTACHED:
            return "an FM session is already open";
        default:
            return "unknown error";
    }
}

}  // namespace

std::string describeError(RadioCall call, uint32_t error) {
    const char *meaning = meaningAfter(call, error);
    if (meaning == nullptr) meaning = generalMeaning(error);
    return std::to_string(error) + " (" + meaning + ")";
}

}  // namespace fmradio
