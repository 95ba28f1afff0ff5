// RDS sensitivity: blocks decoded right against Eb/N0 of the RDS channel in the multiplex,
// for several block-correction settings, beside the ideal hard-decision receiver of
// differentially coded BPSK. Writes a CSV (argument 1, default rds_sensitivity.csv).
//
// Eb is the RDS signal's energy per bit at 1187.5 bit/s, N0 the one-sided density of white
// noise added to the multiplex. Each point sends real groups of a capture; a block counts as
// right when it came without FMS_RDS_BLOCK_ERROR and equals the block sent, as miscorrected
// when it came without the flag but differs. Which group sent a received group is follows from
// the time: a group is complete a fixed short time after its last symbol was sent.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fms_api.h"
#include "rds_demodulator.hpp"
#include "rds_test_signal.hpp"

namespace {

using namespace sdr;

constexpr double kRate = 171000;          // 9 x 19 kHz, the lowest rate the radio uses
constexpr size_t kGroupsPerPoint = 2600;  // 10400 blocks
constexpr int kStarts = 40;               // recordings timed for the first correct block
constexpr int kStartGroups = 12;          // each as long as this

struct Setting {
    const char *name;
    RdsDemodulatorSettings settings;
};

const Setting kSettings[] = {
    {"none", {0, {0, 0}}},    {"burst2", {2, {0, 0}}},  {"burst5", {5, {0, 0}}},
    {"soft6x2", {0, {6, 2}}}, {"soft8x3", {0, {8, 3}}},
};
constexpr size_t kSettingCount = sizeof(kSettings) / sizeof(kSettings[0]);

struct Result {
    double bler = 0;
    uint64_t miscorrected = 0;
    double firstCorrectGroups = 0;  // median over the starts
};

test::MpxSignal signalAt(double ebN0, uint32_t seed) {
    test::MpxSignal s;
    s.rate = kRate;
    s.ebN0Db = ebN0;
    s.seed = seed;
    return s;
}

// Feeds one block's time per call and credits each group that comes out to the group whose
// last block ended in the group period before.
template <typename OnGroup>
void run(test::MpxComposer &composer, std::vector<RdsDemodulator *> demods, size_t groups,
         OnGroup onGroup) {
    const double perGroup = composer.samplesPerGroup();
    std::vector<float> chunk;
    std::vector<std::array<RdsBlock, 4>> out;
    double sent = 0;
    for (size_t blocks = 1; blocks <= groups * 4; ++blocks) {
        const double end = perGroup * static_cast<double>(blocks) / 4.0;
        chunk.resize(static_cast<size_t>(end - sent));
        sent += static_cast<double>(chunk.size());
        composer.generate(chunk);
        for (size_t d = 0; d < demods.size(); ++d) {
            out.clear();
            demods[d]->process(chunk, out);
            const long index = static_cast<long>(std::floor(sent / perGroup)) - 1;
            for (size_t k = 0; k < out.size(); ++k) {
                onGroup(d, index - static_cast<long>(out.size() - 1 - k), out[k]);
            }
        }
    }
}

std::vector<Result> measure(const std::vector<RdsGroup> &groups, double ebN0) {
    std::vector<Result> results(kSettingCount);
    std::vector<uint64_t> right(kSettingCount), wrong(kSettingCount);
    {
        test::MpxComposer composer(groups, signalAt(ebN0, 1000 + static_cast<uint32_t>(ebN0)));
        std::vector<std::unique_ptr<RdsDemodulator>> owned;
        std::vector<RdsDemodulator *> demods;
        for (const Setting &s : kSettings) {
            owned.push_back(std::make_unique<RdsDemodulator>(kRate, s.settings));
            demods.push_back(owned.back().get());
        }
        run(composer, demods, kGroupsPerPoint, [&](size_t d, long index, const auto &g) {
            if (index < 0) return;
            const RdsGroup &truth = groups[static_cast<size_t>(index) % groups.size()];
            for (int b = 0; b < 4; ++b) {
                if (g[b].status & FMS_RDS_BLOCK_ERROR) continue;
                (g[b].data == truth[b] ? right : wrong)[d]++;
            }
        });
    }
    for (size_t d = 0; d < kSettingCount; ++d) {
        results[d].bler = 1.0 - static_cast<double>(right[d]) / (kGroupsPerPoint * 4.0);
        results[d].miscorrected = wrong[d];
    }
    // Recordings that start with the station: in how many groups the first right block came.
    std::vector<std::vector<double>> firsts(kSettingCount);
    for (int start = 0; start < kStarts; ++start) {
        std::vector<RdsGroup> rotated(groups.begin() + start * 7, groups.end());
        test::MpxComposer composer(rotated, signalAt(ebN0, 5000 + start));
        std::vector<std::unique_ptr<RdsDemodulator>> owned;
        std::vector<RdsDemodulator *> demods;
        for (const Setting &s : kSettings) {
            owned.push_back(std::make_unique<RdsDemodulator>(kRate, s.settings));
            demods.push_back(owned.back().get());
        }
        std::vector<double> first(kSettingCount, kStartGroups + 1.0);
        run(composer, demods, kStartGroups, [&](size_t d, long index, const auto &g) {
            if (index < 0 || first[d] <= kStartGroups) return;
            const RdsGroup &truth = rotated[static_cast<size_t>(index) % rotated.size()];
            for (int b = 0; b < 4; ++b) {
                if (!(g[b].status & FMS_RDS_BLOCK_ERROR) && g[b].data == truth[b]) {
                    first[d] = static_cast<double>(index) + 1.0;  // groups sent until then
                    return;
                }
            }
        });
        for (size_t d = 0; d < kSettingCount; ++d) firsts[d].push_back(first[d]);
    }
    for (size_t d = 0; d < kSettingCount; ++d) {
        std::sort(firsts[d].begin(), firsts[d].end());
        results[d].firstCorrectGroups = firsts[d][firsts[d].size() / 2];
    }
    return results;
}

double idealBler(double ebN0Db) {
    const double x = std::pow(10.0, ebN0Db / 10.0);
    const double q = 0.5 * std::erfc(std::sqrt(2.0 * x) / std::sqrt(2.0));
    return 1.0 - std::pow(1.0 - q, 27);
}

}  // namespace

int main(int argc, char **argv) {
    const std::string csv = argc > 1 ? argv[1] : "rds_sensitivity.csv";
    const auto groups =
        test::captureGroups(FM_CAPTURE_DIR, "DE_D314_BR-KLASSIK_2017-04-04_23-05-24.rds", 4000);
    if (groups.size() < 1000) {
        std::fprintf(stderr, "rds_sensitivity: the captures are not in %s\n", FM_CAPTURE_DIR);
        return 1;
    }
    std::vector<double> points;
    for (int db = 0; db <= 12; ++db) points.push_back(db);
    std::vector<std::vector<Result>> results(points.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < points.size(); ++i) {
        threads.emplace_back([&, i] { results[i] = measure(groups, points[i]); });
    }
    for (auto &t : threads) t.join();

    std::FILE *f = std::fopen(csv.c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "rds_sensitivity: cannot write %s\n", csv.c_str());
        return 1;
    }
    std::fprintf(f, "ebn0_db,ideal_bler");
    for (const Setting &s : kSettings) {
        std::fprintf(f, ",%s_bler,%s_miscorrected,%s_first_groups", s.name, s.name, s.name);
    }
    std::fprintf(f, "\n");
    for (size_t i = 0; i < points.size(); ++i) {
        std::fprintf(f, "%.0f,%.5f", points[i], idealBler(points[i]));
        std::printf("%4.0f dB ideal %.4f", points[i], idealBler(points[i]));
        for (size_t d = 0; d < kSettingCount; ++d) {
            const Result &r = results[i][d];
            std::fprintf(f, ",%.5f,%llu,%.0f", r.bler,
                         static_cast<unsigned long long>(r.miscorrected), r.firstCorrectGroups);
            std::printf("  %s %.4f/%llu/%.0f", kSettings[d].name, r.bler,
                        static_cast<unsigned long long>(r.miscorrected), r.firstCorrectGroups);
        }
        std::fprintf(f, "\n");
        std::printf("\n");
    }
    std::fclose(f);
    return 0;
}
