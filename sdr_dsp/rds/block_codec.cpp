/*
 * Encodes, checks and corrects 26-bit blocks by polynomial division. The remainder is linear over
 * XOR, so a received block's syndrome XORed with the expected offset word is the remainder of the
 * bit errors alone, and both corrections look for an error pattern with that remainder. Hard
 * decoding finds it in a table of short bursts; soft decoding combines flips of the least reliable
 * symbols and falls back to the hard result. The tables are built on first use and constant
 * afterwards.
 */
#include "block_codec.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace sdr {
namespace {

// g(x) = x^10 + x^8 + x^7 + x^5 + x^4 + x^3 + 1
constexpr uint32_t kGenerator = 0x5B9;
// Indexed by the numeric value of Offset, and offsetOf() casts the index back, so the order must
// be that of the enumerators.
constexpr std::array<uint16_t, 5> kOffsetWords = {0x0FC, 0x198, 0x168, 0x350, 0x1B4};

// Long division without carries: each set bit from 25 down to 10 is cancelled by a shifted
// generator, which leaves 10 bits. For 0x400 only bit 10 is set, giving 0x400 ^ 0x5B9 = 0x1B9.
constexpr uint16_t remainder(uint32_t word) {
    for (int bit = 25; bit >= 10; --bit) {
        if ((word >> bit) & 1u) word ^= kGenerator << (bit - 10);
    }
    return static_cast<uint16_t>(word & 0x3FF);
}

struct Burst {
    uint32_t pattern = 0;
    uint8_t length = 0;  // 0: no burst of at most kMaxCorrectableBurst bits has this syndrome
};

// Syndrome -> the one burst of at most 5 bits that produces it.
const std::array<Burst, 1024> &burstTable() {
    static const std::array<Burst, 1024> table = [] {
        std::array<Burst, 1024> t{};
        for (int length = 1; length <= kMaxCorrectableBurst; ++length) {
            // A burst of length L has its first and last bit set; the 2^(L-2) inner patterns
            // fill the rest.
            const uint32_t inner = length >= 2 ? 1u << (length - 2) : 1u;
            for (uint32_t mid = 0; mid < inner; ++mid) {
                // Length 4 yields the shapes 1001, 1011, 1101 and 1111.
                const uint32_t shape = length == 1 ? 1u : (1u << (length - 1)) | (mid << 1) | 1u;
                for (int shift = 0; shift + length <= 26; ++shift) {
                    const uint32_t pattern = shape << shift;
                    Burst &slot = t[remainder(pattern)];
                    if (slot.length == 0) slot = {pattern, static_cast<uint8_t>(length)};
                }
            }
        }
        return t;
    }();
    return table;
}

// The syndrome of flipping channel symbol j of a block (symbols as in decodeSymbols): the bits
// on either side of it change.
const std::array<uint32_t, 27> &symbolFlipPatterns() {
    static const std::array<uint32_t, 27> patterns = [] {
        std::array<uint32_t, 27> p{};
        for (int j = 0; j < 27; ++j) {
            uint32_t e = 0;
            // Bit i sits at position 25 - i. Symbol 5 borders bits 4 and 5, positions 21 and 20;
            // symbols 0 and 26 border one bit each.
            if (j >= 1) e |= 1u << (26 - j);   // bit j-1
            if (j <= 25) e |= 1u << (25 - j);  // bit j
            p[j] = e;
        }
        return p;
    }();
    return patterns;
}

int popcount(uint32_t v) {
    int n = 0;
    for (; v != 0; v &= v - 1) ++n;
    return n;
}

}  // namespace

BlockCodec::BlockCodec(int maxBurst, SoftCorrection soft) : maxBurst_(maxBurst), soft_(soft) {
    if (maxBurst < 0 || maxBurst > kMaxCorrectableBurst) {
        throw std::invalid_argument("burst correction is 0 to 5 bits");
    }
    if (soft.symbols < 0 || soft.symbols > kMaxSoftSymbols ||
        (soft.symbols > 0 && (soft.maxFlips < 1 || soft.maxFlips > soft.symbols))) {
        throw std::invalid_argument("soft correction out of range");
    }
}

uint16_t BlockCodec::offsetWord(Offset offset) {
    return kOffsetWords[static_cast<int>(offset)];
}

uint16_t BlockCodec::checkword(uint16_t data, Offset offset) {
    // For data 1 and offset A this is 0x1B9 ^ 0x0FC = 0x145.
    return static_cast<uint16_t>(remainder(static_cast<uint32_t>(data) << 10) ^ offsetWord(offset));
}

uint32_t BlockCodec::encode(uint16_t data, Offset offset) {
    return (static_cast<uint32_t>(data) << 10) | checkword(data, offset);
}

uint16_t BlockCodec::syndrome(uint32_t block) {
    return remainder(block & 0x3FFFFFF);
}

std::optional<Offset> BlockCodec::offsetOf(uint16_t syndrome) {
    for (size_t i = 0; i < kOffsetWords.size(); ++i) {
        if (kOffsetWords[i] == syndrome) return static_cast<Offset>(i);
    }
    return std::nullopt;
}

DecodedBlock BlockCodec::decode(uint32_t block, Offset expected) const {
    block &= 0x3FFFFFF;
    DecodedBlock out;
    out.data = static_cast<uint16_t>(block >> 10);
    const uint16_t s = syndrome(block) ^ offsetWord(expected);
    if (s == 0) {
        out.result = DecodedBlock::Result::Clean;
        return out;
    }
    const Burst &burst = burstTable()[s];
    // The table covers bursts up to 5 bits whatever the setting; the length test applies this
    // codec's own limit.
    if (burst.length != 0 && burst.length <= maxBurst_) {
        out.data = static_cast<uint16_t>((block ^ burst.pattern) >> 10);
        out.result = DecodedBlock::Result::Corrected;
        out.bitsFlipped = static_cast<uint8_t>(popcount(burst.pattern));
    }
    return out;
}

uint32_t BlockCodec::hardBits(std::span<const float, 27> symbols) {
    uint32_t block = 0;
    for (int i = 0; i < 26; ++i) {
        // A zero symbol counts as positive.
        block = (block << 1) | (((symbols[i] < 0) != (symbols[i + 1] < 0)) ? 1u : 0u);
    }
    return block;
}

DecodedBlock BlockCodec::trySoft(std::span<const float, 27> symbols, uint32_t block,
                                 Offset expected) const {
    // The least reliable symbols, cheapest first.
    std::array<int, 27> order{};
    for (int j = 0; j < 27; ++j) order[j] = j;
    const int n = soft_.symbols;
    std::partial_sort(order.begin(), order.begin() + n, order.end(),
                      [&](int a, int b) { return std::fabs(symbols[a]) < std::fabs(symbols[b]); });
    const auto &flips = symbolFlipPatterns();
    std::array<uint16_t, 27> flipSyndromes{};
    for (int i = 0; i < n; ++i) flipSyndromes[order[i]] = remainder(flips[order[i]]);
    const uint16_t target = syndrome(block) ^ offsetWord(expected);
    DecodedBlock best;
    best.data = static_cast<uint16_t>(block >> 10);
    float bestCost = INFINITY;
    uint32_t bestPattern = 0;
    // Each mask is a subset of the n least reliable symbols. With n = 8 and maxFlips = 3, 8 + 28 +
    // 56 = 92 of the 255 masks are tried.
    for (uint32_t mask = 1; mask < (1u << n); ++mask) {
        if (popcount(mask) > soft_.maxFlips) continue;
        uint32_t pattern = 0;
        uint16_t s = 0;
        float cost = 0;
        for (int i = 0; i < n; ++i) {
            if (mask & (1u << i)) {
                // XOR cancels the bit between two flipped neighbours: symbols 5 and 6 together
                // change bits 4 and 6 but not bit 5.
                pattern ^= flips[order[i]];
                s ^= flipSyndromes[order[i]];
                cost += std::fabs(symbols[order[i]]);
            }
        }
        if (s == target && cost < bestCost) {
            bestCost = cost;
            bestPattern = pattern;
        }
    }
    // Only flipping all 27 symbols would cancel to an empty pattern, and at most 10 are flipped,
    // so zero means that no choice matched.
    if (bestPattern != 0) {
        best.data = static_cast<uint16_t>((block ^ bestPattern) >> 10);
        best.result = DecodedBlock::Result::Corrected;
        best.bitsFlipped = static_cast<uint8_t>(popcount(bestPattern));
        best.cost = bestCost;
    }
    return best;
}

DecodedBlock BlockCodec::decodeSymbols(std::span<const float, 27> symbols, Offset expected) const {
    const uint32_t block = hardBits(symbols);
    DecodedBlock out = decode(block, expected);
    if (out.result == DecodedBlock::Result::Clean || soft_.symbols == 0) return out;
    const DecodedBlock soft = trySoft(symbols, block, expected);
    return soft.result == DecodedBlock::Result::Corrected ? soft : out;
}

}  // namespace sdr
