// Sound quality of the FM receiver over the test generators: a 1 kHz tone's SNR at a C/N of
// 30 dB in 200 kHz, stereo separation at 1 kHz, and THD+N. Prints a table; not a timed test.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "fm_chain.hpp"
#include "signal_analysis.hpp"

namespace {

constexpr double kIqRate = 2400000;
constexpr double kAudioRate = 48000;
constexpr double kSeconds = 2.0;
constexpr std::size_t kSettleFrames = 24000;  // half a second: filters, pilot loop, blend

struct Run {
    std::vector<float> left, right;
    float blend;
};

Run listen(float left, float right, std::optional<double> cnDb, bool mono) {
    fmtest::StationOptions o;
    o.left = {1000, left};
    o.right = {1000, right};
    fmtest::Station station(o, kIqRate);
    sdr::FmReceiver receiver({.iqRateHz = kIqRate, .forceMono = mono});
    std::optional<sdr::IqChannelSettings> air;
    if (cnDb) air = sdr::IqChannelSettings{.iqRateHz = kIqRate, .cnDb = cnDb, .seed = 7};
    const auto r = fmtest::receive({&station}, receiver, kSeconds, air);
    return {fmtest::channel(r.audio, 2, 0, kSettleFrames),
            fmtest::channel(r.audio, 2, 1, kSettleFrames), receiver.blend()};
}

double db(double ratio) {
    return 20 * std::log10(ratio);
}

void row(const std::string &figure, const std::string &what, double value, const char *unit,
         const std::string &note) {
    std::printf("| %-58s | %7.1f %-2s | %-10s |\n", (figure + ", " + what).c_str(), value, unit,
                note.c_str());
}

std::string blendNote(float blend) {
    char text[32];
    std::snprintf(text, sizeof text, "blend %.2f", blend);
    return text;
}

// The tone at full programme level (90 % of the deviation) against the same reception with
// the programme silent: noise (and what is left of the pilot) over 0–15 kHz, unweighted.
void snr(const char *what, std::optional<double> cnDb, bool mono) {
    const Run tone = listen(1.0f, 1.0f, cnDb, mono);
    const Run quiet = listen(0, 0, cnDb, mono);
    const double signal = fmtest::fitTone(tone.left, kAudioRate, 1000).amplitude / std::sqrt(2);
    row("SNR, 1 kHz at 67.5 kHz deviation", what, db(signal / fmtest::rms(quiet.left)), "dB",
        blendNote(tone.blend));
}

void separation(const char *what, std::optional<double> cnDb) {
    const Run r = listen(1.0f, 0, cnDb, false);
    const double on = fmtest::fitTone(r.left, kAudioRate, 1000).amplitude;
    const double off = fmtest::fitTone(r.right, kAudioRate, 1000).amplitude;
    row("stereo separation, 1 kHz, left only", what, db(on / off), "dB", blendNote(r.blend));
}

// Everything but the tone (noise, harmonics, pilot residue) over the whole signal.
void thdN(const char *what, std::optional<double> cnDb) {
    const Run r = listen(1.0f, 1.0f, cnDb, false);
    const auto fit = fmtest::fitTone(r.left, kAudioRate, 1000);
    const double total = fmtest::rms(r.left);
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.3f %%", 100 * fit.residualRms / total);
    row("THD+N, 1 kHz at 67.5 kHz deviation", what, db(fit.residualRms / total), "dB", percent);
}

}  // namespace

int main() {
    std::printf("FmReceiver at %.1f MS/s, 50 us; composer 240 kHz, pre-emphasis 50 us\n\n",
                kIqRate / 1e6);
    std::printf("| %-58s | %-10s | %-10s |\n", "figure", "value", "note");
    std::printf("|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str());
    snr("C/N 30 dB, stereo", 30.0, false);
    snr("C/N 30 dB, forced mono", 30.0, true);
    snr("no noise, stereo", std::nullopt, false);
    separation("no noise", std::nullopt);
    separation("C/N 30 dB", 30.0);
    thdN("no noise", std::nullopt);
    thdN("C/N 30 dB", 30.0);
    return 0;
}
