// A local RTL-SDR dongle through librtlsdr, as a source. librtlsdr's asynchronous reading runs
// on a thread of the source's own and fills a bounded queue that read() takes from: the oldest
// samples go when the stack falls behind, as a receiver's own buffer would drop them.
#pragma once

#include <rtl-sdr.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "iq_source.hpp"
#include "source_setting.hpp"

namespace fmsdr {

class RtlSdrSource final : public IqSource {
  public:
    // Opens dongle setting.index, sets rate, frequency correction, gain (the tuner's nearest
    // step to the one asked for) and centre, and starts reading. nullptr with a reason in
    // *error: no dongle, no such index, the dongle busy or not accessible (README: a real
    // dongle).
    static std::unique_ptr<RtlSdrSource> open(const DongleSetting &setting, uint32_t rateHz,
                                              uint32_t centreHz, std::string *error);
    ~RtlSdrSource() override;

    uint32_t sampleRate() const override { return rateHz_; }
    Coverage coverage() const override;
    bool retunable() const override { return true; }
    uint32_t centreHz() const override;
    bool retune(uint32_t hz, std::string *error) override;
    size_t read(std::span<std::complex<float>> out, std::chrono::milliseconds wait,
                std::string *error) override;
    void interrupt() override;
    void resume() override;

  private:
    RtlSdrSource(rtlsdr_dev_t *device, uint32_t rateHz, uint32_t centreHz);
    static void received(unsigned char *buf, uint32_t len, void *context);
    void readDevice();

    rtlsdr_dev_t *const device_;
    const uint32_t rateHz_;
    std::thread reader_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_:
    uint32_t centreHz_;
    std::deque<std::vector<uint8_t>> buffers_;
    size_t offset_ = 0;  // bytes of buffers_.front() already taken
    bool interrupted_ = false;
    bool ended_ = false;  // librtlsdr stopped reading (the dongle is gone)
    bool reported_ = false;
};

}  // namespace fmsdr
