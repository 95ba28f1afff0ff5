/*
 * Keeps one entry per announced AID, filled by decode() and searched by the two look-ups. Each
 * accepted announcement takes the next number of a shared counter, which settles who owns a group
 * code that several AIDs have claimed.
 */
#include "open_data_apps.hpp"

#include <selvor.h>

#include "bit_field.hpp"

namespace tavrin::rds {
namespace {

// Type 3, version A: 3 * 2 + 0.
constexpr uint32_t kGroup3A = 6;

}  // namespace

bool OpenDataApps::decode(uint16_t /*blockA*/, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                          uint32_t errorFlags) {
    if ((errorFlags & (RDS_BLOCK_B_ERRORED | RDS_BLOCK_D_ERRORED)) != 0) return false;
    if (static_cast<uint32_t>(bitField(blockB, 11, 5)) != kGroup3A || blockD == 0) return false;
    OdaAnnouncement *app = nullptr;
    bool changed = false;
    for (size_t i = 0; i < count_ && app == nullptr; ++i) {
        if (apps_[i].aid == blockD) app = &apps_[i];
    }
    if (app == nullptr) {
        if (count_ >= kCapacity) return false;
        app = &apps_[count_++];
        *app = OdaAnnouncement{};
        app->aid = blockD;
        changed = true;
    }
    const auto code = static_cast<uint8_t>(bitField(blockB, 0, 5));
    // Only the code and message count as changes: a plain repeat moves the counter on but returns
    // false.
    changed |= app->groupCode != code;
    app->groupCode = code;
    // Wraps after 2^32 groups: years of one station, and only the order of recent ones counts.
    app->announced = ++announcements_;
    if ((errorFlags & RDS_BLOCK_C_ERRORED) == 0) {
        // Testing hasMessage too lets a first message of 0 count as a change.
        changed |= app->hasMessage == 0 || app->message != blockC;
        app->hasMessage = 1;
        app->message = blockC;
    }
    return changed;
}

void OpenDataApps::clear() {
    for (OdaAnnouncement &a : apps_) a = OdaAnnouncement{};
    count_ = 0;
    announcements_ = 0;
}

const OdaAnnouncement *OpenDataApps::find(uint16_t aid) const {
    for (size_t i = 0; i < count_; ++i) {
        if (apps_[i].aid == aid) return &apps_[i];
    }
    return nullptr;
}

int32_t OpenDataApps::aidForGroup(uint8_t groupCode) const {
    if (groupCode == kOdaNoGroup || groupCode == kOdaDataFault) return -1;
    const OdaAnnouncement *latest = nullptr;
    for (size_t i = 0; i < count_; ++i) {
        if (apps_[i].groupCode != groupCode) continue;
        // With numbers 5 and 9 on the same code, 9 wins, whichever entry comes first.
        if (latest == nullptr || apps_[i].announced > latest->announced) latest = &apps_[i];
    }
    return latest == nullptr ? -1 : latest->aid;
}

}  // namespace tavrin::rds
