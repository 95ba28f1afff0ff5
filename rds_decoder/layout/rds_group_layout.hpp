// Where every field of an RDS group lies, named once: the decoder reads groups through these
// definitions, and the simulated stack and the test builders write groups through the same
// ones. Bits are numbered as the RDS standard numbers them, bit 0 the least significant of its
// block. Header-only and free of the rest of the decoder, so that an encoder can include it.
#pragma once

#include <array>
#include <cstdint>

namespace rds::layout {

// The four blocks of a group, A to D.
using Blocks = std::array<uint16_t, 4>;
enum Block : uint8_t { kA = 0, kB = 1, kC = 2, kD = 3 };

// `count` bits of block `block`, starting at bit `first`.
struct Field {
    Block block;
    uint8_t first;
    uint8_t count;

    constexpr uint16_t mask() const { return static_cast<uint16_t>(((1u << count) - 1u) << first); }
    constexpr uint32_t in(uint16_t word) const {
        return (static_cast<uint32_t>(word) >> first) & ((1u << count) - 1u);
    }
    constexpr uint32_t get(const Blocks &g) const { return in(g[block]); }
    // Writes value (its low `count` bits) into the field, leaving the other bits.
    constexpr void put(Blocks &g, uint32_t value) const {
        g[block] = static_cast<uint16_t>((g[block] & ~mask()) | ((value << first) & mask()));
    }
};

// --- every group ---
inline constexpr Field kPi{kA, 0, 16};
inline constexpr Field kPiCountry{kA, 12, 4};
inline constexpr Field kPiArea{kA, 8, 4};
inline constexpr Field kPiReference{kA, 0, 8};
inline constexpr Field kGroupCode{kB, 11, 5};  // type * 2 + version
inline constexpr Field kGroupType{kB, 12, 4};
inline constexpr Field kVersionB{kB, 11, 1};  // 0: version A, 1: version B
inline constexpr Field kTp{kB, 10, 1};
inline constexpr Field kPty{kB, 5, 5};
// Version B groups repeat the PI in block C.
inline constexpr Field kPiRepeated{kC, 0, 16};

// --- 0A, 0B (and 15B for TA, M/S, DI) ---
inline constexpr Field kTa{kB, 4, 1};
inline constexpr Field kMusicSpeech{kB, 3, 1};
inline constexpr Field kDi{kB, 2, 1};  // segment s carries DI bit d(3 - s)
inline constexpr Field kPsSegment{kB, 0, 2};
inline constexpr Field kAfFirst{kC, 8, 8};  // 0A only
inline constexpr Field kAfSecond{kC, 0, 8};
inline constexpr Field kPsFirst{kD, 8, 8};
inline constexpr Field kPsSecond{kD, 0, 8};

// --- 1A ---
inline constexpr Field kSlcVariant{kC, 12, 3};
inline constexpr Field kSlcEcc{kC, 0, 8};       // variant 0
inline constexpr Field kSlcLanguage{kC, 0, 8};  // variant 3 (the code's low 8 bits of 12)

// --- 2A, 2B ---
inline constexpr Field kTextAb{kB, 4, 1};
inline constexpr Field kTextSegment{kB, 0, 4};
// 2A: four characters in C and D; 2B: two in D.
inline constexpr Field kTextC1{kC, 8, 8};
inline constexpr Field kTextC2{kC, 0, 8};
inline constexpr Field kTextD1{kD, 8, 8};
inline constexpr Field kTextD2{kD, 0, 8};

// --- 3A ---
inline constexpr Field kOdaGroupCode{kB, 0, 5};
inline constexpr Field kOdaMessage{kC, 0, 16};
inline constexpr Field kOdaAid{kD, 0, 16};

// --- 4A: the MJD spans blocks B and C, the hour blocks C and D ---
inline constexpr Field kMjdHigh{kB, 0, 2};
inline constexpr Field kMjdLow{kC, 1, 15};
inline constexpr Field kHourHigh{kC, 0, 1};
inline constexpr Field kHourLow{kD, 12, 4};
inline constexpr Field kMinute{kD, 6, 6};
inline constexpr Field kOffsetNegative{kD, 5, 1};
inline constexpr Field kOffsetHalfHours{kD, 0, 5};

// --- 10A ---
inline constexpr Field kPtynAb{kB, 4, 1};
inline constexpr Field kPtynSegment{kB, 0, 1};

// --- 14A, 14B ---
inline constexpr Field kEonTp{kB, 4, 1};
inline constexpr Field kEonVariant{kB, 0, 4};  // 14A
inline constexpr Field kEonTa{kB, 3, 1};       // 14B
inline constexpr Field kEonInformation{kC, 0, 16};
inline constexpr Field kEonPsFirst{kC, 8, 8};  // variants 0..3: two characters of the PS(ON)
inline constexpr Field kEonPsSecond{kC, 0, 8};
inline constexpr Field kEonPi{kD, 0, 16};

// --- groups an application fills (8A TMC, the other fixed uses, open data applications): the
// five bits of block B after the PTY and blocks C and D are the application's ---
inline constexpr Field kAppBits{kB, 0, 5};
inline constexpr Field kAppBlockC{kC, 0, 16};
inline constexpr Field kAppBlockD{kD, 0, 16};

// The clock time of a 4A group as broadcast, its fields joined across the blocks; not checked
// for plausibility.
struct ClockFields {
    int32_t mjd;              // Modified Julian Day, 17 bits
    int32_t hour;             // UTC, 5 bits
    int32_t minute;           // UTC, 6 bits
    int32_t offsetHalfHours;  // signed, -31..31
};
constexpr ClockFields clockFields(uint16_t blockB, uint16_t blockC, uint16_t blockD) {
    const auto magnitude = static_cast<int32_t>(kOffsetHalfHours.in(blockD));
    return {static_cast<int32_t>(kMjdHigh.in(blockB) << kMjdLow.count | kMjdLow.in(blockC)),
            static_cast<int32_t>(kHourHigh.in(blockC) << kHourLow.count | kHourLow.in(blockD)),
            static_cast<int32_t>(kMinute.in(blockD)),
            kOffsetNegative.in(blockD) != 0 ? -magnitude : magnitude};
}

// The group code of type number `type` (0..15), version A or B.
constexpr uint32_t groupCode(uint32_t type, bool versionB) {
    return type << 1 | (versionB ? 1u : 0u);
}

static_assert(kGroupCode.in(0xF800) == 31);
static_assert(kTextSegment.in(0x0A55) == 5);
static_assert(kTp.in(0x0400) == 1);

}  // namespace rds::layout
