// The shape of one RDS channel symbol: a biphase pair of impulses half a symbol apart, shaped
// by the standard's data spectrum cos(pi f Td / 4) for f < 2 / Td. Used by the modulator to
// shape symbols and by the demodulator as its matched filter.
#pragma once

namespace sdr {

inline constexpr double kRdsSymbolRateHz = 1187.5;
inline constexpr double kRdsCarrierHz = 57000.0;
inline constexpr double kPilotHz = 19000.0;
// The pulse is taken as zero beyond this many symbol periods from its centre (below 0.4 % of
// its peak there).
inline constexpr double kRdsPulseHalfSpan = 3.0;

// The biphase pulse at tau symbol periods from its centre: positive in the first half of the
// symbol, negative in the second, peak near 2.5.
double rdsPulse(double tau);

}  // namespace sdr
