#include "ptyn.hpp"

#include "bit_field.hpp"

namespace tavrin {
namespace {

// Stores one position; true when it changed the view.
bool store(Ptyn::View &view, int position, uint8_t byte) {
    const uint8_t bit = static_cast<uint8_t>(1u << position);
    const bool changed = (view.received & bit) == 0 || view.bytes[position] != byte;
    view.bytes[position] = byte;
    view.received = static_cast<uint8_t>(view.received | bit);
    return changed;
}

}  // namespace

bool Ptyn::segment(int abFlag, int segment, uint16_t blockC, uint16_t blockD, bool cClean,
                   bool dClean) {
    if (segment < 0 || segment > 1 || (!cClean && !dClean)) return false;
    bool changed = false;
    // A new flag means a new name: the old one's characters must not show through.
    if (!flagKnown_ || view_.abFlag != abFlag) {
        changed = view_.received != 0;
        view_ = View{};
        view_.abFlag = static_cast<uint8_t>(abFlag);
        flagKnown_ = true;
    }
    const int position = 4 * segment;
    if (cClean) {
        changed |= store(view_, position, static_cast<uint8_t>(highByte(blockC)));
        changed |= store(view_, position + 1, static_cast<uint8_t>(lowByte(blockC)));
    }
    if (dClean) {
        changed |= store(view_, position + 2, static_cast<uint8_t>(highByte(blockD)));
        changed |= store(view_, position + 3, static_cast<uint8_t>(lowByte(blockD)));
    }
    return changed;
}

}  // namespace tavrin
