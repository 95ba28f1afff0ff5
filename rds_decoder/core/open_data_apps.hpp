// Open data applications: the announcements of group 3A, which say which application (AID)
// a station runs and which group type carries its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tavrin::rds {

// Group type code as block B bits 15-11 give it: type * 2 + version (0 = A, 1 = B).
inline constexpr uint8_t kOdaNoGroup = 0;     // 00000: the application uses 3A groups only
inline constexpr uint8_t kOdaDataFault = 31;  // 11111: the RDS standard's "temporary data fault"

struct OdaAnnouncement {
    uint16_t aid;        // application identification (3A block D)
    uint8_t groupCode;   // 3A block B bits 4-0, as last announced
    uint8_t hasMessage;  // 1 once a block C arrived intact
    uint16_t message;    // 3A block C, the application's own bits, as last received
    uint32_t announced;  // internal: when this AID last announced its group (a counter)
};

// The announced applications in the order their AIDs first arrived; a new announcement of a
// known AID updates it in place. Fixed capacity: once kCapacity AIDs are known, further AIDs
// are dropped (a station runs a handful at most). Trivially copyable; not thread-safe: one
// writer, readers work on copies.
class OpenDataApps {
  public:
    static constexpr size_t kCapacity = 16;

    // Decodes one group; only 3A groups are used. Nothing is taken from a block flagged in
    // errorFlags (RDS_BLOCK_x_ERRORED of selvor.h): without block B or D the group is ignored;
    // without block C the group code is taken and the last message kept. AID 0 (not used) is
    // ignored. Returns true when anything stored changed.
    bool decode(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                uint32_t errorFlags);

    // Forgets every announcement (a retune).
    void clear();

    size_t count() const { return count_; }
    // Announcement i in arrival order, i < count(); otherwise the behaviour is undefined.
    const OdaAnnouncement &at(size_t i) const { return apps_[i]; }
    // The announcement of this AID, or nullptr. Valid until clear() or the object's end.
    const OdaAnnouncement *find(uint16_t aid) const;
    // The AID whose data the groups of this code (type * 2 + version) carry, or -1 when none
    // is announced for it. Where several AIDs have claimed the code, the latest announcement
    // wins. kOdaNoGroup and kOdaDataFault carry no data: always -1.
    int32_t aidForGroup(uint8_t groupCode) const;

  private:
    OdaAnnouncement apps_[kCapacity] = {};
    size_t count_ = 0;
    uint32_t announcements_ = 0;
};

static_assert(std::is_trivially_copyable_v<OdaAnnouncement>);
static_assert(std::is_trivially_copyable_v<OpenDataApps>);

}  // namespace tavrin::rds
