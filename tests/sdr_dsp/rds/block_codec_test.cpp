// The RDS block code: offsets, syndromes, and which bursts each correction setting repairs,
// flags or (where the code cannot tell) miscorrects.
#include "block_codec.hpp"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "rds_test_signal.hpp"

namespace sdr {
namespace {

// Every burst of the given length within a block: first and last bit set, any bits between.
std::vector<uint32_t> bursts(int length) {
    std::vector<uint32_t> out;
    const uint32_t inner = length >= 2 ? 1u << (length - 2) : 1u;
    for (uint32_t mid = 0; mid < inner; ++mid) {
        const uint32_t shape = length == 1 ? 1u : (1u << (length - 1)) | (mid << 1) | 1u;
        for (int shift = 0; shift + length <= 26; ++shift) out.push_back(shape << shift);
    }
    return out;
}

// The data words of a real reception, so that the checks run over real blocks.
std::vector<uint16_t> realWords() {
    const auto groups =
        test::captureGroups(FM_CAPTURE_DIR, "AT_A540_Antenne-Kaernten_2021-07-26_19-08-06.spy", 8);
    std::vector<uint16_t> words = {0x0000, 0xFFFF};
    for (const auto &g : groups) words.insert(words.end(), g.begin(), g.end());
    return words;
}

TEST(BlockCodec, OffsetsAndSyndromesOfTheStandard) {
    struct Row {
        Offset offset;
        uint16_t word;
    };
    // The offset words of the standard; a valid block's syndrome is its offset word, and the
    // checkword of the all-zero word is the offset word itself.
    const Row rows[] = {{Offset::A, 0x0FC},
                        {Offset::B, 0x198},
                        {Offset::C, 0x168},
                        {Offset::CPrime, 0x350},
                        {Offset::D, 0x1B4}};
    for (const Row &r : rows) {
        EXPECT_EQ(BlockCodec::offsetWord(r.offset), r.word);
        EXPECT_EQ(BlockCodec::checkword(0, r.offset), r.word);
        for (uint16_t data : realWords()) {
            const uint32_t block = BlockCodec::encode(data, r.offset);
            EXPECT_EQ(block >> 10, data);
            EXPECT_EQ(BlockCodec::syndrome(block), r.word);
            ASSERT_TRUE(BlockCodec::offsetOf(BlockCodec::syndrome(block)).has_value());
            EXPECT_EQ(*BlockCodec::offsetOf(BlockCodec::syndrome(block)), r.offset);
            // The same block is not valid with any other offset.
            for (const Row &other : rows) {
                if (other.offset == r.offset) continue;
                EXPECT_EQ(BlockCodec(0).decode(block, other.offset).result,
                          DecodedBlock::Result::Uncorrectable);
            }
        }
    }
    EXPECT_FALSE(BlockCodec::offsetOf(0x000).has_value());
}

TEST(BlockCodec, EachSettingCorrectsItsBurstsAndFlagsLongerOnes) {
    const std::vector<uint16_t> words = realWords();
    for (int maxBurst = 0; maxBurst <= kMaxCorrectableBurst; ++maxBurst) {
        const BlockCodec codec(maxBurst);
        // Up to 10 bits (the checkword's length) every burst is seen; within the setting it is
        // repaired; above it and up to 5 bits no burst shares a syndrome with a shorter one,
        // so it is flagged, never miscorrected. Without correction all bursts up to 10 bits
        // are flagged.
        const int flaggedUpTo = maxBurst == 0 ? 10 : kMaxCorrectableBurst;
        for (int length = 1; length <= flaggedUpTo; ++length) {
            for (uint16_t data : {words[2], words[5], words[7]}) {
                const uint32_t block = BlockCodec::encode(data, Offset::B);
                for (uint32_t e : bursts(length)) {
                    const DecodedBlock d = codec.decode(block ^ e, Offset::B);
                    if (length <= maxBurst) {
                        ASSERT_EQ(d.result, DecodedBlock::Result::Corrected)
                            << "setting " << maxBurst << " burst " << length;
                        ASSERT_EQ(d.data, data);
                    } else {
                        ASSERT_EQ(d.result, DecodedBlock::Result::Uncorrectable)
                            << "setting " << maxBurst << " burst " << length;
                        ASSERT_EQ(d.data, static_cast<uint16_t>((block ^ e) >> 10));
                    }
                }
            }
        }
    }
}

TEST(BlockCodec, SixBitBurstsAreWhereCorrectionStartsToMiscorrect) {
    // The price of correction: some 6-bit bursts look like short ones. The more a setting
    // corrects, the more of them it takes for a short burst.
    const uint32_t block = BlockCodec::encode(0x232D, Offset::A);
    int previous = -1;
    for (int maxBurst = 1; maxBurst <= kMaxCorrectableBurst; ++maxBurst) {
        int wrong = 0;
        for (uint32_t e : bursts(6)) {
            const DecodedBlock d = BlockCodec(maxBurst).decode(block ^ e, Offset::A);
            if (d.result == DecodedBlock::Result::Corrected) {
                EXPECT_NE(d.data, 0x232D);
                ++wrong;
            }
        }
        EXPECT_GT(wrong, previous) << "setting " << maxBurst;
        previous = wrong;
    }
}

// Channel symbols of a block as the demodulator sees them: +-1 with a reliability.
std::array<float, 27> symbolsOf(uint32_t block, float first = 1.0f) {
    std::array<float, 27> s{};
    s[0] = first;
    for (int i = 0; i < 26; ++i) {
        const bool flip = (block >> (25 - i)) & 1u;
        s[i + 1] = (flip ? -1.0f : 1.0f) * (s[i] < 0 ? -1.0f : 1.0f);
    }
    return s;
}

TEST(BlockCodec, SoftCorrectionFlipsTheLeastReliableSymbols) {
    const BlockCodec soft(0, {6, 2});
    const BlockCodec hard(0);
    for (uint16_t data : realWords()) {
        const uint32_t block = BlockCodec::encode(data, Offset::D);
        // Two weak symbols received wrong, 9 apart: no burst, but the least reliable ones.
        std::array<float, 27> s = symbolsOf(block, -1.0f);
        s[4] *= -0.2f;
        s[13] *= -0.1f;
        s[20] *= 0.3f;  // weak but right
        const std::span<const float, 27> view(s);
        const DecodedBlock d = soft.decodeSymbols(view, Offset::D);
        ASSERT_EQ(d.result, DecodedBlock::Result::Corrected);
        EXPECT_EQ(d.data, data);
        EXPECT_EQ(d.bitsFlipped, 4);
        EXPECT_EQ(hard.decodeSymbols(view, Offset::D).result, DecodedBlock::Result::Uncorrectable);
        // Three wrong symbols are more than two flips: flagged.
        s[8] *= -0.05f;
        EXPECT_EQ(soft.decodeSymbols(view, Offset::D).result, DecodedBlock::Result::Uncorrectable);
        // A clean block stays as it is.
        const auto clean = symbolsOf(block);
        const DecodedBlock c = soft.decodeSymbols(std::span<const float, 27>(clean), Offset::D);
        EXPECT_EQ(c.result, DecodedBlock::Result::Clean);
        EXPECT_EQ(c.data, data);
    }
}

TEST(BlockCodec, SettingsOutOfRangeAreRefused) {
    EXPECT_THROW(BlockCodec(-1), std::invalid_argument);
    EXPECT_THROW(BlockCodec(6), std::invalid_argument);
    EXPECT_THROW(BlockCodec(0, {11, 2}), std::invalid_argument);
    EXPECT_THROW(BlockCodec(0, {4, 5}), std::invalid_argument);
    EXPECT_THROW(BlockCodec(0, {4, 0}), std::invalid_argument);
    EXPECT_NO_THROW(BlockCodec(5, {10, 10}));
}

}  // namespace
}  // namespace sdr
