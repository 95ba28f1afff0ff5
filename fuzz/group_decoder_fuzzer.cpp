// Any sequence of groups keeps the decoder's promises: the PS and the radiotext stay
// terminated within their buffers, the flags stay in range, and reading back never fails.
#include <group_decoder.hpp>
#include <rds_state.hpp>
#include <tavrin.h>

#include <cstddef>
#include <cstdint>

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    tavrin::clearState();
    RdsRegisterCallback(&readAll);
    for (size_t at = 0; at + 8 <= size; at += 8) {
        auto block = [&](size_t k) {
            return static_cast<uint16_t>((data[at + 2 * k] << 8) | data[at + 2 * k + 1]);
        };
        tavrin::decodeGroup(block(0), block(1), block(2), block(3));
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
