// Which device the stack opens: FM_V4L2_DEVICE when set, else the first /dev/radioN that
// exists. The reason for a refusal names the device.
#pragma once

#include <memory>
#include <string>

#include "v4l2_device.hpp"

namespace fmv4l2 {

// The setting's name and the paths tried without it.
inline constexpr const char *kDeviceSetting = "FM_V4L2_DEVICE";
inline constexpr int kRadioNodesTried = 64;  // /dev/radio0 to /dev/radio63

// Opens the chosen device; nullptr with *error ("cannot use /dev/radio0: Permission denied
// ...", "no radio device: ...") when there is none to use.
std::unique_ptr<V4l2Device> openChosenDevice(std::string *error);

}  // namespace fmv4l2
