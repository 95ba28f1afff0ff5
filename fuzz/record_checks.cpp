/*
 * Stops the process with a trap when a notification record breaks the rules of its kind.
 * checkRecord tests the age and then the kind, and passes each group of an RDS batch to
 * checkGroup; a plain return means that the record passed.
 */
#include "record_checks.hpp"

namespace fuzz {
namespace {

constexpr uint32_t kDefinedErrorFlags =
    RDS_BLOCK_A_ERRORED | RDS_BLOCK_B_ERRORED | RDS_BLOCK_C_ERRORED | RDS_BLOCK_D_ERRORED;

bool knownReason(uint32_t reason) {
    return reason == FM_REASON_TUNED || reason == FM_REASON_SEEK_ENDED ||
           reason == FM_REASON_SEEK_BAND_LIMIT || reason == FM_REASON_SEEK_FAILED ||
           reason == FM_REASON_STACK_REPORT;
}

}  // namespace

void checkGroup(const RdsGroupRecord &group) {
    if (group.size != sizeof(RdsGroupRecord)) __builtin_trap();
    if ((group.errorFlags & ~kDefinedErrorFlags) != 0) __builtin_trap();
}

void checkRecord(const FmNotification &record, uint32_t now, uint32_t maxGroups) {
    // Unsigned difference: the tick counter may wrap between the record and now.
    if (static_cast<int32_t>(now - record.tickCount) < 0) __builtin_trap();
    switch (record.kind) {
        case FmNotifyFrequency:
            if (!knownReason(record.reason)) __builtin_trap();
            break;
        case FmNotifyRdsGroups:
            // Count and pointer are tested before the loop reads through them, as a wild count
            // would index far past the batch.
            if (record.groupCount == 0 || record.groupCount > maxGroups) __builtin_trap();
            if (record.groups == nullptr) __builtin_trap();
            for (uint32_t i = 0; i < record.groupCount; ++i) checkGroup(record.groups[i]);
            break;
        default:
            __builtin_trap();
    }
}

}  // namespace fuzz
