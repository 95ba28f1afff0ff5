/*
 * Turns a line-based text configuration into the FakeConfig that describes a simulated V4L2 radio
 * and the faults it is to show. The first word of a line picks a branch, which reads its arguments
 * from the same stream; words that stand for V4L2 bits, ioctls, errno values, signals or RDS
 * faults are looked up in the constant tables. Values are written straight into the caller's
 * FakeConfig, so settings without a line keep what they held before. The first line that cannot be
 * read ends the parse with a message.
 */
#include "fake_config.hpp"

#include <linux/videodev2.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

namespace fakeradio {
namespace {

const std::map<std::string, uint32_t> kCaps = {
    {"radio", V4L2_CAP_RADIO},         {"tuner", V4L2_CAP_TUNER},
    {"rds", V4L2_CAP_RDS_CAPTURE},     {"readwrite", V4L2_CAP_READWRITE},
    {"hwseek", V4L2_CAP_HW_FREQ_SEEK},
};
const std::map<std::string, uint32_t> kTunerCaps = {
    {"low", V4L2_TUNER_CAP_LOW},
    {"1hz", V4L2_TUNER_CAP_1HZ},
    {"stereo", V4L2_TUNER_CAP_STEREO},
    {"rds", V4L2_TUNER_CAP_RDS},
    {"block_io", V4L2_TUNER_CAP_RDS_BLOCK_IO},
    {"bounded", V4L2_TUNER_CAP_HWSEEK_BOUNDED},
    {"prog_lim", V4L2_TUNER_CAP_HWSEEK_PROG_LIM},
};
const std::map<std::string, int> kErrors = {{"EACCES", EACCES}, {"ENOENT", ENOENT},
                                            {"ENODEV", ENODEV}, {"EBUSY", EBUSY},
                                            {"EINTR", EINTR},   {"EIO", EIO}};
const std::map<std::string, unsigned long> kIoctls = {
    {"G_TUNER", VIDIOC_G_TUNER},
    {"G_FREQUENCY", VIDIOC_G_FREQUENCY},
    {"S_FREQUENCY", VIDIOC_S_FREQUENCY},
    {"S_HW_FREQ_SEEK", VIDIOC_S_HW_FREQ_SEEK},
};
const std::map<std::string, int> kSignals = {{"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2}};
const std::map<std::string, RdsFault> kRdsFaults = {
    {"eio", RdsFault::Eio},         {"eof", RdsFault::Eof},         {"enodev", RdsFault::Enodev},
    {"pollerr", RdsFault::PollErr}, {"pollhup", RdsFault::PollHup},
};

// Takes one word from the line. On a missing or unknown word *out stays untouched, and calls
// joined by && consume the words in the order written.
template <class T>
bool named(std::istringstream &in, const std::map<std::string, T> &names, T *out) {
    std::string word;
    if (!(in >> word)) return false;
    const auto it = names.find(word);
    if (it == names.end()) return false;
    *out = it->second;
    return true;
}

// The words replace the old mask instead of adding to it, and none at all gives 0. So "tuner_caps
// stereo bounded" also drops the default V4L2_TUNER_CAP_LOW, which changes the frequency unit from
// 62.5 Hz to 62.5 kHz.
bool flags(std::istringstream &in, const std::map<std::string, uint32_t> &names, uint32_t *out) {
    *out = 0;
    std::string word;
    while (in >> word) {
        const auto it = names.find(word);
        if (it == names.end()) return false;
        *out |= it->second;
    }
    return true;
}

}  // namespace

// Fields not set here keep what FakeConfig itself gives them.
FakeConfig defaultConfig() {
    FakeConfig c;
    c.caps = V4L2_CAP_RADIO | V4L2_CAP_TUNER | V4L2_CAP_RDS_CAPTURE | V4L2_CAP_READWRITE |
             V4L2_CAP_HW_FREQ_SEEK;
    c.tunerCaps = V4L2_TUNER_CAP_LOW | V4L2_TUNER_CAP_STEREO | V4L2_TUNER_CAP_RDS |
                  V4L2_TUNER_CAP_RDS_BLOCK_IO | V4L2_TUNER_CAP_HWSEEK_BOUNDED;
    c.hasMute = c.hasVolume = c.hasDeemphasis = true;
    return c;
}

// Lines apply in order, so a later one overrides an earlier one, except that stations add up.
// After false the config may be partly changed and should not be used.
bool readConfig(const std::string &path, FakeConfig *config, std::string *error) {
    std::ifstream file(path);
    if (!file) {
        *error = path + ": cannot read";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        std::istringstream in(line);
        std::string key;
        // Blank lines end here too, as no key can be read from them; key[0] is therefore only
        // reached with a non-empty key.
        if (!(in >> key) || key[0] == '#') continue;
        bool ok = true;
        if (key == "caps") {
            ok = flags(in, kCaps, &config->caps);
        } else if (key == "tuner_caps") {
            ok = flags(in, kTunerCaps, &config->tunerCaps);
        } else if (key == "range") {
            ok = static_cast<bool>(in >> config->lowKHz >> config->highKHz);
        } else if (key == "open_error") {
            ok = named(in, kErrors, &config->openError);
        } else if (key == "range_units") {
            // Stored unconverted, since the size of a unit depends on tuner_caps, which may follow
            // later in the file. In units of 62.5 kHz, 1216 is 76000 kHz.
            ok = static_cast<bool>(in >> config->rangeLowUnits >> config->rangeHighUnits);
            config->rangeInUnits = ok;
        } else if (key == "ioctl_error") {
            ok = named(in, kIoctls, &config->failingIoctl) &&
                 named(in, kErrors, &config->ioctlErrno);
        } else if (key == "seek_hangs") {
            ok = static_cast<bool>(in >> config->seekHangs);
        } else if (key == "stray_signal") {
            ok = named(in, kSignals, &config->straySignal) &&
                 static_cast<bool>(in >> config->straySeeks);
        } else if (key == "rds_fault") {
            ok = named(in, kRdsFaults, &config->rdsFault) &&
                 static_cast<bool>(in >> config->rdsFaultAfter >> config->rdsFaultReads);
        } else if (key == "read_max") {
            ok = static_cast<bool>(in >> config->readMax);
        } else if (key == "controls") {
            // The line names the full set: "controls mute" takes volume and deemphasis away, and
            // "controls" alone leaves none.
            config->hasMute = config->hasVolume = config->hasDeemphasis = false;
            std::string name;
            while (ok && in >> name) {
                if (name == "mute") {
                    config->hasMute = true;
                } else if (name == "volume") {
                    config->hasVolume = true;
                } else if (name == "deemphasis") {
                    config->hasDeemphasis = true;
                } else {
                    ok = false;
                }
            }
        } else if (key == "volume_range") {
            ok = static_cast<bool>(in >> config->volumeMin >> config->volumeMax);
        } else if (key == "noise") {
            ok = static_cast<bool>(in >> config->noise);
        } else if (key == "seek_threshold") {
            ok = static_cast<bool>(in >> config->seekThreshold);
        } else if (key == "seek_step_ms") {
            ok = static_cast<bool>(in >> config->seekStepMs);
        } else if (key == "seek_interruptible") {
            ok = static_cast<bool>(in >> config->seekInterruptible);
        } else if (key == "rds_speed") {
            ok = static_cast<bool>(in >> config->rdsSpeed) && config->rdsSpeed >= 0;
        } else if (key == "corrected_every") {
            ok = static_cast<bool>(in >> config->correctedEvery);
        } else if (key == "invalid_every") {
            ok = static_cast<bool>(in >> config->invalidEvery);
        } else if (key == "station") {
            FakeStation s;
            std::string mode, log;
            ok = static_cast<bool>(in >> s.kHz >> s.signal >> mode >> log);
            // Any other word is accepted and means not stereo.
            s.stereo = mode == "stereo";
            // A "-" stands for no log and leaves the station without groups.
            if (ok && log != "-") {
                auto parsed = rdslog::readGroupLog(log, error);
                // Returns directly so that the general message below does not replace the one from
                // readGroupLog, which was given error.
                if (!parsed) return false;
                s.groups = std::move(parsed->groups);
            }
            if (ok) config->stations.push_back(std::move(s));
        } else {
            ok = false;
        }
        // The number counts skipped lines too, so it matches the line in an editor.
        if (!ok) {
            *error = path + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

}  // namespace fakeradio
