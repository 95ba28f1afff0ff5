// An I/Q recording as a source: a file of samples in one of the formats of sample_format.hpp,
// covering the band around its centre. It loops at its end, and is paced at its own rate (a
// read returns the samples whose time has come), or read as fast as the stack takes them.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "iq_source.hpp"
#include "sigmf_meta.hpp"

namespace fmsdr {

enum class Pace { RealTime, AsFastAsPossible };

class RecordingSource final : public IqSource {
  public:
    // Opens format.dataPath; nullptr with a reason naming the file in *error when it cannot be
    // opened or holds not one whole sample.
    static std::unique_ptr<RecordingSource> open(const RecordingFormat &format, Pace pace,
                                                 std::string *error);
    ~RecordingSource() override;

    uint32_t sampleRate() const override { return format_.rateHz; }
    // The centre plus and minus half the rate, less half a channel at each side so that a
    // station at the edge still lies whole inside, cut to the 100 kHz raster.
    Coverage coverage() const override;
    bool retunable() const override { return false; }
    uint32_t centreHz() const override { return format_.centreHz; }
    bool retune(uint32_t, std::string *error) override;
    size_t read(std::span<std::complex<float>> out, std::chrono::milliseconds wait,
                std::string *error) override;
    void interrupt() override;
    void resume() override;

  private:
    using Clock = std::chrono::steady_clock;
    RecordingSource(const RecordingFormat &format, Pace pace, std::FILE *file);

    const RecordingFormat format_;
    const Pace pace_;
    std::FILE *const file_;
    std::vector<uint8_t> bytes_;  // the radio thread's
    // Pacing, the radio thread's: when the samples read so far began, and how many.
    bool anchored_ = false;
    Clock::time_point start_{};
    uint64_t delivered_ = 0;
    bool failed_ = false;  // a read failed: the source is done

    std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;  // guarded by mutex_
};

}  // namespace fmsdr
