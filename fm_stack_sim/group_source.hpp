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
    // rate) apart.
    virtual RdsGroup next() = 0;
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
// block it could not correct), over and over.
class ReplayedGroups : public GroupSource {
  public:
    explicit ReplayedGroups(std::shared_ptr<const std::vector<RdsGroup>> groups);
    RdsGroup next() override;

  private:
    std::shared_ptr<const std::vector<RdsGroup>> groups_;  // not empty
    size_t at_ = 0;
};

// Reads the complete groups of a captured log; false with *error on failure or when the log
// holds no complete group.
bool loadReplay(const std::string &path, std::vector<RdsGroup> *groups, std::string *error);

// The source for a station, or none when it has no RDS. Replayed logs were read when the
// station list was loaded (Station::replayGroups).
std::unique_ptr<GroupSource> makeGroupSource(const Station &station, int64_t utcStartSeconds);

}  // namespace fmsim
