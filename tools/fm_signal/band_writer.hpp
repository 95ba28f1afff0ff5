// The band of the command line made and written: every station's carrier summed, the channel's
// impairments and noise applied, the samples scaled to the format and written.
#pragma once

#include <string>

#include "signal_options.hpp"

namespace fmsignal {

// Writes options.output. False with *error (a group log that cannot be read, a file that
// cannot be written).
bool writeBand(const SignalOptions &options, std::string *error);

// Writes options.mpxWav: the one station's multiplex for options.seconds. False with *error.
bool writeMultiplex(const SignalOptions &options, std::string *error);

}  // namespace fmsignal
