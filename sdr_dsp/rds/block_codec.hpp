// The (26,16) shortened cyclic block code of RDS: a 16-bit information word followed by a
// 10-bit checkword to which one of five offset words is added (A, B, C, C', D), so that the
// receiver finds the block boundaries and each block's place in the group from the syndrome.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace sdr {

enum class Offset : uint8_t { A, B, C, CPrime, D };

// The longest burst of bit errors whose syndrome is unique within a block: every burst of up
// to 5 bits can be corrected (and no shorter burst shares its syndrome).
inline constexpr int kMaxCorrectableBurst = 5;
// The most channel symbols the soft-decision correction may consider.
inline constexpr int kMaxSoftSymbols = 10;

// A block of 26 bits is held in the low bits of a uint32_t: information bit 15 in bit 25 (the
// first on air), the checkword's last bit in bit 0.
struct DecodedBlock {
    enum class Result : uint8_t { Clean, Corrected, Uncorrectable };
    uint16_t data = 0;  // corrected when Corrected; as received when Uncorrectable
    Result result = Result::Uncorrectable;
    uint8_t bitsFlipped = 0;  // how many bits a correction changed
    float cost = 0;           // soft correction: the summed reliability of the flipped symbols
};

// Settings of the soft-decision correction: of the `symbols` least reliable channel symbols of
// a block, every choice of at most `maxFlips` is tried; the cheapest one whose block passes
// the syndrome wins. symbols 0 turns it off.
struct SoftCorrection {
    int symbols = 0;   // 0..kMaxSoftSymbols
    int maxFlips = 0;  // 1..symbols
};

class BlockCodec {
  public:
    // Corrects bursts of up to maxBurst bits (0 = detection only, kMaxCorrectableBurst =
    // every burst the code can correct). Throws std::invalid_argument outside 0..5, or for a
    // soft setting outside its ranges.
    explicit BlockCodec(int maxBurst = 0, SoftCorrection soft = {});

    int maxBurst() const { return maxBurst_; }
    SoftCorrection soft() const { return soft_; }

    static uint16_t offsetWord(Offset offset);
    // The checkword of data with the offset added: the block's low 10 bits.
    static uint16_t checkword(uint16_t data, Offset offset);
    // The whole 26-bit block.
    static uint32_t encode(uint16_t data, Offset offset);
    // The syndrome of a 26-bit block: equal to offsetWord(x) exactly when the block is a
    // valid one with offset x.
    static uint16_t syndrome(uint32_t block);
    // The offset whose word the syndrome is, if any.
    static std::optional<Offset> offsetOf(uint16_t syndrome);

    // Hard decision: checks the block against the expected offset and corrects a burst of up
    // to maxBurst() bits. Bursts longer than that but of at most kMaxCorrectableBurst bits are
    // always reported Uncorrectable, never miscorrected.
    DecodedBlock decode(uint32_t block, Offset expected) const;

    // Soft decision over differentially coded channel symbols: symbols[0] is the last symbol
    // before the block, symbols[i + 1] the symbol that completes bit i (bit 0 the first on
    // air), each a matched-filter output whose sign is the symbol and whose magnitude its
    // reliability. A bit is 1 where two consecutive symbols differ. A clean block is taken as
    // it is; then the soft correction is tried, then the burst correction.
    DecodedBlock decodeSymbols(std::span<const float, 27> symbols, Offset expected) const;

    // The hard-decision block of such symbols.
    static uint32_t hardBits(std::span<const float, 27> symbols);

  private:
    DecodedBlock trySoft(std::span<const float, 27> symbols, uint32_t block, Offset expected) const;

    int maxBurst_;
    SoftCorrection soft_;
};

}  // namespace sdr
