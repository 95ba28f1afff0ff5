// The fake radio device's settings: a small text file, one setting a line, read each time
// the device is opened so that a test can change it between sessions.
//
//   caps radio tuner rds readwrite hwseek        VIDIOC_QUERYCAP capabilities
//   tuner_caps low stereo rds block_io bounded prog_lim 1hz    tuner 0's capability flags
//   range 76000 108000                           the tuner's range in kHz
//   open_error EACCES                            open() fails so (EACCES, ENOENT, ENODEV)
//   controls mute volume deemphasis              the controls it has
//   volume_range 0 15                            the volume control's range
//   noise 1000                                   signal between stations, 0 to 65535
//   seek_threshold 10000                         the hardware seek stops at this signal
//   seek_step_ms 1                               time per 100 kHz step of a seek
//   seek_interruptible 1                         a signal ends a seek with EINTR (0: ignored)
//   rds_speed 20                                 RDS this many times the real rate (0: only
//                                                the blocks a test sends, sendRds())
//   corrected_every 7                            every 7th block is flagged as corrected
//   invalid_every 11                             every 11th block comes as an invalid block
//                                                (the chip lost the block's place)
//   station 95000 39321 stereo FILE              a station: kHz, signal, stereo|mono, a
//                                                captured group log or "-" for no RDS
//   read_max 1                                   records handed out by one read at most
//
// A device that misbehaves (lifted by liftFaults() of fake_radio.hpp):
//   range_units 1216 4294967295                  VIDIOC_G_TUNER reports this range in its
//                                                own unit instead of `range`'s
//   ioctl_error G_FREQUENCY EINTR                that ioctl fails so, every time
//   seek_hangs 1                                 a hardware seek never returns, whatever
//                                                signal comes
//   stray_signal SIGUSR1 1                       a signal of the process's lands on the
//                                                thread of the first 1 hardware seeks
//   rds_fault eio 5 0                            after 5 reads the RDS side fails, for the
//                                                next 0 (all) reads: eio, eof (read gives 0),
//                                                enodev, pollerr, pollhup; the device polls
//                                                readable meanwhile
#pragma once

#include <cstdint>
#include <group_log.hpp>
#include <string>
#include <vector>

namespace fakeradio {

struct FakeStation {
    uint32_t kHz = 0;
    int32_t signal = 0;
    bool stereo = false;
    std::vector<rdslog::LoggedGroup> groups;  // empty: no RDS
};

enum class RdsFault { None, Eio, Eof, Enodev, PollErr, PollHup };

struct FakeConfig {
    uint32_t caps = 0;
    uint32_t tunerCaps = 0;
    uint32_t lowKHz = 76000;
    uint32_t highKHz = 108000;
    int openError = 0;
    bool hasMute = false;
    bool hasVolume = false;
    bool hasDeemphasis = false;
    int32_t volumeMin = 0;
    int32_t volumeMax = 15;
    int32_t noise = 1000;
    int32_t seekThreshold = 10000;
    uint32_t seekStepMs = 1;
    bool seekInterruptible = true;
    double rdsSpeed = 1.0;
    uint32_t correctedEvery = 0;
    uint32_t invalidEvery = 0;
    std::vector<FakeStation> stations;
    size_t readMax = 0;  // 0: as many as asked for
    bool rangeInUnits = false;
    uint32_t rangeLowUnits = 0;
    uint32_t rangeHighUnits = 0;
    unsigned long failingIoctl = 0;  // a VIDIOC_ request, 0: none
    int ioctlErrno = 0;
    bool seekHangs = false;
    int straySignal = 0;
    uint32_t straySeeks = 0;
    RdsFault rdsFault = RdsFault::None;
    uint64_t rdsFaultAfter = 0;  // good reads first
    uint64_t rdsFaultReads = 0;  // 0: for ever
};

// The default device: every capability the stack uses, stations none.
FakeConfig defaultConfig();

// Reads the file over the defaults; false with *error on a line it does not know.
bool readConfig(const std::string &path, FakeConfig *config, std::string *error);

}  // namespace fakeradio
