// Any sequence of groups, clean or errored, across retunes, keeps the decoder's promises: the PS
// and the radiotext stay terminated within their buffers, the flags stay in range, and reading back
// never fails.
#include <selvor.h>
#include <tavrin.h>

#include <cstddef>
#include <cstdint>
#include <group_decoder.hpp>
#include <rds_state.hpp>
#include <station_events.hpp>

namespace {
void readAll(int32_t) {
    char16_t ps[RDS_PS_UNITS + 1], text[RDS_TEXT_UNITS + 1];
    ps[RDS_PS_UNITS] = 0x7E7E;
    text[RDS_TEXT_UNITS] = 0x7E7E;
    RdsGetPSname(ps);
    RdsGetTxt(text);
    if (ps[RDS_PS_UNITS] != 0x7E7E || text[RDS_TEXT_UNITS] != 0x7E7E) __builtin_trap();
}
}  // namespace

// Nine bytes per group: blocks A to D, then one byte whose bits 0 to 3 mark blocks A to D as
// errored and whose bit 7 retunes before the group.
constexpr size_t kGroupBytes = 9;
constexpr uint32_t kErrored[4] = {RDS_BLOCK_A_ERRORED, RDS_BLOCK_B_ERRORED, RDS_BLOCK_C_ERRORED,
                                  RDS_BLOCK_D_ERRORED};
constexpr uint8_t kRetune = 0x80;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    tavrin::clearState();
    RdsRegisterCallback(&readAll);
    for (size_t at = 0; at + kGroupBytes <= size; at += kGroupBytes) {
        auto block = [&](size_t k) {
            return static_cast<uint16_t>((data[at + 2 * k] << 8) | data[at + 2 * k + 1]);
        };
        const uint8_t extra = data[at + 8];
        uint32_t errorFlags = 0;
        for (size_t k = 0; k < 4; ++k)
            if ((extra >> k) & 1u) errorFlags |= kErrored[k];
        if ((extra & kRetune) != 0) tavrin::onFrequencyChange(87500, FM_REASON_TUNED);
        tavrin::decodeGroup(block(0), block(1), block(2), block(3), errorFlags);
    }
    readAll(0);
    int32_t v[9];
    RdsGetPI(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    if (v[0] < 0 || v[0] > 15 || v[1] < 0 || v[1] > 15 || v[3] < 0 || v[3] > 3 || v[4] < 0 ||
        v[4] > 31 || v[5] < 0 || v[5] > 1)
        __builtin_trap();
    RdsGetDate(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    if (v[1] < 0 || v[1] > 23 || v[2] < 0 || v[2] > 59) __builtin_trap();
    return 0;
}
