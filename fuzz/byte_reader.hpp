// Reads a fuzzer's input front to back. Past the end every read gives zeros and no bytes, so a
// target never has to check for a short input before each field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

class ByteReader {
  public:
    ByteReader(const uint8_t *data, size_t size) : at_(data), end_(data + size) {}

    bool empty() const { return at_ == end_; }
    size_t remaining() const { return static_cast<size_t>(end_ - at_); }

    uint8_t byte() { return empty() ? 0 : *at_++; }
    // Little-endian, as the stack's records are.
    uint16_t word() {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }
    uint32_t dword() {
        const uint32_t low = word();
        return low | (static_cast<uint32_t>(word()) << 16);
    }
    // Up to `wanted` bytes, fewer at the end of the input; *count tells how many.
    const uint8_t *bytes(size_t wanted, size_t *count) {
        const size_t n = wanted < remaining() ? wanted : remaining();
        const uint8_t *start = at_;
        at_ += n;
        *count = n;
        return start;
    }

  private:
    const uint8_t *at_;
    const uint8_t *end_;
};

}  // namespace fuzz
