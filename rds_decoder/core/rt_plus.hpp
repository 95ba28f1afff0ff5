// RadioText Plus (ODA AID 0x4BD7): tags that mark parts of the radiotext as title, artist and
// other content types, and the items built from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tavrin::rds {

// One tag: the radiotext units start .. start + lengthMarker are of this content type.
struct RtPlusTag {
    uint8_t contentType;   // 0..63; 0 (DUMMY_CLASS) is an empty slot
    uint8_t start;         // 0..63
    uint8_t lengthMarker;  // units after the first: 0..63 (tag 1), 0..31 (tag 2)
};

// The last text of one content type seen during the current item.
struct RtPlusItem {
    static constexpr size_t kTextUnits = 64;  // a whole radiotext
    uint8_t contentType;
    uint8_t units;                  // length of text, without the terminator
    char16_t text[kTextUnits + 1];  // zero-terminated
};

// Follows the RT+ announcement (3A with AID 0x4BD7), the radiotext A/B flag (2A/2B) and the
// RT+ groups of the announced type, and keeps the items of the current programme item.
//
// A tag refers to the radiotext whose A/B flag was current when the tag arrived: tags keep
// that flag and are applied only to a radiotext with the same flag. Tags of an old radiotext
// (the flag has changed since) are therefore held, not applied, until the station sends tags
// for the new one. Where no 2A/2B group has been seen yet, tags apply to any text.
//
// The item toggle bit changing starts a new item: every item collected so far is discarded.
// Stations send the tags of a new item ahead of its radiotext, so the tags that come with a
// toggle change are not applied to the radiotext that was current before the change (they
// would cut the old text at the new positions): they wait for a different radiotext.
// Items hold the last text per content type; up to kItemCapacity content types per item,
// further types are dropped until the next toggle. Trivially copyable; not thread-safe: one
// writer, readers work on copies.
class RtPlus {
  public:
    static constexpr uint16_t kAid = 0x4BD7;
    static constexpr size_t kItemCapacity = 8;
    static constexpr uint8_t kDummy = 0;   // DUMMY_CLASS
    static constexpr uint8_t kTitle = 1;   // ITEM.TITLE
    static constexpr uint8_t kArtist = 4;  // ITEM.ARTIST

    // Decodes one group; every group may be passed. Used are: 3A announcing kAid (the group
    // code and, from an intact block C, the template, CB and SCB bits); 2A/2B for the
    // radiotext A/B flag (block B only); and groups of the announced code, once it is an
    // A-version group other than 0A, 2A and 3A (B versions carry the PI in block C, so RT+
    // cannot use them), as RT+ groups (blocks B, C and D all intact, or nothing is taken).
    // Nothing is taken from a block flagged in errorFlags (RDS_BLOCK_x_ERRORED of selvor.h).
    // Returns true when the announcement, the tags, the toggle or the running bit changed:
    // the caller then calls refreshItems.
    bool decode(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                uint32_t errorFlags);

    // Builds the items from the current tags and the radiotext they point into; call it
    // whenever the text changes and whenever decode returned true. units: the UTF-16 units of
    // radioText (at most 64 are read; a carriage return or a zero ends the text earlier);
    // textAbFlag: its A/B flag (0/1, or -1 when unknown: then it is taken as matching). Pass
    // the text once it has been received completely. Tags of content type 0, tags reaching
    // past the text's end and tags of a text with the other A/B flag are skipped; leading and
    // trailing spaces are trimmed, and an all-space tag is skipped. After a toggle change
    // nothing is applied while the text is the one of before the change. radioText may be
    // nullptr when units is 0. Returns true when the items changed. The writer only.
    bool refreshItems(const char16_t *radioText, size_t units, int32_t textAbFlag);

    // Forgets the announcement, the tags and the items (a retune).
    void clear();

    bool announced() const { return announced_ != 0; }
    uint8_t groupCode() const { return groupCode_; }  // as announced: type * 2 + version
    bool templateInUse() const { return cb_ != 0; }   // CB flag
    uint8_t serverControlBits() const { return scb_; }
    uint8_t templateNumber() const { return template_; }

    bool hasTags() const { return hasTags_ != 0; }
    bool running() const { return running_ != 0; }  // item running bit of the last RT+ group
    uint8_t toggle() const { return toggle_; }      // item toggle bit of the last RT+ group
    // Tag 0 or 1 of the last RT+ group (all zero before one arrived); i > 1 is undefined.
    const RtPlusTag &tag(size_t i) const { return tags_[i]; }
    // The radiotext A/B flag the tags refer to, -1 when none was seen before them.
    int32_t tagsAbFlag() const { return tagsAbFlag_; }

    size_t itemCount() const { return itemCount_; }
    // Item i in the order the content types first appeared, i < itemCount(); otherwise the
    // behaviour is undefined.
    const RtPlusItem &item(size_t i) const { return items_[i]; }
    // The item of this content type, or nullptr. Valid until the next decode, refreshItems or
    // clear.
    const RtPlusItem *find(uint8_t contentType) const;
    // The ITEM.TITLE and ITEM.ARTIST texts, u"" when there is none; valid as find's.
    const char16_t *title() const;
    const char16_t *artist() const;

  private:
    bool storeItem(uint8_t contentType, const char16_t *text, size_t units);

    RtPlusTag tags_[2] = {};
    RtPlusItem items_[kItemCapacity] = {};
    uint8_t itemCount_ = 0;
    uint8_t announced_ = 0;
    uint8_t groupCode_ = 0;
    uint8_t cb_ = 0;
    uint8_t scb_ = 0;
    uint8_t template_ = 0;
    uint8_t hasTags_ = 0;
    uint8_t running_ = 0;
    uint8_t toggle_ = 0;
    int8_t tagsAbFlag_ = -1;
    int8_t textAbFlag_ = -1;     // the last 2A/2B A/B flag seen
    uint8_t hasText_ = 0;        // refreshItems has seen a text
    uint8_t awaitingText_ = 0;   // a toggle change: tags wait for a text other than heldText_
    uint32_t textHash_ = 0;      // of the last text refreshItems was given
    uint32_t heldTextHash_ = 0;  // of the text current when the toggle changed
};

static_assert(std::is_trivially_copyable_v<RtPlusItem>);
static_assert(std::is_trivially_copyable_v<RtPlus>);

}  // namespace tavrin::rds
