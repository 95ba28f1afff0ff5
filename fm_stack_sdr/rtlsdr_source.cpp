/*
 * Configures a dongle step by step, then splits the work between two threads: a reader thread sits
 * inside librtlsdr, whose callback queues raw transfers, and read() turns the queued bytes into
 * complex floats for its caller. The queue, the offset into its front buffer and the state flags
 * are shared under mutex_, and wake_ announces new data, an interrupt or the end of reading. The
 * device is set up before the reader thread starts and closed only after that thread is joined.
 */
#include "rtlsdr_source.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "sample_format.hpp"
#include "tuner_coverage.hpp"

namespace fmsdr {
namespace {

// librtlsdr's transfers: this many buffers of this many bytes (a multiple of 512).
constexpr uint32_t kTransferBuffers = 8;
// 262144 bytes, or 131072 I/Q pairs at two bytes each, so a full queue of eight holds 1048576
// samples.
constexpr uint32_t kTransferBytes = 16 * 16384;
// The queue's bound: about a second at the dongle's rate.
constexpr size_t kQueuedBuffersMax = 8;
// librtlsdr's result for a device it may not open (libusb's LIBUSB_ERROR_ACCESS).
constexpr int kAccessDenied = -3;

}  // namespace

std::unique_ptr<RtlSdrSource> RtlSdrSource::open(const DongleSetting &setting, uint32_t rateHz,
                                                 uint32_t centreHz, std::string *error) {
    const uint32_t count = rtlsdr_get_device_count();
    if (count == 0) {
        *error =
            "no RTL-SDR dongle found (plugged in? claimed by the dvb_usb_rtl28xxu kernel "
            "module? see fm_stack_sdr/README.md)";
        return nullptr;
    }
    if (setting.index >= count) {
        *error = "no dongle " + std::to_string(setting.index) + ": " + std::to_string(count) +
                 " found (0 to " + std::to_string(count - 1) + ")";
        return nullptr;
    }
    rtlsdr_dev_t *device = nullptr;
    if (const int r = rtlsdr_open(&device, setting.index); r < 0 || device == nullptr) {
        *error = std::string("cannot open dongle ") + std::to_string(setting.index) + " (" +
                 rtlsdr_get_device_name(setting.index) + "): " +
                 (r == kAccessDenied ? "access denied (the user needs a udev rule for it)"
                                     : "busy or claimed by the dvb_usb_rtl28xxu kernel module");
        return nullptr;
    }
    // No source object owns the device yet, so each refused setting has to close it here.
    const auto fail = [&](const char *what) {
        rtlsdr_close(device);
        *error = std::string("dongle ") + std::to_string(setting.index) + " refuses " + what;
        return nullptr;
    };
    if (rtlsdr_set_sample_rate(device, rateHz) < 0) return fail("the sample rate");
    // librtlsdr reports an error when the correction already has the value given, so 0 on a fresh
    // device is skipped rather than taken for a refusal.
    if (setting.ppm != 0 && rtlsdr_set_freq_correction(device, setting.ppm) < 0)
        return fail("the frequency correction");
    if (setting.gain.automatic) {
        if (rtlsdr_set_tuner_gain_mode(device, 0) < 0) return fail("automatic gain");
    } else {
        // The tuner takes only its own steps: the nearest one to the gain asked for.
        std::vector<int> gains(
            static_cast<size_t>(std::max(rtlsdr_get_tuner_gains(device, nullptr), 0)));
        // The call with a null array only gave the count. A negative result became an empty list,
        // and then the gain asked for is passed on as it is.
        if (!gains.empty()) rtlsdr_get_tuner_gains(device, gains.data());
        int gain = setting.gain.tenthsDb;
        int nearest = std::numeric_limits<int>::max();
        // For 12 with steps 0, 9 and 14 the distances are 12, 3 and 2, so 14 wins. On a tie the
        // step listed first stays.
        for (const int g : gains) {
            if (std::abs(g - setting.gain.tenthsDb) < nearest) {
                nearest = std::abs(g - setting.gain.tenthsDb);
                gain = g;
            }
        }
        if (rtlsdr_set_tuner_gain_mode(device, 1) < 0 || rtlsdr_set_tuner_gain(device, gain) < 0)
            return fail("the gain");
    }
    if (rtlsdr_set_center_freq(device, centreHz) < 0) return fail("the frequency");
    // librtlsdr needs this reset before streaming starts.
    rtlsdr_reset_buffer(device);
    std::unique_ptr<RtlSdrSource> source(new RtlSdrSource(device, rateHz, centreHz));
    // The thread holds a plain pointer: the object stays at its heap address when the unique_ptr
    // moves, and the destructor joins the thread.
    source->reader_ = std::thread([s = source.get()] { s->readDevice(); });
    return source;
}

RtlSdrSource::RtlSdrSource(rtlsdr_dev_t *device, uint32_t rateHz, uint32_t centreHz)
    : device_(device), rateHz_(rateHz), centreHz_(centreHz) {}

RtlSdrSource::~RtlSdrSource() {
    rtlsdr_cancel_async(device_);
    if (reader_.joinable()) reader_.join();
    rtlsdr_close(device_);
}

Coverage RtlSdrSource::coverage() const {
    return kTunerCoverage;
}

uint32_t RtlSdrSource::centreHz() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return centreHz_;
}

bool RtlSdrSource::retune(uint32_t hz, std::string *error) {
    if (rtlsdr_set_center_freq(device_, hz) < 0) {
        *error = "the dongle refuses the frequency " + std::to_string(hz) + " Hz";
        return false;
    }
    // The centre changes only once the device has accepted it. Transfers already under way can
    // still bring old samples after this, which is why the session reads some away after a retune.
    std::lock_guard<std::mutex> lock(mutex_);
    centreHz_ = hz;
    buffers_.clear();  // the old frequency's
    offset_ = 0;
    return true;
}

// Runs on the reader thread, inside rtlsdr_read_async. The bytes are copied because librtlsdr
// reuses buf after the return.
void RtlSdrSource::received(unsigned char *buf, uint32_t len, void *context) {
    auto *self = static_cast<RtlSdrSource *>(context);
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        if (self->buffers_.size() >= kQueuedBuffersMax) {
            self->buffers_.pop_front();
            // The offset counted into the buffer just dropped; the new front is unread.
            self->offset_ = 0;
        }
        self->buffers_.emplace_back(buf, buf + len);
    }
    self->wake_.notify_all();
}

void RtlSdrSource::readDevice() {
    // Blocks for as long as the dongle streams.
    rtlsdr_read_async(device_, &RtlSdrSource::received, this, kTransferBuffers, kTransferBytes);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
    }
    wake_.notify_all();
}

void RtlSdrSource::interrupt() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        interrupted_ = true;
    }
    wake_.notify_all();
}

// interrupted_ stays set until this call, so until then every read() returns 0 at once, even with
// samples queued.
void RtlSdrSource::resume() {
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = false;
}

size_t RtlSdrSource::read(std::span<std::complex<float>> out, std::chrono::milliseconds wait,
                          std::string *error) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, wait, [&] { return interrupted_ || ended_ || !buffers_.empty(); });
    if (interrupted_) return 0;
    if (buffers_.empty()) {
        // Samples queued before the end are still handed out first. The error is then given once,
        // and later calls return 0 without it.
        if (ended_ && !reported_) {
            *error = "the dongle stopped sending (unplugged?)";
            reported_ = true;
        }
        return 0;
    }
    size_t got = 0;
    while (got < out.size() && !buffers_.empty()) {
        const std::vector<uint8_t> &front = buffers_.front();
        // With room for 20000 samples and 144 bytes left in front, this takes 72 samples, and the
        // next round takes 19928 from the following buffer.
        const size_t n = std::min(out.size() - got, (front.size() - offset_) / 2);
        convertSamples(SampleFormat::Cu8, front.data() + offset_, out.subspan(got, n));
        got += n;
        offset_ += n * 2;
        // A single leftover byte goes with its buffer; kept, it would give n = 0 for ever and the
        // loop would not end.
        if (front.size() - offset_ < 2) {
            buffers_.pop_front();
            offset_ = 0;
        }
    }
    return got;
}

}  // namespace fmsdr
