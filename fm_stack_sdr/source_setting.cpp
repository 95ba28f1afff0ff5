/*
 * Parses the text of a source setting into one of four setting types, without opening anything.
 * The prefix, or for SigMF the suffix, picks the parser, which gets the rest of the text, splits
 * it at commas and takes the first part as the source itself and the others as options. Each
 * parser returns nullopt with a reason in *error at the first part it cannot accept. The views
 * passed around point into the caller's text, so what a setting keeps is copied into strings.
 */
#include "source_setting.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace fmsdr {
namespace {

constexpr std::string_view kDonglePrefix = "rtlsdr";
constexpr std::string_view kRtlTcpPrefix = "rtl_tcp:";
constexpr std::string_view kRawPrefix = "raw:";
constexpr std::string_view kSigmfSuffix = ".sigmf-meta";
// Gains a tuner may be given, in dB: the R820T's steps lie within 0 to 50 dB.
constexpr double kMaxGainDb = 100.0;

// Never returns an empty list, so callers may read parts[0] unchecked: "" gives one empty part,
// and "a," gives "a" and an empty one, which the option parsers then refuse as unknown.
std::vector<std::string_view> splitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // At the last part comma is npos, and the huge count this yields is cut by substr to the
        // end of the text.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) return parts;
        start = comma + 1;
    }
}

// The whole text must be the number: "12x", " 12" and "+12" are refused. The range is that of T,
// so 65536 fails as a uint16_t, and a minus sign is accepted for signed types only.
template <class T>
std::optional<T> parseInteger(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<TunerGain> parseGain(std::string_view text) {
    if (text == "auto") return TunerGain{};
    // strtod needs a terminated string, which a view does not promise.
    const std::string s(text);
    char *end = nullptr;
    const double db = std::strtod(s.c_str(), &end);
    // An empty text would leave end at the terminator and pass as 0, hence its own test. strtod
    // also reads "inf" and "nan", which isfinite turns away.
    if (s.empty() || *end != '\0' || !std::isfinite(db) || db < -kMaxGainDb || db > kMaxGainDb)
        return std::nullopt;
    // The gain is kept in tenths of a dB: "29.7" becomes 297.
    return TunerGain{false, static_cast<int>(std::lround(db * 10.0))};
}

// The options after the source's own part: gain= and ppm= for a tuner.
bool parseTunerOptions(const std::vector<std::string_view> &options, TunerGain *gain, int *ppm,
                       std::string *error) {
    // A repeated option overrides the earlier one, and options accepted before a bad one have
    // already been stored when this returns false.
    for (const std::string_view option : options) {
        if (option.rfind("gain=", 0) == 0) {
            const auto g = parseGain(option.substr(5));
            if (!g) {
                *error = "bad gain \"" + std::string(option.substr(5)) + "\": auto or dB (29.7)";
                return false;
            }
            *gain = *g;
        } else if (option.rfind("ppm=", 0) == 0) {
            const auto p = parseInteger<int>(option.substr(4));
            if (!p || *p < -kMaxPpm || *p > kMaxPpm) {
                *error = "bad ppm \"" + std::string(option.substr(4)) + "\": -1000 to 1000";
                return false;
            }
            *ppm = *p;
        } else {
            *error = "unknown option \"" + std::string(option) + "\" (gain=, ppm=)";
            return false;
        }
    }
    return true;
}

// For "rtlsdr:1,gain=auto" rest is ":1,gain=auto", so the first part is ":1". Plain "rtlsdr"
// leaves it empty and keeps the default index, while "rtlsdr1" is refused for want of the colon.
std::optional<SourceSetting> parseDongle(std::string_view rest, std::string *error) {
    std::vector<std::string_view> parts = splitCommas(rest);
    DongleSetting d;
    if (!parts[0].empty()) {
        if (parts[0][0] != ':') {
            *error = "after rtlsdr comes :INDEX or ,OPTION";
            return std::nullopt;
        }
        const auto index = parseInteger<uint32_t>(parts[0].substr(1));
        if (!index) {
            *error = "bad dongle index \"" + std::string(parts[0].substr(1)) + "\"";
            return std::nullopt;
        }
        d.index = *index;
    }
    // Drops the source's own part, so that only options are left to parse.
    parts.erase(parts.begin());
    if (!parseTunerOptions(parts, &d.gain, &d.ppm, error)) return std::nullopt;
    return d;
}

std::optional<SourceSetting> parseRtlTcp(std::string_view rest, std::string *error) {
    std::vector<std::string_view> parts = splitCommas(rest);
    const std::string_view address = parts[0];
    // The last colon splits off the port, so a host may contain colons itself: "::1:1234" gives
    // host "::1" and port 1234.
    const size_t colon = address.rfind(':');
    RtlTcpSetting t;
    if (colon == std::string_view::npos || colon == 0) {
        *error = "rtl_tcp needs HOST:PORT (rtl_tcp:127.0.0.1:1234)";
        return std::nullopt;
    }
    t.host = std::string(address.substr(0, colon));
    const auto port = parseInteger<uint16_t>(address.substr(colon + 1));
    // uint16_t already bounds the port at 65535; only 0 needs a test of its own.
    if (!port || *port == 0) {
        *error = "bad port \"" + std::string(address.substr(colon + 1)) + "\": 1 to 65535";
        return std::nullopt;
    }
    t.port = *port;
    parts.erase(parts.begin());
    if (!parseTunerOptions(parts, &t.gain, &t.ppm, error)) return std::nullopt;
    return t;
}

std::optional<SourceSetting> parseRaw(std::string_view rest, std::string *error) {
    const std::vector<std::string_view> parts = splitCommas(rest);
    RawSetting r;
    // The path ends at the first comma, so a file name containing one cannot be given.
    r.path = std::string(parts[0]);
    if (r.path.empty()) {
        *error = "raw needs a file: raw:PATH,rate=R,centre=HZ";
        return std::nullopt;
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string_view option = parts[i];
        // Points at the field the option sets, so that both share the number check below.
        uint32_t *target = nullptr;
        std::string_view value;
        if (option.rfind("rate=", 0) == 0) {
            target = &r.rateHz;
            value = option.substr(5);
        } else if (option.rfind("centre=", 0) == 0) {
            target = &r.centreHz;
            value = option.substr(7);
        } else {
            *error = "unknown option \"" + std::string(option) + "\" (rate=, centre=)";
            return std::nullopt;
        }
        const auto n = parseInteger<uint32_t>(value);
        if (!n || *n == 0) {
            *error = "bad " + std::string(option.substr(0, option.find('='))) + " \"" +
                     std::string(value) + "\": a whole number of Hz";
            return std::nullopt;
        }
        *target = *n;
    }
    // 0 can only mean that the option was not given, since an explicit 0 was refused in the loop.
    if (r.rateHz == 0 || r.centreHz == 0) {
        *error = std::string("raw needs ") + (r.rateHz == 0 ? "rate=R" : "centre=HZ") +
                 ": raw:PATH,rate=R,centre=HZ";
        return std::nullopt;
    }
    return r;
}

}  // namespace

std::optional<SourceSetting> parseSourceSetting(std::string_view text, std::string *error) {
    // Prefixes are tried before the suffix, so "raw:x.sigmf-meta" is a raw file and not SigMF
    // metadata.
    if (text.rfind(kRtlTcpPrefix, 0) == 0)
        return parseRtlTcp(text.substr(kRtlTcpPrefix.size()), error);
    if (text.rfind(kRawPrefix, 0) == 0) return parseRaw(text.substr(kRawPrefix.size()), error);
    if (text.rfind(kDonglePrefix, 0) == 0)
        return parseDongle(text.substr(kDonglePrefix.size()), error);
    // A bare ".sigmf-meta" is refused: something must stand before the suffix. The path is kept
    // whole, commas included, as this form has no options.
    if (text.size() > kSigmfSuffix.size() &&
        text.compare(text.size() - kSigmfSuffix.size(), kSigmfSuffix.size(), kSigmfSuffix) == 0)
        return SigmfSetting{std::string(text)};
    *error = std::string("not a source: give ") + kSourceForms;
    return std::nullopt;
}

}  // namespace fmsdr
