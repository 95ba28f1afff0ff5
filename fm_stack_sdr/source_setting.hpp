// The software radio's source, as one setting names it (FM_SDR_SOURCE, README: sources):
//   rtlsdr[:INDEX][,gain=auto|DB][,ppm=N]      a local RTL-SDR dongle through librtlsdr
//   rtl_tcp:HOST:PORT[,gain=auto|DB][,ppm=N]   a dongle served by rtl_tcp
//   PATH.sigmf-meta                            a SigMF recording (its samples in PATH.sigmf-data)
//   raw:PATH,rate=R,centre=HZ                  unsigned 8-bit I/Q as rtl_sdr writes it
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace fmsdr {

// The tuner's gain: automatic, or fixed in tenths of a dB (rtl_tcp's and librtlsdr's unit).
struct TunerGain {
    bool automatic = true;
    int tenthsDb = 0;
    bool operator==(const TunerGain &) const = default;
};

struct DongleSetting {
    uint32_t index = 0;
    TunerGain gain;
    int ppm = 0;
    bool operator==(const DongleSetting &) const = default;
};

struct RtlTcpSetting {
    std::string host;
    uint16_t port = 0;
    TunerGain gain;
    int ppm = 0;
    bool operator==(const RtlTcpSetting &) const = default;
};

struct SigmfSetting {
    std::string metaPath;
    bool operator==(const SigmfSetting &) const = default;
};

struct RawSetting {
    std::string path;
    uint32_t rateHz = 0;
    uint32_t centreHz = 0;
    bool operator==(const RawSetting &) const = default;
};

using SourceSetting = std::variant<DongleSetting, RtlTcpSetting, SigmfSetting, RawSetting>;

// The largest frequency correction taken, in ppm either way.
inline constexpr int kMaxPpm = 1000;

// Parses the setting's text; nullopt with a one-line reason in *error ("unknown option
// \"gian\"", "rtl_tcp needs HOST:PORT", ...) when it names no source.
std::optional<SourceSetting> parseSourceSetting(std::string_view text, std::string *error);

// The forms the setting takes, for messages.
inline constexpr const char *kSourceForms =
    "rtlsdr[:INDEX][,gain=auto|DB][,ppm=N], rtl_tcp:HOST:PORT, PATH.sigmf-meta or "
    "raw:PATH,rate=R,centre=HZ";

}  // namespace fmsdr
