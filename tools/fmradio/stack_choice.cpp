/*
 * Chooses the FM stack library, works out its kind and keeps it loaded for the session. findStack
 * follows the command line if it names a stack or a stack's setting, and searches only otherwise.
 * Its StackFile goes to LoadedStack::load, which passes the settings on through environment
 * variables before it loads the file. The same variables are read back when a StackFile is made,
 * so a description can name a device or source set outside the command line.
 */
#include "stack_choice.hpp"

#include <fm_platform.h>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fmradio {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
constexpr const char *kStackFile = "FMS_API.dll";
#else
constexpr const char *kStackFile = "libFMS_API.so";
#endif
constexpr const char *kSimFolder = "fmradio-sim";
constexpr const char *kV4l2Folder = "fmradio-v4l2";
constexpr const char *kSdrFolder = "fmradio-sdr";
constexpr const char *kDeviceSetting = "FM_V4L2_DEVICE";
constexpr const char *kSourceSetting = "FM_SDR_SOURCE";
constexpr const char *kAudioSetting = "FM_SDR_AUDIO";
// The software radio's source when none is set: the first dongle.
constexpr const char *kDefaultSource = "rtlsdr";

// The error_code overload does not throw on a file system error; a path that cannot be examined
// counts as no file.
bool isFile(const fs::path &p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The folder of the platform library, where the loader looks after the library path.
fs::path platformFolder() {
#if defined(_WIN32)
    return {};
#else
    // Asks the loader which object holds a function of the platform library; the path of that
    // object gives the folder. An empty result makes findStack skip the places beside the library.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&PlatformGetLastError), &info) == 0 ||
        info.dli_fname == nullptr)
        return {};
    std::error_code ec;
    // Symbolic links are resolved, so the stack folders are looked for beside the real library. If
    // that fails, the path as the loader gave it has to do.
    const fs::path lib = fs::canonical(info.dli_fname, ec);
    return ec ? fs::path(info.dli_fname).parent_path() : lib.parent_path();
#endif
}

// An installed simulator goes before the one of the build. With neither present the installed path
// is returned all the same, so that findStack's error can name it.
fs::path simulatorFile() {
    fs::path installed = platformFolder() / kSimFolder / kStackFile;
    if (isFile(installed)) return installed;
#if defined(FMRADIO_BUILD_SIM_STACK)
    if (isFile(FMRADIO_BUILD_SIM_STACK)) return FMRADIO_BUILD_SIM_STACK;
#endif
    return installed;
}

fs::path v4l2File() {
    return platformFolder() / kV4l2Folder / kStackFile;
}

fs::path sdrFile() {
    return platformFolder() / kSdrFolder / kStackFile;
}

// Compares the files themselves, not the spelling of their paths, so a link or a relative path
// still matches. An error counts as different.
bool sameFile(const fs::path &a, const fs::path &b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// The name of the folder directly around the file decides, not its contents:
// /usr/lib/fmradio-v4l2/libFMS_API.so is V4l2. The simulator of the build may lie in a folder of
// another name, so it is recognised by identity.
StackFile::Kind kindOf(const fs::path &path) {
    const std::string folder = path.parent_path().filename().string();
    if (folder == kSimFolder) return StackFile::Kind::Simulator;
    if (folder == kV4l2Folder) return StackFile::Kind::V4l2;
    if (folder == kSdrFolder) return StackFile::Kind::Sdr;
#if defined(FMRADIO_BUILD_SIM_STACK)
    if (sameFile(path, FMRADIO_BUILD_SIM_STACK)) return StackFile::Kind::Simulator;
#endif
    return StackFile::Kind::Other;
}

// Takes up only the settings that belong to the kind found; FM_V4L2_DEVICE does not show up on a
// simulator, for example.
StackFile fileAt(const fs::path &path) {
    StackFile f;
    f.path = path.string();
    f.kind = kindOf(path);
    if (f.kind == StackFile::Kind::V4l2)
        if (const char *d = std::getenv(kDeviceSetting); d != nullptr) f.device = d;
    if (f.kind == StackFile::Kind::Sdr) {
        if (const char *s = std::getenv(kSourceSetting); s != nullptr) f.source = s;
        if (const char *a = std::getenv(kAudioSetting); a != nullptr) f.audio = a;
    }
    return f;
}

void setEnvironment(const char *name, const std::string &value) {
#if defined(_WIN32)
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

}  // namespace

StackFile findStack(const Options &options, std::string *error) {
    const bool sdrOptions = !options.source.empty() || !options.audio.empty();
    if (!options.stack.empty() || !options.device.empty() || sdrOptions) {
        fs::path path;
        if (options.stack == "sim") {
            // --source or --audio without --stack means the software radio, even with --device
            // given, since this test comes first. --device alone falls through to V4L2.
            path = simulatorFile();
        } else if (options.stack == "sdr" || (options.stack.empty() && sdrOptions)) {
            path = sdrFile();
        } else if (options.stack == "v4l2" || options.stack.empty()) {
            path = v4l2File();
        } else {
            // Any other word is taken as the path of a library.
            path = options.stack;
        }
        if (!isFile(path)) {
            *error = "no FM stack at " + path.string() +
                     (options.stack.empty() || options.stack == "sim" || options.stack == "v4l2" ||
                              options.stack == "sdr"
                          ? " (not built or not installed)"
                          : "");
            return {};
        }
        StackFile f = fileAt(path);
        // Set after fileAt, so an option overrides the value from the environment.
        if (!options.device.empty()) f.device = options.device;
        if (!options.source.empty()) f.source = options.source;
        if (!options.audio.empty()) f.audio = options.audio;
        return f;
    }
    // As the loader searches: the library path, then beside the platform library, then its
    // folder of the simulator.
    if (const char *dirs = std::getenv("LD_LIBRARY_PATH"); dirs != nullptr) {
        std::stringstream list(dirs);
        std::string dir;
        while (std::getline(list, dir, ':'))
            if (!dir.empty() && isFile(fs::path(dir) / kStackFile))
                return fileAt(fs::path(dir) / kStackFile);
    }
    const fs::path base = platformFolder();
    if (!base.empty()) {
        if (isFile(base / kStackFile)) return fileAt(base / kStackFile);
        // The V4L2 and software radio folders are not searched here; an option has to ask for
        // them, or the library path has to lead there.
        if (isFile(base / kSimFolder / kStackFile)) return fileAt(base / kSimFolder / kStackFile);
    }
    // Finding nothing does not set *error: load accepts the empty path and leaves the report to
    // selvor.
    return {};
}

const char *stackKindName(StackFile::Kind kind) {
    // There is no default case, so a compiler can warn when a new Kind is not handled.
    switch (kind) {
        case StackFile::Kind::Simulator:
            return "simulator";
        case StackFile::Kind::V4l2:
            return "v4l2";
        case StackFile::Kind::Sdr:
            return "sdr";
        case StackFile::Kind::Other:
            return "library";
        case StackFile::Kind::None:
            break;
    }
    return "none";
}

std::string describeStack(const StackFile &stack) {
    switch (stack.kind) {
        case StackFile::Kind::Simulator:
            return "the simulator (" + stack.path + ")";
        case StackFile::Kind::V4l2:
            return "the V4L2 stack on " +
                   (stack.device.empty() ? std::string("the first /dev/radioN") : stack.device) +
                   " (" + stack.path + ")";
        case StackFile::Kind::Sdr:
            return "the software radio on " +
                   (stack.source.empty() ? std::string(kDefaultSource) : stack.source) + " (" +
                   stack.path + ")";
        case StackFile::Kind::Other:
            return "the library " + stack.path;
        case StackFile::Kind::None:
            break;
    }
    return "no FM stack found";
}

std::unique_ptr<LoadedStack> LoadedStack::load(const StackFile &stack, std::string *error) {
    // Ownership starts here, so each failing return below also closes a module that was already
    // opened.
    std::unique_ptr<LoadedStack> loaded(new LoadedStack());
    if (stack.path.empty()) return loaded;  // selvor looks for itself and reports
    // The variables are set before the library is opened, so that even its load-time code sees
    // them. They replace earlier values and stay set in the process; an empty setting leaves its
    // variable alone.
    if (!stack.device.empty()) setEnvironment(kDeviceSetting, stack.device);
    if (!stack.source.empty()) setEnvironment(kSourceSetting, stack.source);
    if (!stack.audio.empty()) setEnvironment(kAudioSetting, stack.audio);
#if !defined(_WIN32)
    // RTLD_NOW makes an unresolved function fail here and not in mid-session; RTLD_LOCAL keeps the
    // stack's symbols from serving other libraries.
    loaded->module_ = ::dlopen(stack.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded->module_ == nullptr) {
        // dlerror clears its message when read, so it is called once and kept.
        const char *why = ::dlerror();
        *error = "cannot load the FM stack " + stack.path + ": " +
                 (why != nullptr ? why : "the loader gave no reason");
        return nullptr;
    }
    // selvor loads the stack by its file name: a loaded object answers to it only through
    // its own name (SONAME).
    void *byName = ::dlopen(kStackFile, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD finds only an object that is already loaded, and the same object gives the same
    // handle. A null or different handle means that the file name does not lead to this module.
    const bool same = byName == loaded->module_;
    // The lookup added a reference of its own. Giving it back leaves the one held by module_,
    // which the destructor releases.
    if (byName != nullptr) ::dlclose(byName);
    if (!same) {
        *error = "cannot use the FM stack " + stack.path + ": it does not name itself " +
                 kStackFile + " (its SONAME), so selvor would load another";
        return nullptr;
    }
#else
    (void)error;  // Windows: selvor loads the stack and reports what fails
#endif
    return loaded;
}

LoadedStack::~LoadedStack() {
#if !defined(_WIN32)
    if (module_ != nullptr) ::dlclose(module_);
#endif
}

}  // namespace fmradio
