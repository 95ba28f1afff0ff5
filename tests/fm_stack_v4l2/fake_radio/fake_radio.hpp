// The fake radio device, seen from a test that links it in: the state of the device opened
// last (kept after it was closed) and the RDS records it handed out.
//
// The fake answers open(), close(), ioctl(), read() and poll() for one path, the value of
// FM_FAKE_RADIO_DEVICE, with the settings of the file FM_FAKE_RADIO_CONFIG (fake_config.hpp;
// read at each open); every other path and descriptor goes to the C library's own calls.
// Linked into a test program (exported from it) or preloaded with LD_PRELOAD.
#pragma once

#include <linux/videodev2.h>

#include <vector>

#include "fake_tuner.hpp"

namespace fakeradio {

inline constexpr const char *kDeviceVariable = "FM_FAKE_RADIO_DEVICE";
inline constexpr const char *kConfigVariable = "FM_FAKE_RADIO_CONFIG";

Snapshot lastDevice();
std::vector<v4l2_rds_data> lastDeviceRecords();
// Ends the faults of the device opened last (FakeTuner::liftFaults), also after it was closed.
void liftFaults();
// The device opened last receives count blocks of its station at once.
void sendRds(size_t count);

}  // namespace fakeradio
