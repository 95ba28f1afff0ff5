// Which FM stack fmradio runs on: the one named on the command line (--stack, --device) or
// the one selvor would find (README: "Finding the stack"). The chosen file is loaded before
// the session opens; selvor's load by its file name then takes that very object, so that a
// stack that is found but does not load is an error naming it, never a quiet fall-back to
// the next one on the search (the simulator).
#pragma once

#include <memory>
#include <string>

#include "options.hpp"

namespace fmradio {

// A stack file and what it is.
struct StackFile {
    std::string path;  // "" when none is found: selvor then reports the missing stack
    enum class Kind { None, Simulator, V4l2, Sdr, Other } kind = Kind::None;
    std::string device;  // V4L2: the device it opens ("" for the first /dev/radioN)
    std::string source;  // the software radio: its source ("" for its default, a dongle)
    std::string audio;   // the software radio: its sound ("" for the default sound device)
};

// Where the stack comes from: --stack sim|v4l2|sdr|PATH, --device (V4L2), --source and
// --audio (the software radio), or else the first
// libFMS_API.so on LD_LIBRARY_PATH, beside the platform library, or in its fmradio-sim/
// folder. Loads nothing. A named stack that does not exist gives path "" and *error.
StackFile findStack(const Options &options, std::string *error);

// For people: "the simulator (/usr/lib/fmradio-sim/libFMS_API.so)", "the V4L2 stack on
// /dev/radio1 (...)", "the software radio on rtl_tcp:127.0.0.1:1234 (PATH)", "the library
// /opt/fm/libFMS_API.so", "no FM stack found".
std::string describeStack(const StackFile &stack);
// For JSON: "simulator", "v4l2", "sdr", "library" or "none".
const char *stackKindName(StackFile::Kind kind);

// The stack loaded for the life of the session. Made before the session opens, destroyed
// after it closes.
class LoadedStack {
  public:
    // Loads stack.path (a --device also goes to the V4L2 stack through FM_V4L2_DEVICE, a
    // --source and --audio to the software radio through FM_SDR_SOURCE and FM_SDR_AUDIO).
    // nullptr with *error naming the file and the loader's reason when it does not load, or
    // when it does not call itself libFMS_API.so (selvor would then load another).
    static std::unique_ptr<LoadedStack> load(const StackFile &stack, std::string *error);
    ~LoadedStack();
    LoadedStack(const LoadedStack &) = delete;
    LoadedStack &operator=(const LoadedStack &) = delete;

  private:
    LoadedStack() = default;
    void *module_ = nullptr;
};

}  // namespace fmradio
