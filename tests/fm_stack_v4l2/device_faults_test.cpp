// A device that misbehaves: a seek stuck in the driver, an ioctl that is always interrupted, a
// signal of the client's own on the seek thread, an RDS side that fails or vanishes, and a
// tuner range that makes no sense. Each ends in an answer or a message, and the session
// stays closable.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "stack_stream.hpp"
#include "v4l2_fixture.hpp"

namespace {

using fmv4l2_test::capture;
using fmv4l2_test::kTimeoutSetting;
using fmv4l2_test::V4l2StackTest;

const std::string kStations = "station 90100 40000 stereo -\nstation 99500 50000 stereo -\n";

size_t eventCount() {
    return fmv4l2_test::StackClient::instance().locked(
        [] { return fmv4l2_test::StackClient::instance().eventCount; });
}

// Polls pred for a generous while: for what no event announces.
bool eventually(const std::function<bool()> &pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

size_t linesWith(const std::string &text, const std::string &word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// A driver stuck in its seek, deaf to the stop's signal, every other ioctl queued behind it.
// The seek is answered as failed after the stack's bound (200 ms here; the test waits 50
// times as long), requests meanwhile fail instead of queueing behind it, and the close
// returns, also while the seek still hangs. The seek thread left in the driver ends once the
// driver lets it go, without a word to the client, and then lets the device go.
TEST_F(V4l2StackTest, ASeekStuckInTheDriverIsAnsweredAndTheCloseReturns) {
    for (const bool waitForAnswer : {true, false}) {
        SCOPED_TRACE(waitForAnswer ? "answered, then closed" : "closed while the seek hangs");
        fmtest::setEnv(kTimeoutSetting, "200");
        open("seek_hangs 1\n" + kStations);
        tuneTo(90100);
        const size_t at = statusCount();
        ASSERT_EQ(fm().FM_Seek(handle_, 0, 1), FMS_PENDING);
        ASSERT_TRUE(waitForDevice([](const fakeradio::Snapshot &d) { return d.seeking; }));
        if (waitForAnswer) {
            const fmsim_test::StatusRecord r = answer(FMS_CMD_SEEK, at);
            EXPECT_EQ(r.status, FMS_FAILED);
            EXPECT_EQ(r.value, 90100u);  // where the receiver was last known to be
            EXPECT_EQ(statusFlags() & fmstack::kStatusFlagSeeking, 0u);
            const size_t tuneAt = statusCount();
            ASSERT_EQ(fm().FM_Tune(handle_, 99500), FMS_PENDING);
            EXPECT_EQ(answer(FMS_CMD_TUNE, tuneAt).status, FMS_FAILED);
        }
        EXPECT_TRUE(closeWithin());
        const size_t events = eventCount();
        fakeradio::liftFaults();  // the driver lets the seek go
        EXPECT_TRUE(waitForDevice([](const fakeradio::Snapshot &d) { return !d.open; }));
        EXPECT_EQ(eventCount(), events);
        EXPECT_EQ(answerCount(FMS_CMD_SEEK, at), waitForAnswer ? 1u : 0u);
    }
}

// VIDIOC_G_FREQUENCY interrupted every time it is tried: the retries end, the seek is answered
// as failed and the receiver goes back to where it was; the close returns.
TEST_F(V4l2StackTest, AnIoctlInterruptedEveryTimeFailsInsteadOfSpinning) {
    open("ioctl_error G_FREQUENCY EINTR\n" + kStations);
    tuneTo(90100);
    const size_t at = statusCount();
    ASSERT_EQ(fm().FM_Seek(handle_, 0, 1), FMS_PENDING);
    const fmsim_test::StatusRecord r = answer(FMS_CMD_SEEK, at);
    EXPECT_EQ(r.status, FMS_FAILED);
    EXPECT_EQ(r.value, 90100u);
    EXPECT_EQ(fakeradio::lastDevice().kHz, 90100u);
    EXPECT_EQ(statusFlags() & fmstack::kStatusFlagSeeking, 0u);
    EXPECT_TRUE(closeWithin());
}

// The client's own handler, installed without SA_RESTART, for the time of a test.
class ClientSignal {
  public:
    explicit ClientSignal(int signal) : signal_(signal) {
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(signal_, &sa, &previous_);
    }
    ~ClientSignal() { sigaction(signal_, &previous_, nullptr); }
    ClientSignal(const ClientSignal &) = delete;
    ClientSignal &operator=(const ClientSignal &) = delete;

  private:
    int signal_;
    struct sigaction previous_ {};
};

// A signal of the client's lands on the seek thread inside the driver's seek: the seek is
// tried again, or, when the signal comes at every try, answered as failed at the frequency it
// started from. Either way the seek is over and RDS flows again.
TEST_F(V4l2StackTest, AClientSignalOnTheSeekThreadStillGetsTheSeekAnswered) {
    const std::string log = capture("CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy");
    if (log.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    const ClientSignal handler(SIGUSR1);
    struct Case {
        const char *what;
        uint32_t signalledSeeks;
        uint8_t status;
        uint32_t kHz;
    } cases[] = {
        {"once: sought again", 1, FMS_SEEK_SUCCESSED, 99500},
        {"at every try: failed", 1000, FMS_FAILED, 90100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open("rds_speed 20\nseek_step_ms 2\nstray_signal SIGUSR1 " +
             std::to_string(c.signalledSeeks) + "\nstation 90100 40000 stereo " + log +
             "\nstation 99500 50000 stereo " + log + "\n");
        tuneTo(90100);
        size_t at = statusCount();
        ASSERT_EQ(fm().FM_SetRDS(handle_, 1), FMS_PENDING);
        answer(FMS_CMD_SET_RDS, at);
        at = statusCount();
        ASSERT_EQ(fm().FM_Seek(handle_, 0, 1), FMS_PENDING);
        const fmsim_test::StatusRecord r = answer(FMS_CMD_SEEK, at);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.value, c.kHz);
        EXPECT_GE(fakeradio::lastDevice().straySignals, 1u);
        const uint32_t flags = statusFlags();
        EXPECT_EQ(flags & fmstack::kStatusFlagSeeking, 0u);
        EXPECT_NE(flags & fmstack::kStatusFlagRdsSync, 0u);
        const size_t mark = client().locked([] { return client().rdsBytes.size(); });
        EXPECT_TRUE(client().waitFor([&] { return client().rdsBytes.size() >= mark + 3 * 8; }));
        close();
    }
}

// The RDS side of a device that fails while it polls readable. Gone (ENODEV, POLLERR,
// POLLHUP): RDS reading ends with one message, no read follows, and the session still tunes
// and closes. Failing for ever (EIO, or reads of 0 bytes): one message, and the reads back off
// (a reader that spins makes hundreds of thousands a second; backed off it makes a few).
// Failing for a while: RDS comes back.
TEST_F(V4l2StackTest, AFailingRdsSideEndsWithOneMessageOrBacksOff) {
    const std::string log = capture("CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy");
    if (log.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    enum class Then { Gone, Failing, Back };
    struct Case {
        const char *fault;
        Then then;
    } cases[] = {
        {"enodev 4 0", Then::Gone}, {"pollerr 4 0", Then::Gone}, {"pollhup 4 0", Then::Gone},
        {"eio 4 0", Then::Failing}, {"eof 4 0", Then::Failing},  {"eio 4 6", Then::Back},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        ::testing::internal::CaptureStderr();
        open("rds_speed 20\nrds_fault " + std::string(c.fault) + "\nstation 95000 39321 stereo " +
             log + "\n");
        tuneTo(95000);
        const size_t at = statusCount();
        ASSERT_EQ(fm().FM_SetRDS(handle_, 1), FMS_PENDING);
        answer(FMS_CMD_SET_RDS, at);
        ASSERT_TRUE(waitForDevice([](const fakeradio::Snapshot &d) { return d.reads >= 4; }));
        if (c.then == Then::Gone) {
            EXPECT_TRUE(
                eventually([&] { return (statusFlags() & fmstack::kStatusFlagRdsSync) == 0; }));
            const uint64_t reads = fakeradio::lastDevice().reads;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            tuneTo(95000);
            EXPECT_EQ(fakeradio::lastDevice().reads, reads);
        } else if (c.then == Then::Failing) {
            const uint64_t reads = fakeradio::lastDevice().reads;
            std::this_thread::sleep_for(std::chrono::seconds(1));
            EXPECT_LT(fakeradio::lastDevice().reads - reads, 100u);
            tuneTo(95000);
        } else {
            const size_t mark = client().locked([] { return client().rdsBytes.size(); });
            EXPECT_TRUE(client().waitFor([&] { return client().rdsBytes.size() >= mark + 3 * 8; }));
        }
        EXPECT_TRUE(closeWithin());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesWith(err, "FMS_API (V4L2): /dev/radio-fake: RDS"), 1u) << err;
    }
}

// A range from VIDIOC_G_TUNER is checked and cut to the stack's bands, 76 to 108 MHz. A top
// beyond any radio (68721141 units of 62.5 kHz do not fit 32 bits in kHz; wrapped, they would
// read 104.016 MHz) leaves band 0 whole, with its station at 106.0; a bottom of 0 leaves band
// 1 whole; a range without FM, or upside down, refuses the device.
TEST_F(V4l2StackTest, TheTunersRangeIsCheckedAndCutToTheBands) {
    const std::string stations = "station 99500 50000 stereo -\nstation 106000 50000 stereo -\n";
    struct Case {
        const char *what;
        const char *device;
        const char *refusal;  // nullptr: usable
    } cases[] = {
        {"an absurd top", "tuner_caps stereo bounded\nrange_units 1216 68721141\n", nullptr},
        {"an absurd top, limits set by the stack",
         "tuner_caps stereo bounded prog_lim\nrange_units 1216 68721141\n", nullptr},
        {"a bottom of 0", "tuner_caps low stereo bounded\nrange_units 0 1728000\n", nullptr},
        {"no FM in it (1 to 30 MHz)", "tuner_caps stereo bounded\nrange_units 16 480\n",
         "FMS_API (V4L2): cannot use /dev/radio-fake: its tuner's range lies outside 76 to 108 "
         "MHz (VIDIOC_G_TUNER)\n"},
        {"upside down", "tuner_caps stereo bounded\nrange_units 1728 1216\n",
         "FMS_API (V4L2): cannot use /dev/radio-fake: its tuner reports an empty frequency "
         "range\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refusal != nullptr) {
            writeConfig(c.device);
            ::testing::internal::CaptureStderr();
            const uint32_t result = fm().FM_Init();
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.refusal);
            EXPECT_EQ(result, FMS_FAILED);
            if (result == FMS_SUCCESSED) fm().FM_Deinit();
            continue;
        }
        open(c.device + stations);
        tuneTo(99500);
        size_t at = statusCount();
        ASSERT_EQ(fm().FM_Seek(handle_, 0, 1), FMS_PENDING);
        fmsim_test::StatusRecord r = answer(FMS_CMD_SEEK, at);
        EXPECT_EQ(r.status, FMS_SEEK_SUCCESSED);
        EXPECT_EQ(r.value, 106000u);
        tuneTo(108000);
        ASSERT_EQ(fm().FM_SetBand(handle_, 1), FMS_PENDING);
        tuneTo(76000);
        EXPECT_EQ(fakeradio::lastDevice().kHz, 76000u);
        close();
    }
}

}  // namespace
