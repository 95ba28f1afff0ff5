// Where a tuned station's RDS groups come from: generated from its description, or replayed
// from a captured group log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rds_groups.hpp"
#include "station.hpp"

namespace fmsim {

class GroupSource {
  public:
    virtual ~GroupSource() = default;
    // The next group on air; successive groups are one group time (87.6 ms at the real
    // rate) apart. Not called once ended().
    virtual RdsGroup next() = 0;
    // True when the source has sent its last group.
    virtual bool ended() const { return false; }
};

// The broadcast schedule of a station: the PS in 0A groups, radiotext in 2A groups between
// them, clock time (4A) once soon after tuning and then at every minute, and 8A and 14A groups
// now and then when the station sends them. The station's clock starts at utcStartSeconds and
// advances one group time per group. Its texts (UTF-8) go on air through the RDS character
// table (rds_charset.hpp: encodeText), one byte a character.
class GeneratedGroups : public GroupSource {
  public:
    GeneratedGroups(const Station &station, int64_t utcStartSeconds);
    RdsGroup next() override;

    // What the station has on air at a given time since tuning, in seconds.
    bool trafficAnnouncementAt(double seconds) const;
    size_t psFrameAt(double seconds) const;
    size_t radioTextAt(double seconds) const;

  private:
    double elapsedSeconds() const;
    RdsGroup nextScheduled();

    Station station_;
    GroupHeader header_;
    double utcStart_;
    uint64_t groupsSent_ = 0;
    unsigned slot_ = 0;
    unsigned psSegment_ = 0;
    size_t psFrame_ = 0;
    unsigned rtSegment_ = 0;
    size_t rtIndex_ = 0;
    bool rtAbFlag_ = false;
    unsigned extraCount_ = 0;
    int64_t lastClockMinute_ = -1;
    bool firstClockSent_ = false;
};

// Groups of a captured log, complete ones only (a receiver would not deliver a group with a
// block it could not correct), over and over, or once.
//
// Where the log starts again, its last radiotext would run on into its first one under the
// same A/B flag, a text the station never sent; so would an RT+ item. Every other pass
// therefore has the A/B flag of its 2A/2B groups, and the item toggle bit of its RT+ groups,
// inverted, when the log's first and last such group carry the same bit: each pass then
// starts a new radiotext and a new RT+ item, as a station does with a new text.
class ReplayedGroups : public GroupSource {
  public:
    explicit ReplayedGroups(std::shared_ptr<const std::vector<RdsGroup>> groups, bool loop = true);
    RdsGroup next() override;
    bool ended() const override { return !loop_ && pass_ > 0; }

  private:
    std::shared_ptr<const std::vector<RdsGroup>> groups_;  // not empty
    bool loop_;
    size_t at_ = 0;
    uint64_t pass_ = 0;
    bool invertText_ = false;    // the A/B flag of 2A/2B on odd passes
    int rtPlusGroupCode_ = -1;   // the group code (type * 2 + version) carrying RT+
    bool invertRtPlus_ = false;  // its item toggle bit on odd passes
};

// Reads the complete groups of a captured log; false with *error on failure or when the log
// holds no complete group.
bool loadReplay(const std::string &path, std::vector<RdsGroup> *groups, std::string *error);

// The source for a station, or none when it has no RDS. Replayed logs were read when the
// station list was loaded (Station::replayGroups).
std::unique_ptr<GroupSource> makeGroupSource(const Station &station, int64_t utcStartSeconds);

}  // namespace fmsim
