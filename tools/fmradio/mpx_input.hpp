// A recording of the FM multiplex (MPX) as decode's input: the software radio's RDS receiver
// turns it into groups, handed on as a group log, so that decode plays it as it plays a
// captured log. Built in where liquid-dsp and libsndfile are (FMRADIO_MPX); elsewhere reading
// one says so.
#pragma once

#include <group_log.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace fmradio {

class MpxRecording;

// The rates of a multiplex recording decode takes: the RDS band (57 kHz +- 2.4 kHz) must lie
// below half the rate with room for the filters; above 1 MHz the samples are decimated first.
inline constexpr double kLowestMpxRateHz = 128000.0;
inline constexpr double kHighestMpxRateHz = 10e6;

// Whether this fmradio decodes multiplex recordings.
bool mpxDecodingBuiltIn();

// Whether a file's first bytes are a WAV header (RIFF, RF64 or BW64 with WAVE).
bool isWavHeader(std::string_view head);

// Demodulates the recording file ("-": standard input) to its RDS groups, read in chunks so
// that memory grows with the groups only. rawRateHz given: raw signed 16-bit little-endian
// samples at that rate, scaled as rtl_fm -M fm writes them (16384 is a deviation of half the
// rate); otherwise a WAV file (first channel, full scale 75 kHz deviation) at its header's
// rate. Each group demodulated is one line of the log in order, a block the receiver flagged
// as an error missing, and its time the position in the recording where the group was
// complete, in seconds with three decimals ("12.345"). An interrupt (Ctrl-C) ends the reading
// early, also while a pipe waits for its writer: nullopt with *error empty. On failure nullopt with
// *error naming the file: it cannot be read, is no WAV file, its rate is outside kLowestMpxRateHz
// to kHighestMpxRateHz, it holds no RDS group, it holds more groups than decode plays, or MPX
// decoding is not built in.
std::optional<rdslog::GroupLog> readMpxRecording(const std::string &file,
                                                 std::optional<double> rawRateHz,
                                                 std::string *error);

// The demodulation of readMpxRecording, for any multiplex read a chunk at a time (a WAV or raw
// recording, or the multiplex an FM receiver makes of I/Q): reads recording to its end and
// returns its groups as readMpxRecording does, their times the multiplex's samples read over
// its rate. what names the signal in the message of a recording without a group ("PATH: no RDS
// group in its 3.0 s of " + what); the other failures are readMpxRecording's. Built in where
// MPX decoding is.
std::optional<rdslog::GroupLog> demodulateGroups(MpxRecording &recording, const std::string &what,
                                                 std::string *error);

}  // namespace fmradio
