/*
 * Turns a setting's text into an open source in three steps: parse it, open what it names, and
 * check that the result reaches the FM band. The parser and the openers share one reason string,
 * which a failure at either step wraps into *error together with the setting.
 */
#include "source_choice.hpp"

#include <variant>

#include "rtl_tcp_source.hpp"
#include "rtlsdr_source.hpp"
#include "sigmf_meta.hpp"
#include "source_setting.hpp"
#include "stack_stream.hpp"
#include "tuner_coverage.hpp"

namespace fmsdr {
namespace {

// In Hz, while the band limits are in kHz, hence the factor 1000.
constexpr uint32_t kStartCentreHz = fmstack::kBand0.low * 1000 + kTunerOffsetHz;

// Joins several lambdas into one visitor; the using declaration puts their call operators into one
// overload set, so that the argument's type picks the lambda.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::unique_ptr<IqSource> openSource(const std::string &setting, Pace pace, std::string *error) {
    std::string reason;
    std::unique_ptr<IqSource> source;
    if (const auto parsed = parseSourceSetting(setting, &reason)) {
        // Each lambda spells out its return type because std::visit needs the same one from all of
        // them.
        source = std::visit(
            Overloaded{
                [&](const DongleSetting &d) -> std::unique_ptr<IqSource> {
                    return RtlSdrSource::open(d, kTunerRateHz, kStartCentreHz, &reason);
                },
                [&](const RtlTcpSetting &t) -> std::unique_ptr<IqSource> {
                    return RtlTcpSource::open(t, kTunerRateHz, kStartCentreHz, kConnectWait,
                                              &reason);
                },
                [&](const SigmfSetting &s) -> std::unique_ptr<IqSource> {
                    const auto format = readSigmfMeta(s.metaPath, &reason);
                    // readSigmfMeta has already filled reason.
                    if (!format) return nullptr;
                    return RecordingSource::open(*format, pace, &reason);
                },
                [&](const RawSetting &r) -> std::unique_ptr<IqSource> {
                    const RecordingFormat format{r.path, SampleFormat::Cu8, r.rateHz, r.centreHz};
                    return RecordingSource::open(format, pace, &reason);
                }},
            *parsed);
    }
    if (!source) {
        *error = "cannot use " + setting + ": " + reason;
        return nullptr;
    }
    // Low above high means no coverage at all. Otherwise the range must touch the span from band
    // 1's low end to band 0's high end; partial overlap is enough. A refused source is destroyed
    // on return.
    const Coverage c = source->coverage();
    if (c.lowKHz > c.highKHz || c.highKHz < fmstack::kBand1.low ||
        c.lowKHz > fmstack::kBand0.high) {
        *error = "cannot use " + setting + ": it covers no FM channel of 76 to 108 MHz (centre " +
                 std::to_string(source->centreHz()) + " Hz, rate " +
                 std::to_string(source->sampleRate()) + " Hz)";
        return nullptr;
    }
    return source;
}

}  // namespace fmsdr
