// What every notification record that selvor hands out must look like; a record that breaks
// it stops the fuzzer.
#pragma once

#include <selvor.h>

#include <cstdint>

namespace fuzz {

// Size 16 and error flags of the four defined bits only.
void checkGroup(const RdsGroupRecord &group);
// A known kind; a frequency record with a known reason; an RDS batch of at least one group,
// no more than maxGroups, each well formed; made no later than now.
void checkRecord(const FmNotification &record, uint32_t now, uint32_t maxGroups);

}  // namespace fuzz
