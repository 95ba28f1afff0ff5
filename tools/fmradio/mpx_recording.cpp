/*
 * Opens an FM multiplex recording, raw 16-bit samples or a WAV file, and gives its samples as
 * floats in which 1.0 is a deviation of 75 kHz. MpxRecording::open picks the reader: a given rate
 * means raw samples, from a file or standard input, and no rate means a WAV file read through
 * libsndfile. Both readers fill the caller's buffer as far as they can, so a short count tells
 * demodulateGroups that the input has ended or was interrupted. An error returns 0 samples with
 * *error set, and *error is cleared at the start of each read.
 */
#include "mpx_recording.hpp"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "interrupt.hpp"
#include "mpx_input.hpp"

namespace fmradio {
namespace {

constexpr double kFullDeviationHz = 75000.0;
// rtl_fm's discriminator writes a phase step of pi as 1 << 14: a sample v is a deviation of
// v * rate / 32768 Hz.
constexpr double kRawStepsPerRate = 32768.0;
// The most interleaved samples read from a WAV file at once, whatever its channel count.
constexpr size_t kWavReadSamples = 64 * 1024;
// What isWavHeader needs: the chunk name, its size and "WAVE", 4 bytes each.
constexpr size_t kHeaderBytes = 12;

// Closes its descriptor when it goes, unless owned is false, as for standard input, which stays
// open for the process.
class Descriptor {
  public:
    explicit Descriptor(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
    ~Descriptor() {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
    bool owned_;
};

// Opens a named file for reading when it is a regular file; O_NONBLOCK so that a FIFO cannot
// hold the open, cleared again for the reads.
std::unique_ptr<Descriptor> openRegular(const std::string &path, std::string *error) {
    const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // Saved at once, because the allocation on the next line may change errno.
    const int openError = errno;
    // Wrapped before the checks, so each refusal below closes the file by returning; a negative
    // descriptor is not closed.
    auto fd = std::make_unique<Descriptor>(raw);
    struct stat st {};
    if (fd->get() < 0) {
        *error = path + ": cannot be opened (" + std::strerror(openError) + ")";
    } else if (::fstat(fd->get(), &st) != 0) {
        *error = path + ": cannot be read";
    } else if (S_ISDIR(st.st_mode)) {
        *error = path + ": is a directory";
    } else if (!S_ISREG(st.st_mode)) {
        *error = path + ": is not a regular file (a FIFO or a device); give - for a stream";
    } else {
        const int flags = ::fcntl(fd->get(), F_GETFL);
        if (flags >= 0) ::fcntl(fd->get(), F_SETFL, flags & ~O_NONBLOCK);
        return fd;
    }
    return nullptr;
}

// Reads until out is full, the end or an interrupt (Ctrl-C while a pipe waits for its
// writer); returns the bytes read, -1 on an error.
ssize_t readFully(int fd, unsigned char *out, size_t bytes) {
    // A pipe may hand over fewer bytes than asked for, so one read is not enough: a count below
    // bytes has to mean the end or an interrupt.
    size_t used = 0;
    while (used < bytes) {
        const ssize_t n = ::read(fd, out + used, bytes - used);
        // Keeps the bytes read so far; the caller learns of the interrupt from interrupted(). Any
        // other signal just repeats the read.
        if (n < 0 && errno == EINTR && interrupted()) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(used);
}

class RawRecording final : public MpxRecording {
  public:
    // scale_ joins both steps, sample to Hz and Hz to full scale. At 240000 Hz a sample of 16384
    // is 16384 * 240000 / 32768 = 120000 Hz, which comes out as 1.6.
    RawRecording(std::string name, std::unique_ptr<Descriptor> fd, double rate)
        : MpxRecording(std::move(name)),
          fd_(std::move(fd)),
          rate_(rate),
          scale_(rate / (kRawStepsPerRate * kFullDeviationHz)) {}

    double rate() const override { return rate_; }

    size_t read(std::span<float> out, std::string *error) override {
        error->clear();
        bytes_.resize(out.size() * 2);
        const ssize_t n = readFully(fd_->get(), bytes_.data(), bytes_.size());
        if (n < 0) {
            *error = name() + ": cannot be read (" + std::strerror(errno) + ")";
            return 0;
        }
        // A last odd byte is half a sample: dropped.
        const size_t samples = static_cast<size_t>(n) / 2;
        for (size_t i = 0; i < samples; ++i) {
            // Puts the low byte first whatever the machine's own order, then reads the 16 bits as
            // signed: bytes 00 C0 make 0xC000, which is -16384.
            const auto v = static_cast<int16_t>(static_cast<uint16_t>(
                bytes_[2 * i] | (static_cast<unsigned>(bytes_[2 * i + 1]) << 8)));
            out[i] = static_cast<float>(v * scale_);
        }
        return samples;
    }

  private:
    std::unique_ptr<Descriptor> fd_;
    double rate_;
    double scale_;
    std::vector<unsigned char> bytes_;
};

class WavRecording final : public MpxRecording {
  public:
    WavRecording(std::string name, std::unique_ptr<Descriptor> fd, SNDFILE *file,
                 const SF_INFO &info)
        : MpxRecording(std::move(name)),
          fd_(std::move(fd)),
          file_(file),
          channels_(static_cast<size_t>(info.channels)),
          rate_(info.samplerate) {}
    ~WavRecording() override { sf_close(file_); }
    WavRecording(const WavRecording &) = delete;
    WavRecording &operator=(const WavRecording &) = delete;

    double rate() const override { return rate_; }

    size_t read(std::span<float> out, std::string *error) override {
        error->clear();
        // Counted in frames, one sample per channel: stereo reads up to 32768 at once. At least
        // one frame is asked for, or the loop below could not advance.
        const size_t framesAtOnce = std::max<size_t>(1, kWavReadSamples / channels_);
        size_t used = 0;
        while (used < out.size()) {
            const size_t frames = std::min(framesAtOnce, out.size() - used);
            frames_.resize(frames * channels_);
            const sf_count_t got =
                sf_readf_float(file_, frames_.data(), static_cast<sf_count_t>(frames));
            // Frames are interleaved, so stepping by channels_ keeps the first channel and skips
            // the others.
            for (sf_count_t i = 0; i < got; ++i)
                out[used++] = frames_[static_cast<size_t>(i) * channels_];
            // A short count is the end of the file or a failure; only sf_error tells which.
            if (got < static_cast<sf_count_t>(frames)) {
                if (sf_error(file_) != SF_ERR_NO_ERROR)
                    *error = name() + ": cannot be read (" + sf_strerror(file_) + ")";
                break;
            }
        }
        // After an error the samples already copied are not counted, so the caller cannot take
        // them for a good chunk.
        return error->empty() ? used : 0;
    }

  private:
    std::unique_ptr<Descriptor> fd_;  // closed after sf_close, which does not close it
    SNDFILE *file_;
    size_t channels_;
    double rate_;
    std::vector<float> frames_;
};

}  // namespace

// Returns nullptr with *error set on failure. The descriptor is owned by fd until a reader takes
// it over, so early returns close a named file.
std::unique_ptr<MpxRecording> MpxRecording::open(const std::string &file,
                                                 std::optional<double> rawRateHz,
                                                 std::string *error) {
    const bool standardInput = file == "-";
    const std::string name = standardInput ? "standard input" : file;
    if (standardInput && !rawRateHz) {
        *error =
            "standard input: a WAV recording is read from a file; raw samples from "
            "standard input need --mpx-rate HZ";
        return nullptr;
    }
    std::unique_ptr<Descriptor> fd = standardInput
                                         ? std::make_unique<Descriptor>(STDIN_FILENO, false)
                                         : openRegular(file, error);
    if (!fd) return nullptr;

    if (rawRateHz) {
        if (!standardInput) {
            // A WAV file read as raw samples would decode its header as noise and scale its
            // samples wrongly: say so instead.
            unsigned char head[kHeaderBytes];
            const ssize_t n = readFully(fd->get(), head, sizeof head);
            // A file shorter than 12 bytes is never taken for a WAV file and goes on as raw
            // samples.
            if (n > 0 && isWavHeader(std::string_view(reinterpret_cast<const char *>(head),
                                                      static_cast<size_t>(n)))) {
                *error = name +
                         ": is a WAV file: decode reads its rate from its header; give "
                         "it without --mpx-rate";
                return nullptr;
            }
            // The check has consumed up to 12 bytes, the first 6 samples, so reading starts over.
            // Only named files are checked: they are regular and can seek, while a pipe could not
            // be rewound.
            if (::lseek(fd->get(), 0, SEEK_SET) != 0) {
                *error = name + ": cannot be read";
                return nullptr;
            }
        }
        return std::unique_ptr<MpxRecording>(new RawRecording(name, std::move(fd), *rawRateHz));
    }

    SF_INFO info{};
    // SF_FALSE leaves the descriptor to fd, whether the open succeeds or fails.
    SNDFILE *sf = sf_open_fd(fd->get(), SFM_READ, &info, SF_FALSE);
    if (sf == nullptr) {
        *error = name + ": is not a WAV file libsndfile reads (" + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    // The mask leaves the container type and drops the sample encoding. libsndfile opens other
    // containers too, such as AIFF or FLAC, and these are refused here. At least one channel is
    // required because WavRecording divides by the count.
    const int type = info.format & SF_FORMAT_TYPEMASK;
    if ((type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX && type != SF_FORMAT_RF64) ||
        info.channels < 1 || info.samplerate <= 0) {
        // No WavRecording owns sf yet, so it is closed by hand.
        sf_close(sf);
        *error = name + ": is not a WAV file of samples";
        return nullptr;
    }
    return std::unique_ptr<MpxRecording>(new WavRecording(name, std::move(fd), sf, info));
}

}  // namespace fmradio
