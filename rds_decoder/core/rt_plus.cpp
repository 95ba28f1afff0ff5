/*
 * Turns RT+ groups into tags and cuts the tagged parts out of the radiotext. decode keeps the
 * announcement, the toggle and two tags; refreshItems then applies those tags to a text, and
 * storeItem holds one text per content type. The two calls share the A/B flags and text hashes,
 * which decide whether the tags belong to the text at hand. A toggle change in decode empties the
 * items, and later calls of refreshItems fill them again.
 */
#include "rt_plus.hpp"

#include <selvor.h>

#include "bit_field.hpp"

namespace tavrin::rds {
namespace {

// Codes are the top five bits of block B, type * 2 + version: 2B is 2 * 2 + 1 = 5.
constexpr uint32_t kGroup0A = 0;
constexpr uint32_t kGroup2A = 4;
constexpr uint32_t kGroup2B = 5;
constexpr uint32_t kGroup3A = 6;
constexpr size_t kRadioTextUnits = 64;

constexpr uint32_t kTagBlocks = RDS_BLOCK_B_ERRORED | RDS_BLOCK_C_ERRORED | RDS_BLOCK_D_ERRORED;

// RT+ needs the whole of blocks C and D: only an A-version data group can carry it.
constexpr bool usableGroup(uint32_t code) {
    return code % 2 == 0 && code != kGroup0A && code != kGroup2A && code != kGroup3A;
}

template <typename T>
bool store(T &field, T value) {
    // Callers join the results with |=, which doesn't short-circuit, so every field is stored even
    // after an earlier one changed.
    if (field == value) return false;
    field = value;
    return true;
}

// FNV-1a over the units: tells one radiotext from another without keeping a copy.
uint32_t textHash(const char16_t *text, size_t units) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < units; ++i) {
        hash = (hash ^ static_cast<uint32_t>(text[i])) * 16777619u;
    }
    return (hash ^ static_cast<uint32_t>(units)) * 16777619u;
}

bool sameTag(const RtPlusTag &a, const RtPlusTag &b) {
    return a.contentType == b.contentType && a.start == b.start && a.lengthMarker == b.lengthMarker;
}

}  // namespace

bool RtPlus::decode(uint16_t /*blockA*/, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                    uint32_t errorFlags) {
    if ((errorFlags & RDS_BLOCK_B_ERRORED) != 0) return false;
    const auto code = static_cast<uint32_t>(bitField(blockB, 11, 5));
    if (code == kGroup2A || code == kGroup2B) {
        // Only remembered here: the tags held keep their own flag until the next RT+ group copies
        // this one.
        textAbFlag_ = static_cast<int8_t>(bitAt(blockB, 4));
        return false;
    }
    if (code == kGroup3A) {
        // An announcement of another application leaves the RT+ state as it was.
        if ((errorFlags & RDS_BLOCK_D_ERRORED) != 0 || blockD != kAid) return false;
        const auto carrier = static_cast<uint8_t>(bitField(blockB, 0, 5));
        bool changed = store(groupCode_, carrier);
        // An unusable carrier is recorded too but clears announced_, so tag groups are ignored
        // until a usable one is announced.
        changed |= store(announced_, static_cast<uint8_t>(usableGroup(carrier) ? 1 : 0));
        if ((errorFlags & RDS_BLOCK_C_ERRORED) == 0) {
            changed |= store(cb_, static_cast<uint8_t>(bitAt(blockC, 12)));
            changed |= store(scb_, static_cast<uint8_t>(bitField(blockC, 8, 4)));
            changed |= store(template_, static_cast<uint8_t>(bitField(blockC, 0, 8)));
        }
        return changed;
    }
    if (announced_ == 0 || code != groupCode_ || (errorFlags & kTagBlocks) != 0) return false;

    const auto toggle = static_cast<uint8_t>(bitAt(blockB, 4));
    // The fields run across block borders. A first content type of 12 (001100) has 001 at the end
    // of block B and 100 at the top of block C: 1 << 3 | 4. The second type likewise takes its
    // highest bit from the last bit of block C.
    const RtPlusTag tags[2] = {
        {static_cast<uint8_t>(bitField(blockB, 0, 3) << 3 | bitField(blockC, 13, 3)),
         static_cast<uint8_t>(bitField(blockC, 7, 6)),
         static_cast<uint8_t>(bitField(blockC, 1, 6))},
        {static_cast<uint8_t>(bitField(blockC, 0, 1) << 5 | bitField(blockD, 11, 5)),
         static_cast<uint8_t>(bitField(blockD, 5, 6)),
         static_cast<uint8_t>(bitField(blockD, 0, 5))},
    };
    bool changed = hasTags_ == 0;
    // Compared before toggle_ and tags_ are overwritten below, since both old values are needed.
    if (hasTags_ != 0 && toggle != toggle_) {
        // A new programme item: what was collected describes the previous one. Its tags wait
        // for the new item's text, unless they are the old item's tags again: some stations
        // flip the toggle while the same text and tags stay on air, and that item is still on.
        const bool sameTags = sameTag(tags_[0], tags[0]) && sameTag(tags_[1], tags[1]);
        itemCount_ = 0;
        // With no text seen so far there is no old text to guard against, so hasText_ being 0 lets
        // the tags apply to the first one.
        awaitingText_ = sameTags ? 0 : hasText_;
        heldTextHash_ = textHash_;
        changed = true;
    }
    hasTags_ = 1;
    toggle_ = toggle;
    changed |= store(running_, static_cast<uint8_t>(bitAt(blockB, 3)));
    for (size_t i = 0; i < 2; ++i) {
        changed |= !sameTag(tags_[i], tags[i]);
        tags_[i] = tags[i];
    }
    changed |= store(tagsAbFlag_, textAbFlag_);
    return changed;
}

bool RtPlus::refreshItems(const char16_t *radioText, size_t units, int32_t textAbFlag) {
    if (radioText == nullptr) return false;
    size_t length = 0;
    const size_t limit = units < kRadioTextUnits ? units : kRadioTextUnits;
    while (length < limit && radioText[length] != u'\r' && radioText[length] != 0) ++length;
    // Noted before any early return, so that a later toggle change knows which text was current
    // even if no tags had arrived yet.
    hasText_ = 1;
    textHash_ = textHash(radioText, length);
    if (hasTags_ == 0) return false;
    // A flag of -1 on either side is unknown and matches.
    if (textAbFlag >= 0 && tagsAbFlag_ >= 0 && textAbFlag != tagsAbFlag_) return false;
    if (awaitingText_ != 0) {
        if (textHash_ == heldTextHash_) return false;  // still the previous item's text
        awaitingText_ = 0;
    }
    bool changed = false;
    for (const RtPlusTag &t : tags_) {
        if (t.contentType == kDummy) continue;
        size_t first = t.start;
        // The marker counts the units after the first: start 10 and marker 4 cover units 10 to 14,
        // end is 15, and a text of 14 units is too short.
        size_t end = first + t.lengthMarker + 1u;
        if (end > length) continue;  // points past the text: not this text's tag
        while (first < end && radioText[first] == u' ') ++first;
        while (end > first && radioText[end - 1] == u' ') --end;
        // An all-space tag leaves an item stored earlier for its type unchanged.
        if (first == end) continue;
        changed |= storeItem(t.contentType, radioText + first, end - first);
    }
    return changed;
}

// Takes 1 to 64 units from refreshItems, so the terminator fits in the 65 places of text. Returns
// false when the same text is already held, or when a new type finds all slots taken; types
// already present can still be updated then.
bool RtPlus::storeItem(uint8_t contentType, const char16_t *text, size_t units) {
    RtPlusItem *item = nullptr;
    for (size_t i = 0; i < itemCount_ && item == nullptr; ++i) {
        if (items_[i].contentType == contentType) item = &items_[i];
    }
    if (item == nullptr) {
        if (itemCount_ >= kItemCapacity) return false;
        item = &items_[itemCount_++];
        *item = RtPlusItem{};
        item->contentType = contentType;
    } else if (item->units == units) {
        bool same = true;
        for (size_t i = 0; i < units && same; ++i) same = item->text[i] == text[i];
        if (same) return false;
    }
    for (size_t i = 0; i < units; ++i) item->text[i] = text[i];
    item->text[units] = 0;
    item->units = static_cast<uint8_t>(units);
    return true;
}

// Also resets the text hashes and sets the A/B flags back to -1, so nothing of the old station's
// text holds back new tags.
void RtPlus::clear() {
    *this = RtPlus{};
}

// Searches only the first itemCount_ slots: a toggle change resets the count and leaves old
// contents in the array.
const RtPlusItem *RtPlus::find(uint8_t contentType) const {
    for (size_t i = 0; i < itemCount_; ++i) {
        if (items_[i].contentType == contentType) return &items_[i];
    }
    return nullptr;
}

// Returns an empty string instead of nullptr, so callers can read the result without a check.
const char16_t *RtPlus::title() const {
    const RtPlusItem *item = find(kTitle);
    return item == nullptr ? u"" : item->text;
}

const char16_t *RtPlus::artist() const {
    const RtPlusItem *item = find(kArtist);
    return item == nullptr ? u"" : item->text;
}

}  // namespace tavrin::rds
