// The handset view (tavrin.h): the decoder's confirmed values in the handset's form, its
// debug line per group and its callback codes. It keeps nothing of its own beyond the
// frequency, the seen group types and the date it converts from the decoder's clock.
#pragma once

#include <cstdint>

namespace tavrin {

class StationDecoder;

// "GroupType=%d%s\r\n" for a group with this block B; the caller asks whether a debugger
// listens.
void printGroupType(uint16_t blockB);

// Copies the decoder's values into the handset state and announces `events`
// (StationDecoder::Event bits since the last update): code 2 for a newly confirmed name,
// code 3 for a new complete radiotext, code 4 with the date of an accepted clock time. Each
// callback reads the state it is announced with. The pump thread only.
void updateHandsetView(const StationDecoder &decoder, uint32_t events);

// A new frequency: stores it and clears the seen group types until the new station starts.
void handsetFrequencyChange(uint32_t frequency);

}  // namespace tavrin
