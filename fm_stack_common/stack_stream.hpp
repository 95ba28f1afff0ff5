// What every stack library of this project shares of the stack's contract (fms_api.h,
// fms_entries.h): the two stack bands, the raw RDS stream's three bytes per block, and the
// flags of the status word that FM_GetCurrentStatus reports, alike in both stacks.
#pragma once

#include <fms_api.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fmstack {

// Stack band 0 (87.5 to 108 MHz) and band 1 (76 to 91 MHz), in kHz.
struct BandLimits {
    uint32_t low;
    uint32_t high;
};
inline constexpr BandLimits kBand0{87500, 108000};
inline constexpr BandLimits kBand1{76000, 91000};
inline constexpr uint32_t kBandCount = 2;

// The limits of band 0 or 1; any other value counts as band 0, the wide band.
constexpr BandLimits stackBand(uint32_t band) {
    return band == 1 ? kBand1 : kBand0;
}

// The event that answers a request: its command, the outcome and the value it reports.
inline FmStackCommandStatusEvent commandStatusEvent(uint8_t command, uint8_t status,
                                                    uint32_t value) {
    FmStackCommandStatusEvent ev{};
    ev.type = FMS_EVENT_COMMAND_STATUS;
    ev.command = command;
    ev.status = status;
    ev.value = value;
    return ev;
}

// Flags of word 1 of FM_GetCurrentStatus.
inline constexpr uint32_t kStatusFlagPowered = 0x01;
inline constexpr uint32_t kStatusFlagRds = 0x02;     // RDS switched on
inline constexpr uint32_t kStatusFlagStereo = 0x04;  // stereo received
inline constexpr uint32_t kStatusFlagSeeking = 0x08;
inline constexpr uint32_t kStatusFlagRdsSync = 0x10;  // RDS flowing to the client

// The status byte that names each place of a group. The third block is named C in version-B
// groups too (C' is never sent): the stream format accepts only these four.
inline constexpr uint8_t kBlockStatus[FMS_RDS_BLOCKS_PER_GROUP] = {
    FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C, FMS_RDS_BLOCK_D};

// Appends one block at place 0 to 3 (A to D): data high, data low, the status byte, plus
// FMS_RDS_BLOCK_ERROR when the block arrived with errors that were not corrected.
inline void appendBlock(size_t place, uint16_t data, bool errored, std::vector<uint8_t> *out) {
    uint8_t status = kBlockStatus[place % FMS_RDS_BLOCKS_PER_GROUP];
    if (errored) status |= FMS_RDS_BLOCK_ERROR;
    const uint8_t block[FMS_RDS_BYTES_PER_BLOCK] = {static_cast<uint8_t>(data >> 8),
                                                    static_cast<uint8_t>(data & 0xFF), status};
    out->insert(out->end(), block, block + FMS_RDS_BYTES_PER_BLOCK);
}

}  // namespace fmstack
