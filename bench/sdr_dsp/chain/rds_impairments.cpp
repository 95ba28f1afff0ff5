// RDS block errors through the whole I/Q path against Eb/N0 of the RDS channel, clean and
// under the impairments of a dongle and of the air: the clock ±100 ppm off, the station 50 kHz
// off the channel the receiver is tuned to, and a two-path urban echo. Writes a CSV (argument
// 1, default rds_impairments.csv), plotted by rds_impairments.gp; not a timed test.
//
// The noise is white noise at the receiver's input (IqChannel at a C/N in 200 kHz), where a
// dongle's noise is: an impairment then costs what it costs over the air, through the channel
// filter, the discriminator and its threshold, and through the fading's dips. Adding the noise
// to the multiplex instead would leave a noiseless echo or offset almost harmless. The axis is
// the Eb/N0 that the C/N gives the RDS channel above the FM threshold (rds_station.hpp);
// the reference curve is the demodulator alone with that much noise added to the multiplex,
// as rds_sensitivity does, so the clean curve's distance from it is the FM threshold's share.
//
// Station: groups of a real capture, 1 kHz and 3 kHz programme tones, pilot, RDS at 4 %,
// 50 µs pre-emphasis; FmModulator at 2.4 MS/s; FmReceiver tuned to the nominal channel and
// the stack's RdsDemodulator with its default correction. The offset station once more
// through the stack's own chain (fmsdr::makeSignalChain(), whose receiver follows the
// carrier), fed from a tune on, as the stack runs it. A block counts as right when it
// came without FMS_RDS_BLOCK_ERROR and equals the block sent, as miscorrected when it came
// without the flag but differs; the group a received group was follows from the transmitter's
// time, which the clock error does not touch.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fm_receiver.hpp"
#include "fms_api.h"
#include "iq_channel.hpp"
#include "rds_demodulator.hpp"
#include "rds_station.hpp"
#include "rds_test_signal.hpp"
#include "signal_chain.hpp"

namespace {

using namespace chainbench;

// 10400 blocks a point; a second argument sets fewer for a look at the curves' shape.
size_t groupsPerPoint = 2600;
constexpr int kLowDb = 0, kHighDb = 10;

struct Curve {
    const char *name;
    sdr::IqChannelSettings channel;
    double tunedOffsetHz = 0;  // where the receiver listens, from the I/Q centre
    bool stackChain = false;   // through fmsdr::makeSignalChain() instead of FmReceiver
};

// A typical urban echo: 5 µs (1.5 km more path), 6 dB under the direct path, turning at
// 5 Hz against it (a car at 50 km/h sees up to 4.6 Hz of Doppler at 100 MHz).
const sdr::TwoPathFading kEcho{.delayUs = 5, .gainDb = -6, .dopplerHz = 5};

const Curve kCurves[] = {
    {"clean", {}},
    {"ppm_plus100", {.sampleRatePpm = 100}},
    {"ppm_minus100", {.sampleRatePpm = -100}},
    {"offset_50khz", {.frequencyOffsetHz = 50000}},
    // The same with the receiver tuned onto the station: what the offset costs once followed.
    {"offset_50khz_followed", {.frequencyOffsetHz = 50000}, 50000},
    {"echo_5us_6db_5hz", {.fading = kEcho}},
    // The offset station through the stack's chain, tuned to the nominal channel: its
    // receiver follows the carrier.
    {"offset_50khz_stack_chain", {.frequencyOffsetHz = 50000}, 0, true},
};
constexpr size_t kCurveCount = sizeof(kCurves) / sizeof(kCurves[0]);

struct Point {
    double bler = 1;
    unsigned long long miscorrected = 0;
};

struct Tally {
    unsigned long long right = 0, wrong = 0;
    template <typename Block>
    void count(const std::array<Block, 4> &got, const sdr::RdsGroup &truth) {
        for (int b = 0; b < 4; ++b) {
            if (got[b].status & FMS_RDS_BLOCK_ERROR) continue;
            (got[b].data == truth[b] ? right : wrong)++;
        }
    }
    Point point() const { return {1.0 - double(right) / (groupsPerPoint * 4.0), wrong}; }
};

Point throughIq(const std::vector<sdr::RdsGroup> &groups, const Curve &curve, double cnDb,
                uint32_t seed) {
    RdsStation station(groups);
    sdr::IqChannelSettings air = curve.channel;
    air.iqRateHz = kIqRate;
    air.cnDb = cnDb;
    air.seed = seed;
    sdr::IqChannel channel(air);
    sdr::FmReceiver receiver({.iqRateHz = kIqRate});
    receiver.setOffset(curve.tunedOffsetHz);
    sdr::RdsDemodulator demod(receiver.mpxRate());
    std::unique_ptr<fmsdr::SignalChain> chain;
    if (curve.stackChain) {
        chain = fmsdr::makeSignalChain();
        chain->configure(uint32_t(kIqRate));
        chain->setOffset(int32_t(curve.tunedOffsetHz));
        chain->reset();
    }
    fmsdr::ChainOutput chainOut;
    const double perGroup = station.iqSamplesPerGroup();
    std::vector<std::complex<float>> iq, received;
    std::vector<float> mpx, audio;
    std::vector<std::array<sdr::RdsBlock, 4>> out;
    Tally tally;
    double sent = 0;
    // One block's time of the transmitter per step; a group that comes out is the one whose
    // last block ended in the group period before.
    for (size_t blocks = 1; blocks <= groupsPerPoint * 4; ++blocks) {
        const double end = perGroup * double(blocks) / 4.0;
        iq.resize(size_t(end - sent));
        sent += double(iq.size());
        station.generate(iq);
        received.clear();
        channel.process(iq, received);
        const long index = long(std::floor(sent / perGroup)) - 1;
        auto tallied = [&](const auto &got) {
            for (size_t k = 0; k < got.size(); ++k) {
                const long at = index - long(got.size() - 1 - k);
                if (at >= 0) tally.count(got[k], groups[size_t(at) % groups.size()]);
            }
        };
        if (curve.stackChain) {
            chainOut.clear();
            chain->process(received, chainOut);
            tallied(chainOut.groups);
            continue;
        }
        mpx.clear();
        audio.clear();
        receiver.process(received, mpx, audio);
        out.clear();
        demod.process(mpx, out);
        tallied(out);
    }
    return tally.point();
}

// The demodulator alone at the receiver's multiplex rate, the noise added to the multiplex.
Point atMultiplex(const std::vector<sdr::RdsGroup> &groups, double ebN0, uint32_t seed) {
    sdr::test::MpxSignal s;
    s.rate = kMpxRate;
    s.ebN0Db = ebN0;
    s.seed = seed;
    sdr::test::MpxComposer composer(groups, s);
    sdr::RdsDemodulator demod(kMpxRate);
    const double perGroup = composer.samplesPerGroup();
    std::vector<float> chunk;
    std::vector<std::array<sdr::RdsBlock, 4>> out;
    Tally tally;
    double sent = 0;
    for (size_t blocks = 1; blocks <= groupsPerPoint * 4; ++blocks) {
        const double end = perGroup * double(blocks) / 4.0;
        chunk.resize(size_t(end - sent));
        sent += double(chunk.size());
        composer.generate(chunk);
        out.clear();
        demod.process(chunk, out);
        const long index = long(std::floor(sent / perGroup)) - 1;
        for (size_t k = 0; k < out.size(); ++k) {
            const long at = index - long(out.size() - 1 - k);
            if (at >= 0) tally.count(out[k], groups[size_t(at) % groups.size()]);
        }
    }
    return tally.point();
}

// Where the curve first falls through 10 % block errors, interpolated in log(BLER).
std::optional<double> crossing(const std::vector<double> &db, const std::vector<Point> &p) {
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        if (p[i].bler >= 0.1 && p[i + 1].bler < 0.1) {
            const double a = std::log10(std::max(p[i].bler, 1e-6));
            const double b = std::log10(std::max(p[i + 1].bler, 1e-6));
            return db[i] + (db[i + 1] - db[i]) * (a + 1) / (a - b);
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string csv = argc > 1 ? argv[1] : "rds_impairments.csv";
    if (argc > 2) groupsPerPoint = std::max(10ul, std::stoul(argv[2]));
    const auto groups = sdr::test::captureGroups(
        FM_CAPTURE_DIR, "DE_D314_BR-KLASSIK_2017-04-04_23-05-24.rds", 4000);
    if (groups.size() < 1000) {
        std::fprintf(stderr, "rds_impairments: the captures are not in %s\n", FM_CAPTURE_DIR);
        return 1;
    }
    const double power = rdsPower(groups);
    std::vector<double> db;
    for (int d = kLowDb; d <= kHighDb; ++d) db.push_back(d);

    // Every point is a job of its own; the threads take them in turn.
    std::vector<std::vector<Point>> curves(kCurveCount + 1, std::vector<Point>(db.size()));
    const size_t jobs = curves.size() * db.size();
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t j; (j = next.fetch_add(1)) < jobs;) {
            const size_t c = j / db.size(), i = j % db.size();
            const auto seed = uint32_t(1000 + 37 * c + i);
            curves[c][i] = c == kCurveCount
                               ? atMultiplex(groups, db[i], seed)
                               : throughIq(groups, kCurves[c], cnFromEbN0Db(db[i], power), seed);
        }
    };
    std::vector<std::thread> threads;
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < n; ++t) threads.emplace_back(work);
    for (auto &t : threads) t.join();

    std::FILE *f = std::fopen(csv.c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "rds_impairments: cannot write %s\n", csv.c_str());
        return 1;
    }
    std::fprintf(f, "ebn0_db,cn_db,multiplex_bler,multiplex_miscorrected");
    for (const Curve &c : kCurves) std::fprintf(f, ",%s_bler,%s_miscorrected", c.name, c.name);
    std::fprintf(f, "\n");
    for (size_t i = 0; i < db.size(); ++i) {
        std::fprintf(f, "%.0f,%.2f,%.5f,%llu", db[i], cnFromEbN0Db(db[i], power),
                     curves[kCurveCount][i].bler, curves[kCurveCount][i].miscorrected);
        for (size_t c = 0; c < kCurveCount; ++c)
            std::fprintf(f, ",%.5f,%llu", curves[c][i].bler, curves[c][i].miscorrected);
        std::fprintf(f, "\n");
    }
    std::fclose(f);

    std::printf("RDS power %.3g (%.1f dB under full deviation); Eb/N0 = C/N %+.2f dB\n", power,
                -10 * std::log10(power), ebN0FromCnDb(0, power));
    std::printf("%zu groups (%zu blocks) a point\n\n", groupsPerPoint, groupsPerPoint * 4);
    std::printf("| %-28s | %-16s | %-16s |\n", "curve", "10 % BLER at", "loss vs clean");
    std::printf("|------------------------------|------------------|------------------|\n");
    const auto clean = crossing(db, curves[0]);
    auto row = [&](const char *name, const std::vector<Point> &p) {
        const auto x = crossing(db, p);
        char at[32] = "beyond range", loss[32] = "-";
        if (x) std::snprintf(at, sizeof at, "%.2f dB Eb/N0", *x);
        if (x && clean) std::snprintf(loss, sizeof loss, "%+.2f dB", *x - *clean);
        std::printf("| %-28s | %-16s | %-16s |\n", name, at, loss);
    };
    row("multiplex alone (reference)", curves[kCurveCount]);
    for (size_t c = 0; c < kCurveCount; ++c) row(kCurves[c].name, curves[c]);
    std::printf("\n%-6s %-7s %-9s", "Eb/N0", "C/N", "mpx");
    for (const Curve &c : kCurves) std::printf(" %-17s", c.name);
    std::printf("\n");
    for (size_t i = 0; i < db.size(); ++i) {
        std::printf("%-6.0f %-7.2f %-9.5f", db[i], cnFromEbN0Db(db[i], power),
                    curves[kCurveCount][i].bler);
        for (size_t c = 0; c < kCurveCount; ++c)
            std::printf(" %.5f/%-9llu", curves[c][i].bler, curves[c][i].miscorrected);
        std::printf("\n");
    }
    return 0;
}
