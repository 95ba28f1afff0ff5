// An I/Q recording of the band as decode's input: the software radio's FM receiver picks one
// station out of it, and its multiplex goes the way of a multiplex recording (mpx_input.hpp)
// to a group log. Built in where the software radio and MPX decoding are (FMRADIO_IQ);
// elsewhere reading one says so.
#pragma once

#include <cstdint>
#include <group_log.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "options.hpp"

namespace fmradio {

// The I/Q rates decode takes: the FM receiver's lowest, up to what a raw file's rate may be
// given as (a SigMF recording's own rate may be higher).
inline constexpr uint32_t kLowestIqRateHz = 250000;
inline constexpr uint32_t kHighestIqRateHz = 10000000;

// Whether this fmradio decodes I/Q recordings.
bool iqDecodingBuiltIn();

// Whether a name is that of SigMF metadata (it ends in .sigmf-meta).
bool isSigmfName(std::string_view file);

// Whether decode reads options.decodeFile as an I/Q recording: SigMF metadata, or a raw file
// with --iq-rate.
bool isIqInput(const Options &options);

// Demodulates the station of the I/Q recording options.decodeFile to its RDS groups, read in
// chunks so that memory grows with the groups only: SigMF metadata (cu8, ci16_le or cf32_le,
// its samples in the .sigmf-data beside it), or raw rtl_sdr cu8 at options.iqRateHz around
// options.iqCentreHz. The station is options.iqStationKHz; without it the recording's centre,
// when the recording covers one channel only. The log's groups and times are those of
// readMpxRecording (seconds into the recording), and its header frequency is the station's.
// An interrupt ends the reading early: nullopt with *error empty. On failure nullopt with
// *error naming the file: the metadata or the data cannot be read, the rate is below
// kLowestIqRateHz, no --freq for a recording of more than one channel ("PATH: covers 96.9 to
// 99.1 MHz: give the station with --freq MHZ"), a station outside the recording ("PATH:
// 95.0 MHz is outside the 96.9 to 99.1 MHz it covers"), no RDS group, or I/Q decoding is not
// built in.
std::optional<rdslog::GroupLog> readIqRecording(const Options &options, std::string *error);

}  // namespace fmradio
