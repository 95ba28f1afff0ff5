// Arbitrary RDS byte streams, cut into arbitrary chunks, keep the synchroniser's invariants:
// the held bytes stay within the buffer, no more groups come out than the held bytes allow,
// and error flags only ever name blocks.
#include <allocation.hpp>
#include <session.hpp>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static selvor::FmSettings settings;
    selvor::FmSession *session = new (std::nothrow) selvor::FmSession(nullptr, &settings);
    if (session == nullptr || !session->usable()) __builtin_trap();
    std::vector<RdsGroupRecord> out;
    {
        platform::ScopedLock lock(session->notifyLock);
        size_t at = 0;
        while (at < size) {
            // The first byte of each step sets the chunk length, so chunk boundaries vary.
            int count = 1 + data[at] % 64;
            ++at;
            if (at + static_cast<size_t>(count) > size) count = static_cast<int>(size - at);
            if (count <= 0) break;
            int room = (session->rdsHeld + count) / 12 + 1;
            out.assign(static_cast<size_t>(room), RdsGroupRecord{});
            int groups = session->feedRdsBytes(data + at, count, out.data());
            at += static_cast<size_t>(count);
            if (groups < 0 || groups >= room) __builtin_trap();
            if (session->rdsHeld < 0 || session->rdsHeld > session->rdsCapacity) __builtin_trap();
            for (int g = 0; g < groups; ++g)
                if ((out[static_cast<size_t>(g)].errorFlags & ~0x02020202u) != 0) __builtin_trap();
        }
    }
    delete session;
    return 0;
}
