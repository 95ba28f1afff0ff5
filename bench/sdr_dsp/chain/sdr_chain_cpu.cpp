// CPU of the software radio's signal chain at 2.4 MS/s beside rtl_fm on the same recording.
//
// Writes a 12 s recording of an RDS station (cu8, as a dongle delivers it, C/N 30 dB, the
// station 600 kHz under the centre: where rtl_fm, which tunes a quarter of the rate above the
// station, expects it) as SigMF into a directory (argument 1, default $TMPDIR or /tmp). Then,
// in the same run:
//   - the stack's chain (makeSignalChain: FmReceiver and RdsDemodulator) reading it through
//     the stack's RecordingSource as FM_SDR_PACE=fast does, 10 ms a read: CPU time of the
//     thread and wall time per second of signal;
//   - rtl_fm -M fm on the same file through rtlsdr_file_shim (rtl_fm reads only a dongle),
//     paced at the real rate: the CPU time of its process per second of signal.
// rtl_fm's output is decoded with the RDS demodulator, to show that it heard the station.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fms_api.h"
#include "iq_channel.hpp"
#include "rds_demodulator.hpp"
#include "rds_station.hpp"
#include "rds_test_signal.hpp"
#include "recording_source.hpp"
#include "rtl_fm_mpx.hpp"
#include "signal_chain.hpp"
#include "thread_cpu.hpp"

extern char **environ;

namespace {

using namespace chainbench;

constexpr double kSeconds = 12;
constexpr double kStationOffsetHz = -600000;  // rtl_fm: a quarter of the rate under the centre
constexpr uint32_t kCentreHz = 98000000;
constexpr float kCarrierScale = 0.5f;  // of the converter's full scale, as a dongle's AGC holds

uint64_t writeRecording(const std::string &base, const std::vector<sdr::RdsGroup> &groups) {
    RdsStation station(groups, kStationOffsetHz);
    sdr::IqChannel channel({.iqRateHz = kIqRate, .cnDb = 30.0, .seed = 3});
    std::ofstream data(base + ".sigmf-data", std::ios::binary);
    const auto block = size_t(kIqRate / 100);
    std::vector<std::complex<float>> iq(block), received;
    std::vector<unsigned char> bytes;
    uint64_t samples = 0;
    for (int b = 0; b < int(kSeconds * 100); ++b) {
        station.generate(iq);
        received.clear();
        channel.process(iq, received);
        bytes.resize(received.size() * 2);
        for (size_t i = 0; i < received.size(); ++i) {
            auto u8 = [](float v) {
                return static_cast<unsigned char>(
                    std::clamp(std::lround(127.5f + 127.5f * kCarrierScale * v), 0L, 255L));
            };
            bytes[2 * i] = u8(received[i].real());
            bytes[2 * i + 1] = u8(received[i].imag());
        }
        data.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        samples += received.size();
    }
    std::ofstream meta(base + ".sigmf-meta");
    meta << "{\"global\": {\"core:datatype\": \"cu8\", \"core:sample_rate\": " << uint32_t(kIqRate)
         << ", \"core:version\": \"1.0.0\"},\n \"captures\": [{\"core:sample_start\": 0, "
         << "\"core:frequency\": " << kCentreHz << "}], \"annotations\": []}\n";
    return samples;
}

struct Figures {
    double cpuSeconds = 0, wallSeconds = 0;
    double readCpuSeconds = 0;  // of cpuSeconds, in the source's reads (file and conversion)
    uint64_t groups = 0, goodBlocks = 0;
};

Figures runChain(const std::string &base, uint64_t samples) {
    std::string error;
    const auto format = fmsdr::readSigmfMeta(base + ".sigmf-meta", &error);
    auto source = format
                      ? fmsdr::RecordingSource::open(*format, fmsdr::Pace::AsFastAsPossible, &error)
                      : nullptr;
    if (!source) {
        std::fprintf(stderr, "sdr_chain_cpu: %s\n", error.c_str());
        std::exit(1);
    }
    auto chain = fmsdr::makeSignalChain();
    chain->configure(source->sampleRate());
    chain->setOffset(int32_t(kStationOffsetHz));
    std::vector<std::complex<float>> iq(source->sampleRate() / 100);
    fmsdr::ChainOutput out;
    Figures f;
    const double cpu0 = bench::threadCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    for (uint64_t done = 0; done < samples;) {
        const size_t want = size_t(std::min<uint64_t>(iq.size(), samples - done));
        const double before = bench::threadCpuSeconds();
        const size_t n =
            source->read(std::span(iq).first(want), std::chrono::milliseconds(50), &error);
        f.readCpuSeconds += bench::threadCpuSeconds() - before;
        out.clear();
        chain->process(std::span<const std::complex<float>>(iq.data(), n), out);
        done += n;
        f.groups += out.groups.size();
        for (const auto &g : out.groups)
            for (const auto &b : g) f.goodBlocks += !(b.status & FMS_RDS_BLOCK_ERROR);
    }
    f.cpuSeconds = bench::threadCpuSeconds() - cpu0;
    f.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    return f;
}

Figures runRtlFm(const std::string &base) {
    const std::string mpxPath = base + ".rtl_fm.s16";
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string("LD_PRELOAD=") + FM_RTLSDR_SHIM);
    env.push_back("FM_SHIM_IQ=" + base + ".sigmf-data");
    const std::vector<std::string> args = {"rtl_fm",
                                           "-M",
                                           "fm",
                                           "-s",
                                           "2400000",
                                           "-r",
                                           "240000",
                                           "-l",
                                           "0",
                                           "-A",
                                           "std",
                                           "-f",
                                           std::to_string(kCentreHz),
                                           mpxPath};
    auto pointers = [](const std::vector<std::string> &v) {
        std::vector<char *> p;
        for (const auto &s : v) p.push_back(const_cast<char *>(s.c_str()));
        p.push_back(nullptr);
        return p;
    };
    auto argv = pointers(args), envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (base + ".rtl_fm.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Figures f;
    const auto wall0 = std::chrono::steady_clock::now();
    if (posix_spawnp(&pid, "rtl_fm", &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "sdr_chain_cpu: cannot start rtl_fm (Debian's rtl-sdr)\n");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    f.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    f.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);

    // What rtl_fm wrote: its 240 kHz multiplex, through the RDS demodulator.
    std::vector<int16_t> raw(std::filesystem::file_size(mpxPath) / 2);
    std::ifstream in(mpxPath, std::ios::binary);
    in.read(reinterpret_cast<char *>(raw.data()), std::streamsize(raw.size() * 2));
    std::vector<float> mpx;
    sdr::appendRtlFmMpx(raw, 240000, mpx);
    sdr::RdsDemodulator demod(240000);
    std::vector<std::array<sdr::RdsBlock, 4>> groups;
    demod.process(mpx, groups);
    f.groups = groups.size();
    for (const auto &g : groups)
        for (const auto &b : g) f.goodBlocks += !(b.status & FMS_RDS_BLOCK_ERROR);
    std::remove(mpxPath.c_str());
    return f;
}

}  // namespace

int main(int argc, char **argv) {
    const char *tmp = std::getenv("TMPDIR");
    const std::string dir = argc > 1 ? argv[1] : (tmp ? tmp : "/tmp");
    const std::string base = dir + "/sdr_chain_cpu";
    const auto groups = sdr::test::captureGroups(
        FM_CAPTURE_DIR, "DE_D314_BR-KLASSIK_2017-04-04_23-05-24.rds", 4000);
    if (groups.size() < 1000) {
        std::fprintf(stderr, "sdr_chain_cpu: the captures are not in %s\n", FM_CAPTURE_DIR);
        return 1;
    }
    const uint64_t samples = writeRecording(base, groups);
    const double seconds = double(samples) / kIqRate;
    const Figures chain = runChain(base, samples);
    const Figures rtl = runRtlFm(base);
    std::remove((base + ".sigmf-data").c_str());
    std::remove((base + ".sigmf-meta").c_str());

    const double sent = seconds / 0.0876 * 4;
    std::printf("recording: %.1f s of cu8 I/Q at 2.4 MS/s, C/N 30 dB, station 600 kHz off\n\n",
                seconds);
    std::printf("| %-52s | %-14s | %-10s | %-12s | %-16s |\n", "figure", "CPU, % of a core", "wall",
                "headroom", "RDS blocks right");
    std::printf(
        "|------------------------------------------------------|----------------|"
        "------------|--------------|------------------|\n");
    auto row = [&](const char *what, const Figures &f) {
        char cpu[32], wall[32] = "-", head[32] = "-", rds[32] = "-";
        std::snprintf(cpu, sizeof cpu, "%.1f %%", 100 * f.cpuSeconds / seconds);
        if (f.wallSeconds > 0) {  // a whole run, not a part of one
            std::snprintf(wall, sizeof wall, "%.2f s", f.wallSeconds);
            std::snprintf(head, sizeof head, "%.1fx", seconds / f.cpuSeconds);
            std::snprintf(rds, sizeof rds, "%llu of %.0f",
                          static_cast<unsigned long long>(f.goodBlocks), sent);
        }
        std::printf("| %-52s | %-14s | %-10s | %-12s | %-16s |\n", what, cpu, wall, head, rds);
    };
    row("stack's chain (FmReceiver + RdsDemodulator), fast", chain);
    Figures reads;
    reads.cpuSeconds = chain.readCpuSeconds;
    row("  of which the recording's reads (cu8 to float)", reads);
    row("rtl_fm -M fm -s 2.4M -r 240k, real-time pace", rtl);
    std::printf(
        "\nCPU: the chain's thread (CLOCK_THREAD_CPUTIME_ID); rtl_fm's whole process"
        " (user + system, all threads, the shim's reads included)\n");
    return rtl.cpuSeconds > 0 && chain.goodBlocks > 0 ? 0 : 1;
}
