// The numbered properties of FMSetProp / FMGetProp, for the exports and the power sequence.
#pragma once

#include <cstdint>

namespace selvor {

class FmSession;

// The bodies of FMSetProp and FMGetProp once the handle rule has passed. value must be valid.
uint32_t setProperty(FmSession &session, uint32_t property, uint32_t value);
uint32_t getProperty(FmSession &session, uint32_t property, uint32_t *value);

// RDS reception on again, while the receiver is powered on.
void restartRds(FmSession &session);

}  // namespace selvor
