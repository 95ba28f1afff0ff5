// How soon after a tune each view offers the station's name, over the real receptions: from
// 25 random start points in each (a fixed seed), groups from the start until the handset's
// code 2 and until the full view's complete PS, against the fewest groups that can carry a
// whole name (all four segments with clean blocks B and D), and whether that first name is
// one the station sent (station_truth.hpp). Then a station heard before: tuned away to the
// next capture and back, groups from the first group with its PI until the name is offered.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <capture_facts.hpp>
#include <cstdint>
#include <filesystem>
#include <group_log.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "published_views.hpp"
#include "station_truth.hpp"

namespace {

namespace fs = std::filesystem;
using namespace rdstest;
using namespace rdstest::views;

constexpr int kStartsPerCapture = 25;
constexpr size_t kPatience = 1500;  // groups (about two minutes): a start without a name is missed

struct Capture {
    std::vector<Group> groups;
    std::vector<uint32_t> errorFlags;  // a block the receiver lost arrives flagged
    std::set<std::u16string> names;    // the sent names as both views show them
    uint16_t pi = 0;
    uint32_t kHz = 0;
};

const std::vector<Capture> &captures() {
    static const std::vector<Capture> all = [] {
        std::vector<Capture> out;
        if (!fs::is_directory(FM_CAPTURE_DIR)) return out;
        constexpr uint32_t kErrored[4] = {RDS_BLOCK_A_ERRORED, RDS_BLOCK_B_ERRORED,
                                          RDS_BLOCK_C_ERRORED, RDS_BLOCK_D_ERRORED};
        uint32_t kHz = 87600;
        for (const fs::path &file : captures::captureFiles(FM_CAPTURE_DIR)) {
            std::string error;
            const std::optional<rdslog::GroupLog> log = rdslog::readGroupLog(file.string(), &error);
            if (!log) continue;
            const StationTruth truth = deriveTruth(*log, file);
            Capture c;
            c.pi = truth.pi;
            c.kHz = kHz += 400;  // each station a frequency of its own
            for (const std::string &n : truth.names) c.names.insert(unicodeOf(n));
            for (const rdslog::LoggedGroup &g : log->groups) {
                uint32_t flags = 0;
                for (size_t k = 0; k < 4; ++k)
                    if ((g.missing & (1u << k)) != 0) flags |= kErrored[k];
                c.groups.push_back({g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]});
                c.errorFlags.push_back(flags);
            }
            out.push_back(std::move(c));
        }
        return out;
    }();
    return all;
}

// Groups from start until all four PS segments have arrived with clean blocks A, B and D; 0
// when the log ends first.
size_t lowerBound(const Capture &c, size_t start) {
    unsigned segments = 0;
    for (size_t i = start; i < c.groups.size(); ++i) {
        const Group &g = c.groups[i];
        const uint32_t flags = c.errorFlags[i];
        const bool clean =
            (flags & (RDS_BLOCK_A_ERRORED | RDS_BLOCK_B_ERRORED | RDS_BLOCK_D_ERRORED)) == 0;
        const bool versionBOk = ((g[1] >> 11) & 1) == 0 || (flags & RDS_BLOCK_C_ERRORED) == 0;
        if (clean && versionBOk && g[0] == c.pi && (g[1] >> 12) == 0) segments |= 1u << (g[1] & 3);
        if (segments == 0xF) return i - start + 1;
    }
    return 0;
}

bool nameAnnounced = false;
std::u16string announcedName;
void onCode(int32_t code) {
    if (code != RdsCbPsName || nameAnnounced) return;
    nameAnnounced = true;
    announcedName = unicodeOf(handsetName());
}

struct FirstName {
    size_t handsetGroups = 0, fullGroups = 0;  // 0: not within kPatience
    std::u16string handset, full;
};

// Feeds from start until both views have offered a name; counts from the first group.
FirstName firstName(const Capture &c, size_t start) {
    FirstName r;
    nameAnnounced = false;
    for (size_t i = start; i < c.groups.size() && i - start < kPatience; ++i) {
        feed(c.groups[i], c.errorFlags[i]);
        const size_t n = i - start + 1;
        if (nameAnnounced && r.handsetGroups == 0) {
            r.handsetGroups = n;
            r.handset = announcedName;
        }
        if (r.fullGroups == 0) {
            const std::u16string name = fullName();
            if (!name.empty()) {
                r.fullGroups = n;
                r.full = name;
            }
        }
        if (r.handsetGroups != 0 && r.fullGroups != 0) break;
    }
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct Tally {
    std::vector<double> handsetGroups, fullGroups, handsetRatio, fullRatio, bounds;
    int handsetWrong = 0, fullWrong = 0, handsetMissed = 0, fullMissed = 0, starts = 0;

    void add(const Capture &c, const FirstName &r, size_t bound) {
        ++starts;
        bounds.push_back(static_cast<double>(bound));
        if (r.handsetGroups == 0) {
            ++handsetMissed;
        } else {
            handsetGroups.push_back(static_cast<double>(r.handsetGroups));
            handsetRatio.push_back(static_cast<double>(r.handsetGroups) / bound);
            handsetWrong += !c.names.contains(r.handset);
        }
        if (r.fullGroups == 0) {
            ++fullMissed;
        } else {
            fullGroups.push_back(static_cast<double>(r.fullGroups));
            fullRatio.push_back(static_cast<double>(r.fullGroups) / bound);
            fullWrong += !c.names.contains(r.full);
        }
    }

    void report(benchmark::State &state) const {
        state.counters["starts"] = starts;
        state.counters["lower_bound_median_groups"] = median(bounds);
        state.counters["handset_median_groups"] = median(handsetGroups);
        state.counters["handset_median_ratio"] = median(handsetRatio);
        state.counters["handset_wrong_first_names"] = handsetWrong;
        state.counters["handset_missed"] = handsetMissed;
        state.counters["full_median_groups"] = median(fullGroups);
        state.counters["full_median_ratio"] = median(fullRatio);
        state.counters["full_wrong_first_names"] = fullWrong;
        state.counters["full_missed"] = fullMissed;
    }
};

// A start point from which the log still holds a whole name.
size_t randomStart(const Capture &c, std::mt19937 &random, size_t *bound) {
    std::uniform_int_distribution<size_t> pick(0, c.groups.size() - 1);
    for (;;) {
        const size_t start = pick(random);
        if ((*bound = lowerBound(c, start)) != 0) return start;
    }
}

void BM_FirstNameAfterTune(benchmark::State &state) {
    const std::vector<Capture> &all = captures();
    if (all.empty()) {
        state.SkipWithError("captures not found");
        return;
    }
    Tally tally;
    for (auto _ : state) {
        tally = {};
        std::mt19937 random(20270101);
        for (const Capture &c : all) {
            for (int k = 0; k < kStartsPerCapture; ++k) {
                size_t bound = 0;
                const size_t start = randomStart(c, random, &bound);
                tuneFresh(c.kHz);
                RdsRegisterCallback(onCode);
                tally.add(c, firstName(c, start), bound);
                RdsRegisterCallback(nullptr);
            }
        }
    }
    tally.report(state);
}
BENCHMARK(BM_FirstNameAfterTune)->Iterations(1)->Unit(benchmark::kMillisecond);

// Heard, tuned to the next capture's station for as long, then back from another point.
void BM_FirstNameOfStationHeardBefore(benchmark::State &state) {
    const std::vector<Capture> &all = captures();
    if (all.empty()) {
        state.SkipWithError("captures not found");
        return;
    }
    Tally tally;
    for (auto _ : state) {
        tally = {};
        std::mt19937 random(20270102);
        for (size_t s = 0; s < all.size(); ++s) {
            const Capture &c = all[s], &other = all[(s + 1) % all.size()];
            for (int k = 0; k < kStartsPerCapture; ++k) {
                size_t bound = 0;
                tuneFresh(c.kHz);
                RdsRegisterCallback(onCode);
                firstName(c, randomStart(c, random, &bound));
                tavrin::onFrequencyChange(other.kHz, FM_REASON_TUNED);
                firstName(other, randomStart(other, random, &bound));
                tavrin::onFrequencyChange(c.kHz, FM_REASON_TUNED);
                size_t start = randomStart(c, random, &bound);
                while (c.groups[start][0] != c.pi || (c.errorFlags[start] & RDS_BLOCK_A_ERRORED))
                    ++start;  // counted from the first group with the PI
                bound = lowerBound(c, start);
                if (bound == 0) continue;
                tally.add(c, firstName(c, start), bound);
                RdsRegisterCallback(nullptr);
            }
        }
    }
    RdsRegisterCallback(nullptr);
    tally.report(state);
}
BENCHMARK(BM_FirstNameOfStationHeardBefore)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
