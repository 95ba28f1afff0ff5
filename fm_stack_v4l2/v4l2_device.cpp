#include "v4l2_device.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "stack_stream.hpp"

namespace fmv4l2 {
namespace {

constexpr uint32_t kUnitLowMilliHz = 62500;      // V4L2_TUNER_CAP_LOW: 62.5 Hz
constexpr uint32_t kUnit1HzMilliHz = 1000;       // V4L2_TUNER_CAP_1HZ: 1 Hz
constexpr uint32_t kUnitHighMilliHz = 62500000;  // otherwise 62.5 kHz
constexpr uint32_t kCoarseRasterKHz = 100;
constexpr double kSignalMax = 65535.0;
// What the stack offers: band 1's bottom to band 0's top.
constexpr double kFmLowKHz = fmstack::kBand1.low;
constexpr double kFmHighKHz = fmstack::kBand0.high;
// A request interrupted this often, or for this long, fails with EINTR: a device that is
// interrupted every time must not hold its caller for ever.
constexpr int kInterruptedTriesMax = 10;
constexpr auto kInterruptedTimeMax = std::chrono::milliseconds(500);

// The field is a fixed 32 bytes; strnlen bounds the scan should the name fill it without a
// terminator.
std::string cardName(const uint8_t (&card)[32]) {
    const size_t n = strnlen(reinterpret_cast<const char *>(card), sizeof card);
    return std::string(reinterpret_cast<const char *>(card), n);
}

}  // namespace

std::unique_ptr<V4l2Device> V4l2Device::open(const std::string &path, std::string *reason,
                                             bool *missing) {
    *missing = false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        *missing = e == ENOENT || e == ENODEV || e == ENXIO;
        *reason = std::strerror(e);
        if (e == EACCES || e == EPERM)
            *reason +=
                " (the user needs read and write access to it: the video group or a "
                "udev rule)";
        return nullptr;
    }
    // Owned from here: closed on every way out.
    std::unique_ptr<V4l2Device> device(new V4l2Device(fd, DeviceInfo{}));
    DeviceInfo &info = device->info_;
    info.path = path;
    v4l2_capability cap{};
    if (device->ioctlRetrying(VIDIOC_QUERYCAP, &cap) != 0) {
        *reason = "not a V4L2 device (VIDIOC_QUERYCAP failed)";
        return nullptr;
    }
    info.card = cardName(cap.card);
    info.capabilities =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? cap.device_caps : cap.capabilities;
    if ((info.capabilities & V4L2_CAP_TUNER) == 0 || (info.capabilities & V4L2_CAP_RADIO) == 0) {
        *reason = "not a radio receiver (VIDIOC_QUERYCAP names no radio tuner)";
        return nullptr;
    }
    v4l2_tuner tuner{};
    tuner.index = 0;
    if (device->ioctlRetrying(VIDIOC_G_TUNER, &tuner) != 0 || tuner.type != V4L2_TUNER_RADIO) {
        *reason = "its tuner 0 is no radio tuner (VIDIOC_G_TUNER)";
        return nullptr;
    }
    info.tunerCaps = tuner.capability;
    if ((tuner.capability & V4L2_TUNER_CAP_1HZ) != 0) {
        info.unitHz1000 = kUnit1HzMilliHz;
    } else if ((tuner.capability & V4L2_TUNER_CAP_LOW) != 0) {
        info.unitHz1000 = kUnitLowMilliHz;
    } else {
        info.unitHz1000 = kUnitHighMilliHz;
    }
    // The range's ends rounded inwards, so that every frequency of it is tunable, and cut to
    // the bands while still in double: a driver's range in 62.5 kHz units may not fit 32 bits
    // in kHz.
    const double unitKHz = info.unitHz1000 / 1e6;
    const double low = std::ceil(tuner.rangelow * unitKHz - 1e-9);
    const double high = std::floor(tuner.rangehigh * unitKHz + 1e-9);
    if (low >= high) {
        *reason = "its tuner reports an empty frequency range";
        return nullptr;
    }
    if (high <= kFmLowKHz || low >= kFmHighKHz) {
        *reason = "its tuner's range lies outside 76 to 108 MHz (VIDIOC_G_TUNER)";
        return nullptr;
    }
    info.lowKHz = static_cast<uint32_t>(std::max(low, kFmLowKHz));
    info.highKHz = static_cast<uint32_t>(std::min(high, kFmHighKHz));
    return device;
}

V4l2Device::~V4l2Device() {
    ::close(fd_);
}

// All four are needed: the node captures RDS, it can be read with read(), and its tuner both
// receives RDS and delivers it as raw blocks, which is the form the reader converts.
bool V4l2Device::hasRds() const {
    return (info_.capabilities & V4L2_CAP_RDS_CAPTURE) != 0 &&
           (info_.capabilities & V4L2_CAP_READWRITE) != 0 &&
           (info_.tunerCaps & V4L2_TUNER_CAP_RDS) != 0 &&
           (info_.tunerCaps & V4L2_TUNER_CAP_RDS_BLOCK_IO) != 0;
}

bool V4l2Device::hasHardwareSeek() const {
    return (info_.capabilities & V4L2_CAP_HW_FREQ_SEEK) != 0;
}

bool V4l2Device::hasStereo() const {
    return (info_.tunerCaps & V4L2_TUNER_CAP_STEREO) != 0;
}

int V4l2Device::ioctlRetrying(unsigned long request, void *arg) {
    // A signal meant for another purpose must not fail a short request; a signal that comes
    // every time fails it after a few tries.
    const auto start = std::chrono::steady_clock::now();
    for (int tries = 1;; ++tries) {
        if (seekState_.load() == kSeekAbandoned) return EBUSY;
        if (::ioctl(fd_, request, arg) == 0) return 0;
        if (errno != EINTR) return errno;
        if (tries >= kInterruptedTriesMax ||
            std::chrono::steady_clock::now() - start >= kInterruptedTimeMax)
            return EINTR;
    }
}

// 100000 kHz is 1600000 units of 62.5 Hz or 1600 units of 62.5 kHz. With the coarse unit 87600 kHz
// falls between two steps, at 1401.6, and becomes 1402.
uint32_t V4l2Device::toUnits(uint32_t kHz) const {
    return static_cast<uint32_t>(std::llround(kHz * 1e6 / info_.unitHz1000));
}

uint32_t V4l2Device::toKHz(uint32_t units) const {
    // Saturated: a frequency read back beyond 32 bits in kHz is no radio frequency anyway.
    const double kHz = std::min(units * (info_.unitHz1000 / 1e6),
                                static_cast<double>(std::numeric_limits<uint32_t>::max()));
    if (info_.unitHz1000 > kUnit1HzMilliHz * 1000)
        return static_cast<uint32_t>(std::lround(kHz / kCoarseRasterKHz)) * kCoarseRasterKHz;
    return static_cast<uint32_t>(std::lround(kHz));
}

int V4l2Device::setFrequency(uint32_t kHz) {
    v4l2_frequency f{};
    f.tuner = 0;
    f.type = V4L2_TUNER_RADIO;
    f.frequency = toUnits(kHz);
    return ioctlRetrying(VIDIOC_S_FREQUENCY, &f);
}

int V4l2Device::frequency(uint32_t *kHz) {
    v4l2_frequency f{};
    f.tuner = 0;
    // On failure *kHz keeps the caller's value; callers set it beforehand and count on that.
    if (const int e = ioctlRetrying(VIDIOC_G_FREQUENCY, &f); e != 0) return e;
    *kHz = toKHz(f.frequency);
    return 0;
}

int V4l2Device::readTuner(TunerReading *out) {
    v4l2_tuner t{};
    t.index = 0;
    if (const int e = ioctlRetrying(VIDIOC_G_TUNER, &t); e != 0) return e;
    // The kernel's field is a signed integer, so a reading outside the scale is clamped before it
    // becomes an unsigned percentage. A reading of 32768 gives 50.
    const double signal = std::clamp<double>(t.signal, 0.0, kSignalMax);
    out->signalPercent = static_cast<uint32_t>(std::lround(signal * 100.0 / kSignalMax));
    out->stereo = (t.rxsubchans & V4L2_TUNER_SUB_STEREO) != 0;
    return 0;
}

int V4l2Device::setMono(bool mono) {
    v4l2_tuner t{};
    t.index = 0;
    // VIDIOC_S_TUNER takes the whole structure, so the current settings are read first and only
    // the audio mode is changed.
    if (const int e = ioctlRetrying(VIDIOC_G_TUNER, &t); e != 0) return e;
    t.audmode = mono ? V4L2_TUNER_MODE_MONO : V4L2_TUNER_MODE_STEREO;
    return ioctlRetrying(VIDIOC_S_TUNER, &t);
}

std::optional<ControlRange> V4l2Device::control(uint32_t id) {
    v4l2_queryctrl q{};
    q.id = id;
    // A control the driver does not know and one it has disabled look the same to the caller: no
    // range.
    if (ioctlRetrying(VIDIOC_QUERYCTRL, &q) != 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED) != 0)
        return std::nullopt;
    return ControlRange{q.minimum, q.maximum};
}

int V4l2Device::setControl(uint32_t id, int32_t value) {
    v4l2_control c{};
    c.id = id;
    c.value = value;
    return ioctlRetrying(VIDIOC_S_CTRL, &c);
}

int V4l2Device::getControl(uint32_t id, int32_t *value) {
    v4l2_control c{};
    c.id = id;
    if (const int e = ioctlRetrying(VIDIOC_G_CTRL, &c); e != 0) return e;
    *value = c.value;
    return 0;
}

SeekResult V4l2Device::seek(bool upward, uint32_t lowKHz, uint32_t highKHz, int *error) {
    v4l2_hw_freq_seek s{};
    s.tuner = 0;
    s.type = V4L2_TUNER_RADIO;
    s.seek_upward = upward ? 1 : 0;
    s.wrap_around = 0;
    s.spacing = 0;  // the driver's own raster
    if ((info_.tunerCaps & V4L2_TUNER_CAP_HWSEEK_PROG_LIM) != 0) {
        s.rangelow = toUnits(lowKHz);
        s.rangehigh = toUnits(highKHz);
    }
    int state = kNoSeek;
    if (!seekState_.compare_exchange_strong(state, kSeeking)) {
        *error = EBUSY;  // a seek given up on is still inside the driver
        return SeekResult::Failed;
    }
    // Not retried on EINTR: the interruption is how a seek is stopped.
    const int r = ::ioctl(fd_, VIDIOC_S_HW_FREQ_SEEK, &s);
    *error = r == 0 ? 0 : errno;
    seekState_.store(kNoSeek);
    if (r == 0) return SeekResult::Found;
    if (*error == ENODATA) return SeekResult::NoStation;
    if (*error == EINTR || *error == ERESTART) return SeekResult::Interrupted;
    return SeekResult::Failed;
}

void V4l2Device::abandonSeek() {
    int state = kSeeking;
    seekState_.compare_exchange_strong(state, kSeekAbandoned);
}

}  // namespace fmv4l2
