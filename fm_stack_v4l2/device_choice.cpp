/*
 * Picks the radio device to open: a path set in the environment is the sole candidate, otherwise
 * the numbered nodes are tried upward until one opens or one that exists refuses.
 */
#include "device_choice.hpp"

#include <cstdlib>

namespace fmv4l2 {

std::unique_ptr<V4l2Device> openChosenDevice(std::string *error) {
    std::string reason;
    bool missing = false;
    const char *setting = std::getenv(kDeviceSetting);
    // An empty setting counts as unset. A path that fails does not fall back to the numbered
    // nodes, so the user learns that the setting is wrong.
    if (setting != nullptr && *setting != '\0') {
        auto device = V4l2Device::open(setting, &reason, &missing);
        if (!device) *error = std::string("cannot use ") + setting + ": " + reason;
        return device;
    }
    for (int n = 0; n < kRadioNodesTried; ++n) {
        const std::string path = "/dev/radio" + std::to_string(n);
        auto device = V4l2Device::open(path, &reason, &missing);
        if (device) return device;
        // Only absent nodes are passed over, so a gap in the numbering does not end the search.
        if (!missing) {
            // The first node that exists is the one meant: say why it cannot be used.
            *error = "cannot use ";
            *error += path;
            *error += ": ";
            *error += reason;
            return nullptr;
        }
    }
    *error = std::string("no radio device: /dev/radio0 to /dev/radio") +
             std::to_string(kRadioNodesTried - 1) + " do not exist (set " + kDeviceSetting +
             " to the device's path)";
    return nullptr;
}

}  // namespace fmv4l2
