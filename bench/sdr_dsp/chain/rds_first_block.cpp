// How soon RDS comes at the start of a recording, through the whole I/Q path: the station has
// been on the air, the recording starts at a random moment within a group, and the receiver
// and RDS demodulator start from nothing, fed 10 ms at a time as the stack reads a source.
// Counted in group times (87.6 ms) from the recording's start to the process() call that
// handed over the first block decoded right; beside it three bounds: the end of the first
// block that lies whole in the recording, the end of its group (blocks come out in groups),
// and the end of the first group whose block A lies in the recording.
// Clean and at C/N 25 dB, 40 starts each; prints a table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "fm_receiver.hpp"
#include "fms_api.h"
#include "iq_channel.hpp"
#include "rds_demodulator.hpp"
#include "rds_station.hpp"
#include "rds_test_signal.hpp"

namespace {

using namespace chainbench;

constexpr int kStarts = 40;
constexpr double kGiveUpGroups = 40;
constexpr size_t kChunk = size_t(kIqRate / 100);  // the stack's 10 ms reads

struct Start {
    double firstGroups = kGiveUpGroups;  // until the first right block
    double boundGroups = 0;              // until the first whole block has been sent
    double groupBound = 0;               // until the group holding it has been sent
    double wholeGroupBound = 0;          // until the first group from its block A on has
    bool wrongFirst = false;             // an unflagged block before it that was not right
};

Start measure(const std::vector<sdr::RdsGroup> &all, int start, std::optional<double> cnDb) {
    std::vector<sdr::RdsGroup> groups(all.begin() + start * 7, all.end());
    RdsStation station(groups);
    const double perGroup = station.iqSamplesPerGroup();
    // The transmitter runs one group or more before the recording starts.
    std::mt19937 random(uint32_t(100 + start));
    const auto skip = size_t(perGroup * (1 + std::uniform_real_distribution<double>(0, 1)(random)));
    std::vector<std::complex<float>> iq(kChunk), received;
    double sent = 0;
    for (size_t left = skip; left > 0;) {
        const size_t n = std::min(left, kChunk);
        station.generate(std::span(iq).first(n));
        left -= n;
        sent += double(n);
    }
    sdr::IqChannelSettings air{.iqRateHz = kIqRate, .cnDb = cnDb, .seed = uint32_t(7 + start)};
    sdr::IqChannel channel(air);
    sdr::FmReceiver receiver({.iqRateHz = kIqRate});
    sdr::RdsDemodulator demod(receiver.mpxRate());
    Start result;
    const double perBlock = perGroup / 4;
    const double firstWhole = (std::floor(sent / perBlock) + 2) * perBlock;
    result.boundGroups = (firstWhole - sent) / perGroup;
    // Blocks come out with their group: not before the group's block D.
    result.groupBound = (std::ceil(firstWhole / perGroup - 1e-9) * perGroup - sent) / perGroup;
    result.wholeGroupBound = std::ceil(sent / perGroup) + 1 - sent / perGroup;
    std::vector<float> mpx, audio;
    std::vector<std::array<sdr::RdsBlock, 4>> out;
    for (double fed = 0; fed < kGiveUpGroups * perGroup;) {
        station.generate(iq);
        sent += double(iq.size());
        fed += double(iq.size());
        received.clear();
        channel.process(iq, received);
        mpx.clear();
        audio.clear();
        receiver.process(received, mpx, audio);
        out.clear();
        demod.process(mpx, out);
        const long index = long(std::floor(sent / perGroup)) - 1;
        for (size_t k = 0; k < out.size(); ++k) {
            const long at = index - long(out.size() - 1 - k);
            if (at < 0) continue;
            const sdr::RdsGroup &truth = groups[size_t(at) % groups.size()];
            for (int b = 0; b < 4; ++b) {
                if (out[k][b].status & FMS_RDS_BLOCK_ERROR) continue;
                if (out[k][b].data != truth[b]) {
                    result.wrongFirst = true;
                    continue;
                }
                result.firstGroups = fed / perGroup;
                return result;
            }
        }
    }
    return result;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main() {
    const auto groups = sdr::test::captureGroups(
        FM_CAPTURE_DIR, "DE_D314_BR-KLASSIK_2017-04-04_23-05-24.rds", 4000);
    if (groups.size() < 1000) {
        std::fprintf(stderr, "rds_first_block: the captures are not in %s\n", FM_CAPTURE_DIR);
        return 1;
    }
    const std::optional<double> conditions[] = {std::nullopt, 25.0};
    std::printf("| %-10s | %-12s | %-12s | %-12s | %-12s | %-12s | %-6s |\n", "reception",
                "first right", "range", "block bound", "group bound", "A-to-D bound", "wrong");
    std::printf(
        "|------------|--------------|--------------|--------------|--------------|"
        "--------------|--------|\n");
    for (const auto &cn : conditions) {
        std::vector<Start> starts(kStarts);
        std::vector<std::thread> threads;
        for (int s = 0; s < kStarts; ++s)
            threads.emplace_back([&, s] { starts[size_t(s)] = measure(groups, s, cn); });
        for (auto &t : threads) t.join();
        std::vector<double> first, bound, groupBound, wholeGroupBound;
        int wrong = 0;
        for (const Start &s : starts) {
            first.push_back(s.firstGroups);
            bound.push_back(s.boundGroups);
            groupBound.push_back(s.groupBound);
            wholeGroupBound.push_back(s.wholeGroupBound);
            wrong += s.wrongFirst;
        }
        const auto [lo, hi] = std::minmax_element(first.begin(), first.end());
        char name[32], a[32], b[32], g[32], whole[32], range[32], w[16];
        std::snprintf(name, sizeof name, "%s", cn ? "C/N 25 dB" : "no noise");
        std::snprintf(a, sizeof a, "%.2f groups", median(first));
        std::snprintf(b, sizeof b, "%.2f groups", median(bound));
        std::snprintf(g, sizeof g, "%.2f groups", median(groupBound));
        std::snprintf(whole, sizeof whole, "%.2f groups", median(wholeGroupBound));
        std::snprintf(range, sizeof range, "%.2f to %.2f", *lo, *hi);
        std::snprintf(w, sizeof w, "%d/%d", wrong, kStarts);
        std::printf("| %-10s | %-12s | %-12s | %-12s | %-12s | %-12s | %-6s |\n", name, a, range, b,
                    g, whole, w);
    }
    std::printf(
        "\nmedians of %d starts (range: first right, all starts); a group is 87.6 ms;"
        " fed 10 ms at a time\n",
        kStarts);
    return 0;
}
