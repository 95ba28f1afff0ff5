// fmradio decode FILE|-: a group log or a multiplex recording decoded by tavrin, as fast as the
// simulated stack can replay it, with the events of listen.
//
// A recording of the FM multiplex (WAV, or raw samples with --mpx-rate) is demodulated first
// into the groups of a log (mpx_input.hpp), whose time stamps are the seconds into the
// recording; from there it plays as any log. So is one station of an I/Q recording of the band
// (iq_input.hpp), through the software radio's FM receiver to its multiplex.
//
// The log plays once, at the stack's highest speed, on a station of its own at the log's
// frequency (the simulated stack's "replay" station with "replay_loop" off): the events come
// from the same full view, through the same tracker, as listen's on a station that replays
// the log. Their times are the log's own: each event at the group that brought it (at the
// RDS rate from the log's start, or with --timestamp the log's time stamp of that group).
#pragma once

#include <cstdint>
#include <group_log.hpp>
#include <optional>
#include <string>
#include <vector>

#include "options.hpp"

namespace fmradio {

// Where the log is played: its first group's frequency, else its header's, when it is one
// the stack can tune (87.5 to 108.0 MHz, 100 kHz raster); else 100.0 MHz.
uint32_t replayFrequency(const rdslog::GroupLog &log);

// The log's groups as the decoder counts them: the stack replays only the complete ones, and
// the decoder's group count after the n-th (from 1) names a line of the log.
class LogPosition {
  public:
    explicit LogPosition(const rdslog::GroupLog &log);
    size_t completeGroups() const { return completeAt_.size(); }
    // The log line (index into log.groups) of the groupsDecoded-th complete group; a count
    // that starts again (another PI took over) continues from where the last one stood.
    size_t lineOf(uint32_t groupsDecoded);
    // Seconds from the log's start to the end of that line's group, at the RDS rate.
    static double secondsOf(size_t line);

  private:
    std::vector<size_t> completeAt_;
    uint32_t last_ = 0;
    size_t base_ = 0;
};

// Reads the log named by options.decodeFile ("-": standard input); nullopt with *error.
std::optional<rdslog::GroupLog> readDecodeInput(const std::string &file, std::string *error);

// What decode reads, as a group log: an I/Q recording (isIqInput: readIqRecording), with
// options.mpxRateHz raw multiplex samples; otherwise
// a file that starts with a WAV header is a multiplex recording (readMpxRecording), and any
// other is a group log (readDecodeInput), unless its first bytes are not text: then nullopt
// with "PATH: is neither a WAV recording of the FM multiplex nor a group log (...)".
std::optional<rdslog::GroupLog> readDecodeSource(const Options &options, std::string *error);

int runDecode(const Options &options);

}  // namespace fmradio
