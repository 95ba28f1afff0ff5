/*
 * Serves a recording as an endless band of samples. Opening checks the file before a source
 * exists; after that read() either sleeps until the requested samples would have arrived or goes
 * straight on, then fills its buffer from the file and converts it. interrupt() sets a flag under
 * the mutex that both paths test, and resume() clears it and drops the pacing anchor. A file error
 * ends the source for good.
 */
#include "recording_source.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fmsdr {
namespace {

// Half an FM channel: a station this near the recording's edge is cut off.
constexpr uint32_t kHalfChannelHz = 100000;
constexpr uint32_t kRasterKHz = 100;
// A read that finds itself later than this behind the recording's pace (the receiver was
// off, say) starts the pace anew instead of catching up in a burst.
constexpr auto kMaxLag = std::chrono::milliseconds(200);

}  // namespace

std::unique_ptr<RecordingSource> RecordingSource::open(const RecordingFormat &format, Pace pace,
                                                       std::string *error) {
    std::FILE *file = std::fopen(format.dataPath.c_str(), "rb");
    if (file == nullptr) {
        *error = format.dataPath + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // fopen also opens directories, and the loop needs a file that can be rewound, which a pipe is
    // not.
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = format.dataPath + ": not a regular file";
        std::fclose(file);
        return nullptr;
    }
    if (static_cast<uint64_t>(st.st_size) < bytesPerSample(format.format)) {
        *error = format.dataPath + ": holds no samples";
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<RecordingSource>(new RecordingSource(format, pace, file));
}

RecordingSource::RecordingSource(const RecordingFormat &format, Pace pace, std::FILE *file)
    : format_(format), pace_(pace), file_(file) {}

RecordingSource::~RecordingSource() {
    std::fclose(file_);
}

Coverage RecordingSource::coverage() const {
    const uint64_t half = format_.rateHz / 2;
    if (half <= kHalfChannelHz) return {1, 0};  // too narrow for one station: empty
    const uint64_t reach = half - kHalfChannelHz;
    const uint64_t lowHz = format_.centreHz > reach ? format_.centreHz - reach : 0;
    const uint64_t highHz = format_.centreHz + reach;
    // Rounding goes inward so that both edges keep half a channel: at 2.4 MHz round 98.05 MHz the
    // reach is 1.1 MHz, 96950 to 99150 kHz, and the raster leaves 97000 to 99100.
    const uint64_t low = (lowHz / 1000 + kRasterKHz - 1) / kRasterKHz * kRasterKHz;
    const uint64_t high = highHz / 1000 / kRasterKHz * kRasterKHz;
    if (low > high || high > UINT32_MAX) return {1, 0};
    return {static_cast<uint32_t>(low), static_cast<uint32_t>(high)};
}

bool RecordingSource::retune(uint32_t, std::string *error) {
    *error = "a recording cannot be retuned";
    return false;
}

void RecordingSource::interrupt() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        interrupted_ = true;
    }
    wake_.notify_all();
}

void RecordingSource::resume() {
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = false;
    // The next read starts the pace anew, so the pause is not counted as lag.
    anchored_ = false;
}

size_t RecordingSource::read(std::span<std::complex<float>> out, std::chrono::milliseconds wait,
                             std::string *error) {
    if (out.empty() || failed_) return 0;
    if (pace_ == Pace::RealTime) {
        // The samples are handed over once the last of them would have been received.
        const Clock::time_point now = Clock::now();
        if (!anchored_) {
            start_ = now;
            delivered_ = 0;
            anchored_ = true;
        }
        // Due when the last requested sample ends: 24000 samples at 2.4 MHz with none delivered
        // give 10 ms after start_.
        const auto due = [&] {
            return start_ +
                   std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                       static_cast<double>(delivered_ + out.size()) / format_.rateHz));
        };
        if (now > due() + kMaxLag) {
            start_ = now;
            delivered_ = 0;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        const Clock::time_point until = due();
        // Nothing is taken from the file here, so the next call still asks for the same samples.
        if (until > now + wait) {
            wake_.wait_for(lock, wait, [&] { return interrupted_; });
            return 0;
        }
        if (wake_.wait_until(lock, until, [&] { return interrupted_; })) return 0;
    } else {
        std::lock_guard<std::mutex> lock(mutex_);
        if (interrupted_) return 0;
    }
    const size_t width = bytesPerSample(format_.format);
    bytes_.resize(out.size() * width);
    size_t got = 0;
    // The second pass continues from the file's start. fread counts whole samples, so a cut one at
    // the end is dropped by the rewind; a file shorter than what remains gives a short count.
    for (int attempt = 0; attempt < 2 && got < out.size(); ++attempt) {
        const size_t n = std::fread(bytes_.data() + got * width, width, out.size() - got, file_);
        got += n;
        if (got < out.size()) {
            if (std::ferror(file_) != 0) {
                *error = format_.dataPath + ": " + std::strerror(errno);
                failed_ = true;
                return 0;
            }
            std::rewind(file_);  // the recording loops
        }
    }
    convertSamples(format_.format, bytes_.data(), out.first(got));
    delivered_ += got;
    return got;
}

}  // namespace fmsdr
