// Builders of the RDS groups the simulated stations send (EN 50067 layouts, written through the
// shared group layout). Texts are given as they go on air: bytes of the RDS character table.
#pragma once

#include <cstdint>
#include <string>

namespace fmsim {

struct RdsGroup {
    uint16_t blocks[4] = {0, 0, 0, 0};  // A, B, C, D
};

// Block B fields common to every group.
struct GroupHeader {
    uint16_t pi = 0;
    bool tp = false;
    uint8_t pty = 0;
};

// Group 0A: segment 0..3 of the PS (two characters), TA, M/S and the DI bit of the segment.
RdsGroup group0A(const GroupHeader &h, bool ta, bool music, uint8_t di, unsigned segment,
                 const std::string &ps);

// Group 2A: segment 0..15 of a 64-character radiotext; abFlag toggles with each new text.
RdsGroup group2A(const GroupHeader &h, bool abFlag, unsigned segment, const std::string &text);

// Number of 2A segments needed for a text: its characters and a closing carriage return,
// four to a segment, at most 16.
unsigned radioTextSegments(const std::string &text);

// Group 4A: the UTC time in seconds since 1970 and the local offset in signed half hours.
RdsGroup group4A(const GroupHeader &h, int64_t utcSeconds, int32_t offsetHalfHours);

// Group 8A: a traffic message channel system group.
RdsGroup group8A(const GroupHeader &h, unsigned sequence);

// Group 14A: enhanced other networks, variant 0..3 carrying the other network's PS.
RdsGroup group14A(const GroupHeader &h, unsigned variant, uint16_t otherPi,
                  const std::string &otherPs);

// The modified Julian day of a day counted from 1970-01-01.
uint32_t modifiedJulianDay(int64_t unixDay);

}  // namespace fmsim
