// One V4L2 radio device: the open file descriptor and the ioctls the stack uses, with the
// device's frequency unit converted to and from kHz. Each call is one ioctl (or read) on the
// calling thread; the kernel serialises them, so any thread may call any of them. A call
// interrupted by a signal is tried again, a bounded number of times.
#pragma once

#include <linux/videodev2.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace fmv4l2 {

// What VIDIOC_QUERYCAP and VIDIOC_G_TUNER told of the device when it was opened.
struct DeviceInfo {
    std::string path;
    std::string card;           // the driver's name for the device
    uint32_t capabilities = 0;  // V4L2_CAP_... of the device node
    uint32_t tunerCaps = 0;     // V4L2_TUNER_CAP_... of tuner 0
    uint32_t unitHz1000 = 0;    // the frequency unit in millihertz: 62500, 62500000 or 1000
    uint32_t lowKHz = 0;        // the tuner's range in kHz, cut to 76 to 108 MHz
    uint32_t highKHz = 0;
};

// The range of a control (VIDIOC_QUERYCTRL).
struct ControlRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
};

// The tuner's reading (VIDIOC_G_TUNER).
struct TunerReading {
    uint32_t signalPercent = 0;  // the device's 0 to 65535, as 0 to 100
    bool stereo = false;         // a stereo pilot is received
};

enum class SeekResult {
    Found,        // the hardware stopped on a station
    NoStation,    // ENODATA: nothing up to the end of the range (wrap-around off)
    Interrupted,  // EINTR: a signal ended the ioctl
    Failed,       // any other error
};

class V4l2Device {
  public:
    // Opens path and reads its capabilities and tuner. On failure returns nullptr and sets
    // *reason (for example "Permission denied"); *missing is set when the path does not exist.
    // The tuner's range is cut to the stack's bands (76 to 108 MHz); a range without a part
    // of them refuses the device.
    static std::unique_ptr<V4l2Device> open(const std::string &path, std::string *reason,
                                            bool *missing);
    ~V4l2Device();
    V4l2Device(const V4l2Device &) = delete;
    V4l2Device &operator=(const V4l2Device &) = delete;

    const DeviceInfo &info() const { return info_; }
    int fd() const { return fd_; }
    bool hasRds() const;
    bool hasHardwareSeek() const;
    bool hasStereo() const;

    // Each returns 0 or the errno of the failed ioctl: EINTR when it was interrupted on every
    // try, EBUSY while a seek that was given up is still inside the driver (abandonSeek).
    int setFrequency(uint32_t kHz);
    int frequency(uint32_t *kHz);
    int readTuner(TunerReading *out);
    int setMono(bool mono);
    std::optional<ControlRange> control(uint32_t id);
    int setControl(uint32_t id, int32_t value);
    int getControl(uint32_t id, int32_t *value);

    // One hardware seek (VIDIOC_S_HW_FREQ_SEEK, wrap-around off), bounded to [lowKHz,
    // highKHz] where the tuner can be told limits. Blocks until the device has stopped or a
    // signal interrupts it; *error is the errno when the result is Failed (EBUSY while a seek
    // given up is still inside the driver).
    SeekResult seek(bool upward, uint32_t lowKHz, uint32_t highKHz, int *error);

    // Gives up on the seek in progress, stuck in the driver: until its ioctl returns, every
    // other call fails at once with EBUSY rather than queue behind the driver's lock, which
    // most drivers hold through a seek. Nothing when no seek is inside the driver.
    void abandonSeek();

    // kHz from the device's unit and back. A unit coarser than 1 kHz (62.5 kHz) reads back on
    // the 100 kHz raster, which recovers every frequency of that raster exactly.
    uint32_t toUnits(uint32_t kHz) const;
    uint32_t toKHz(uint32_t units) const;

  private:
    V4l2Device(int fd, DeviceInfo info) : fd_(fd), info_(std::move(info)) {}
    int ioctlRetrying(unsigned long request, void *arg);

    enum SeekState : int { kNoSeek, kSeeking, kSeekAbandoned };

    int fd_;
    DeviceInfo info_;
    std::atomic<int> seekState_{kNoSeek};
};

}  // namespace fmv4l2
