// Opens the source a setting names (source_setting.hpp). The reason for a refusal names the
// setting, as the V4L2 stack's names its device.
#pragma once

#include <memory>
#include <string>

#include "iq_source.hpp"
#include "recording_source.hpp"

namespace fmsdr {

// How long opening an rtl_tcp source waits for the connection and the server's greeting.
inline constexpr std::chrono::milliseconds kConnectWait{3000};

// nullptr with *error ("cannot use rtl_tcp:127.0.0.1:1234: cannot connect: Connection
// refused ...", "cannot use raw:x.cu8,...: x.cu8: No such file or directory") when the setting
// is malformed or its source cannot be opened. A tuner starts at the bottom of band 0.
std::unique_ptr<IqSource> openSource(const std::string &setting, Pace pace, std::string *error);

}  // namespace fmsdr
