// A dongle served by rtl_tcp, as a source. The server greets with 12 bytes ("RTL0", then the
// tuner type and its number of gains, big-endian 32-bit each) and then streams unsigned 8-bit
// I/Q; the client steers it with 5-byte commands: a code, then a big-endian 32-bit value.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "iq_source.hpp"
#include "source_setting.hpp"

namespace fmsdr {

// The commands of rtl_tcp's protocol that the stack sends.
enum class RtlTcpCommand : uint8_t {
    CentreFrequency = 0x01,      // Hz
    SampleRate = 0x02,           // Hz
    GainMode = 0x03,             // 0 automatic, 1 manual
    Gain = 0x04,                 // tenths of a dB
    FrequencyCorrection = 0x05,  // ppm
    AgcMode = 0x08,              // the RTL2832's digital AGC: 0 off, 1 on
};

inline constexpr size_t kRtlTcpHeaderBytes = 12;
inline constexpr size_t kRtlTcpCommandBytes = 5;

class RtlTcpSource final : public IqSource {
  public:
    // Connects (at most `wait` for the connection and the greeting), checks the greeting, and
    // sets the rate, the frequency correction, the gain and the centre. nullptr with a reason
    // in *error: the host is unknown, the connection is refused or times out, the server is
    // not rtl_tcp.
    static std::unique_ptr<RtlTcpSource> open(const RtlTcpSetting &setting, uint32_t rateHz,
                                              uint32_t centreHz, std::chrono::milliseconds wait,
                                              std::string *error);
    ~RtlTcpSource() override;

    uint32_t sampleRate() const override { return rateHz_; }
    // A tuner reaches the whole band.
    Coverage coverage() const override;
    bool retunable() const override { return true; }
    uint32_t centreHz() const override;
    bool retune(uint32_t hz, std::string *error) override;
    size_t read(std::span<std::complex<float>> out, std::chrono::milliseconds wait,
                std::string *error) override;
    void interrupt() override;
    void resume() override;

    // The greeting's tuner type (1 E4000, 5 R820T, ...).
    uint32_t tunerType() const { return tunerType_; }

  private:
    RtlTcpSource(int socket, int wakeFd, uint32_t rateHz, uint32_t tunerType);
    bool send(RtlTcpCommand command, uint32_t value, std::string *error);

    const int socket_;
    const int wakeFd_;  // an eventfd: interrupt() makes it readable
    const uint32_t rateHz_;
    const uint32_t tunerType_;
    mutable std::mutex sendMutex_;
    uint32_t centreHz_ = 0;  // guarded by sendMutex_
    // The radio thread's: bytes received, and an I byte still waiting for its Q.
    std::vector<uint8_t> bytes_;
    bool hasOddByte_ = false;
    uint8_t oddByte_ = 0;
    bool failed_ = false;
};

}  // namespace fmsdr
