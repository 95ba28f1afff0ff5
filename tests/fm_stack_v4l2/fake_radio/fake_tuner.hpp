// One open fake radio device: a tuner with stations, its controls, a hardware seek, and an
// RDS buffer that a thread fills at the RDS rate from the tuned station's captured groups.
// Its descriptor is an eventfd that is readable while records wait, so that poll() on it
// works as the kernel's would. The fake signals it through a duplicate of its own, so that a
// sanitizer watching the client's close() of the descriptor sees no use of it by the fake's
// thread.
#pragma once

#include <linux/videodev2.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_config.hpp"

namespace fakeradio {

// What a test can read back of the device.
struct Snapshot {
    uint32_t kHz = 0;
    uint32_t audmode = 0;
    int32_t mute = 0;
    int32_t volume = 0;
    int32_t deemphasis = 0;
    uint32_t seeks = 0;             // hardware seeks started
    uint32_t seeksInterrupted = 0;  // ended by a signal
    size_t buffered = 0;            // RDS records waiting to be read
    bool open = false;
    bool seeking = false;       // a hardware seek is running
    uint32_t straySignals = 0;  // signals sent to a seeking thread (stray_signal)
    uint64_t reads = 0;         // read() calls, failed ones too
};

class FakeTuner {
  public:
    // fd is the eventfd the device answers on, signal a duplicate of it that the tuner owns;
    // nonBlocking as opened.
    FakeTuner(FakeConfig config, int signal, bool nonBlocking);
    ~FakeTuner();
    FakeTuner(const FakeTuner &) = delete;
    FakeTuner &operator=(const FakeTuner &) = delete;

    // The calls, as the kernel would answer them: 0 or -1 with errno set.
    int ioctl(unsigned long request, void *arg);
    long read(void *buf, size_t count);
    void close();

    // Ends every fault of the settings: a hanging seek returns (EIO), the ioctls and the RDS
    // side work again.
    void liftFaults();
    // Receives count blocks of the tuned station's log at once (beside rds_speed's pace).
    void pushBlocks(size_t count);
    // POLLERR or POLLHUP while such an RDS fault is on, else 0: poll() adds it.
    short pollFlags();

    Snapshot snapshot();
    // Every record handed out by read(), in order.
    std::vector<v4l2_rds_data> delivered();

  private:
    // With lock_ held.
    uint32_t toUnits(uint32_t kHz) const;
    uint32_t toKHz(uint32_t units) const;
    const FakeStation *stationAt(uint32_t kHz) const;
    int32_t signalAt(uint32_t kHz) const;
    void signalReadable();
    bool rdsFaultActive() const;
    long faultyRead();

    int seek(const v4l2_hw_freq_seek &s);
    // Waits ms; false when a signal ended the wait and the device is interruptible.
    bool stepWait(uint32_t ms);
    void produce();
    // With lock_ held: the station's next block into the buffer.
    void makeBlock(const FakeStation &station);

    const FakeConfig config_;
    const int signal_;
    const bool nonBlocking_;
    // Held through every ioctl, as the driver core's lock: a seek holds it while it runs.
    std::mutex busy_;
    std::mutex lock_;
    std::condition_variable changed_;
    // Guarded by lock_:
    bool closing_ = false;
    uint32_t kHz_;
    uint32_t audmode_ = V4L2_TUNER_MODE_STEREO;
    int32_t mute_ = 0;
    int32_t volume_ = 0;
    int32_t deemphasis_ = 1;
    bool seeking_ = false;
    uint32_t seeks_ = 0;
    uint32_t seeksInterrupted_ = 0;
    std::deque<v4l2_rds_data> buffer_;
    std::vector<v4l2_rds_data> delivered_;
    std::vector<size_t> position_;  // per station: the next block of its log
    uint64_t blocksMade_ = 0;
    bool readable_ = false;
    bool faultsLifted_ = false;
    uint32_t straySignals_ = 0;
    uint64_t reads_ = 0;
    uint64_t goodReads_ = 0;
    uint64_t faultReads_ = 0;
    std::thread producer_;
};

}  // namespace fakeradio
