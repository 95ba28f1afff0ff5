#include "group_source.hpp"

#include <group_log.hpp>
#include <rds_charset.hpp>

#include "sim_constants.hpp"

namespace fmsim {
namespace {

constexpr double kGroupSeconds = kRdsBitsPerGroup / kRdsBitRate;
// The repeating pattern of a generated station: four 0A make one PS cycle, with 2A in between;
// the last slot is for 8A/14A when the station sends them (2A otherwise).
enum class Slot { Ps, Rt, Extra };
constexpr Slot kPattern[] = {Slot::Ps, Slot::Ps, Slot::Rt,   Slot::Ps,
                             Slot::Ps, Slot::Rt, Slot::Extra};
constexpr unsigned kPatternLength = sizeof(kPattern) / sizeof(kPattern[0]);
constexpr uint64_t kFirstClockGroup = 3;  // a receiver gets the time soon after tuning
constexpr unsigned kPsSegments = 4;
constexpr unsigned kEonVariants = 4;

}  // namespace

GeneratedGroups::GeneratedGroups(const Station &station, int64_t utcStartSeconds)
    : station_(station), utcStart_(static_cast<double>(utcStartSeconds)) {
    header_.pi = station.pi;
    header_.tp = station.tp;
    header_.pty = station.pty;
    if (station_.psFrames.empty()) station_.psFrames.push_back("        ");
    // On air every text is in the RDS character table, one byte a character.
    for (std::vector<std::string> *texts : {&station_.psFrames, &station_.radioTexts})
        for (std::string &text : *texts) text = tavrin::rds::encodeText(text);
    station_.eonPs = tavrin::rds::encodeText(station_.eonPs);
    lastClockMinute_ = static_cast<int64_t>(utcStart_ / 60.0);
}

double GeneratedGroups::elapsedSeconds() const {
    return static_cast<double>(groupsSent_) * kGroupSeconds;
}

// The announcement starts in the middle of each period. With a period of 60 s and a length of 10 s
// it runs from 30 to 40 s, then from 90 to 100 s. One longer than half a period is cut off where
// the phase falls back to 0.
bool GeneratedGroups::trafficAnnouncementAt(double seconds) const {
    if (!station_.tp || station_.taEverySeconds <= 0.0) return false;
    const double phase =
        seconds - station_.taEverySeconds *
                      static_cast<double>(static_cast<int64_t>(seconds / station_.taEverySeconds));
    // The first announcement comes a little after tuning, not at once.
    const double start = station_.taEverySeconds / 2.0;
    return phase >= start && phase < start + station_.taSeconds;
}

// With three frames of 2 s each, 7 s gives 3, which wraps to frame 0.
size_t GeneratedGroups::psFrameAt(double seconds) const {
    if (station_.psFrames.size() <= 1 || station_.psFrameSeconds <= 0.0) return 0;
    return static_cast<size_t>(seconds / station_.psFrameSeconds) % station_.psFrames.size();
}

size_t GeneratedGroups::radioTextAt(double seconds) const {
    if (station_.radioTexts.size() <= 1 || station_.radioTextSeconds <= 0.0) return 0;
    return static_cast<size_t>(seconds / station_.radioTextSeconds) % station_.radioTexts.size();
}

RdsGroup GeneratedGroups::next() {
    RdsGroup g;
    const double now = utcStart_ + elapsedSeconds();
    const int64_t minute = static_cast<int64_t>(now / 60.0);
    // A clock group goes out without advancing slot_, so it delays the schedule but drops no PS or
    // text segment. If the minute turns within the first three groups, that clock also counts as
    // the first one.
    if (station_.sendsClock &&
        ((!firstClockSent_ && groupsSent_ >= kFirstClockGroup) || minute != lastClockMinute_)) {
        firstClockSent_ = true;
        lastClockMinute_ = minute;
        g = group4A(header_, static_cast<int64_t>(now), station_.clockOffsetHalfHours);
    } else {
        g = nextScheduled();
    }
    ++groupsSent_;
    return g;
}

RdsGroup GeneratedGroups::nextScheduled() {
    const double t = elapsedSeconds();
    Slot slot = kPattern[slot_];
    slot_ = (slot_ + 1) % kPatternLength;
    if (slot == Slot::Extra) {
        const bool eight = station_.sends8A, fourteen = station_.sends14A;
        if (eight || fourteen) {
            // With both kinds, even counts send 8A and odd ones 14A, so counts 1, 3, 5 and 7 give
            // variants 0 to 3. With 14A alone, counts 0 and 1 both give variant 0, and each
            // variant goes out twice in a row.
            const bool useEight = eight && (!fourteen || extraCount_ % 2 == 0);
            const unsigned n = extraCount_++;
            if (useEight) return group8A(header_, n);
            return group14A(header_, (n / 2) % kEonVariants, station_.eonPi, station_.eonPs);
        }
        slot = station_.radioTexts.empty() ? Slot::Ps : Slot::Rt;
    }
    // Without radiotext, the Rt slots fall through to the PS code below.
    if (slot == Slot::Rt && !station_.radioTexts.empty()) {
        const size_t index = radioTextAt(t);
        // A new text waits until the current one was sent to its end, then starts from
        // segment 0 with the flag toggled.
        if (index != rtIndex_ && rtSegment_ == 0) {
            rtIndex_ = index;
            rtSegment_ = 0;
            rtAbFlag_ = !rtAbFlag_;
        }
        const std::string &text = station_.radioTexts[rtIndex_];
        RdsGroup g = group2A(header_, rtAbFlag_, rtSegment_, text);
        // The return to 0 marks the end of the text, which the check above waits for.
        rtSegment_ = (rtSegment_ + 1) % radioTextSegments(text);
        return g;
    }
    if (psSegment_ == 0) psFrame_ = psFrameAt(t);  // a frame stays for a whole cycle
    RdsGroup g = group0A(header_, trafficAnnouncementAt(t), station_.music, station_.di, psSegment_,
                         station_.psFrames[psFrame_]);
    psSegment_ = (psSegment_ + 1) % kPsSegments;
    return g;
}

namespace {

constexpr uint32_t kRadioTextType = 2;
constexpr uint32_t kOdaAnnouncementCode = 6;  // 3A
constexpr uint16_t kRtPlusAid = 0x4BD7;
constexpr uint16_t kOdaGroupCodeMask = 0x1F;
// Bit 4 of block B: the radiotext's A/B flag in 2A/2B, the item toggle bit in RT+ groups.
constexpr uint16_t kToggleBit = 0x0010;

uint32_t groupCodeOf(const RdsGroup &g) {
    return static_cast<uint32_t>(g.blocks[1] >> 11);
}

// The first and last group that pick(g) accepts carry the same bit 4 of block B.
template <typename Pick>
bool sameBitAtEnds(const std::vector<RdsGroup> &groups, Pick pick) {
    const RdsGroup *first = nullptr, *last = nullptr;
    for (const RdsGroup &g : groups) {
        if (!pick(g)) continue;
        if (first == nullptr) first = &g;
        last = &g;
    }
    return first != nullptr && (first->blocks[1] & kToggleBit) == (last->blocks[1] & kToggleBit);
}

}  // namespace

ReplayedGroups::ReplayedGroups(std::shared_ptr<const std::vector<RdsGroup>> groups, bool loop)
    : groups_(std::move(groups)), loop_(loop) {
    const std::vector<RdsGroup> &all = *groups_;
    // A change of version starts a new text as well: only the same version at both ends
    // needs the flag inverted.
    const RdsGroup *firstText = nullptr, *lastText = nullptr;
    for (const RdsGroup &g : all) {
        if (groupCodeOf(g) >> 1 != kRadioTextType) continue;
        if (firstText == nullptr) firstText = &g;
        lastText = &g;
    }
    invertText_ =
        firstText != nullptr && groupCodeOf(*firstText) == groupCodeOf(*lastText) &&
        sameBitAtEnds(all, [](const RdsGroup &g) { return groupCodeOf(g) >> 1 == kRadioTextType; });
    for (const RdsGroup &g : all) {
        if (groupCodeOf(g) == kOdaAnnouncementCode && g.blocks[3] == kRtPlusAid) {
            rtPlusGroupCode_ = g.blocks[1] & kOdaGroupCodeMask;
            break;
        }
    }
    // RT+ needs an A group of its own: never 2A or the announcement itself.
    if (rtPlusGroupCode_ >= 0 && rtPlusGroupCode_ >> 1 != static_cast<int>(kRadioTextType) &&
        rtPlusGroupCode_ != static_cast<int>(kOdaAnnouncementCode)) {
        const auto code = static_cast<uint32_t>(rtPlusGroupCode_);
        invertRtPlus_ =
            sameBitAtEnds(all, [code](const RdsGroup &g) { return groupCodeOf(g) == code; });
    } else {
        rtPlusGroupCode_ = -1;
    }
}

RdsGroup ReplayedGroups::next() {
    RdsGroup g = (*groups_)[at_];
    if (pass_ % 2 == 1) {
        const uint32_t code = groupCodeOf(g);
        const bool text = invertText_ && code >> 1 == kRadioTextType;
        const bool rtPlus = invertRtPlus_ && static_cast<int>(code) == rtPlusGroupCode_;
        if (text || rtPlus) g.blocks[1] = static_cast<uint16_t>(g.blocks[1] ^ kToggleBit);
    }
    if (++at_ == groups_->size()) {
        at_ = 0;
        ++pass_;
    }
    return g;
}

bool loadReplay(const std::string &path, std::vector<RdsGroup> *groups, std::string *error) {
    std::string why;
    auto log = rdslog::readGroupLog(path, &why);
    if (!log) {
        *error = why;
        return false;
    }
    // A failed read leaves the caller's list as it was, while a log with no complete group leaves
    // it empty.
    groups->clear();
    for (const auto &lg : log->groups) {
        if (!lg.complete()) continue;
        RdsGroup g;
        for (int k = 0; k < 4; ++k) g.blocks[k] = lg.blocks[k];
        groups->push_back(g);
    }
    if (groups->empty()) {
        *error = path + ": no complete group to replay";
        return false;
    }
    return true;
}

std::unique_ptr<GroupSource> makeGroupSource(const Station &station, int64_t utcStartSeconds) {
    if (!station.hasRds) return nullptr;
    if (station.replayGroups && !station.replayGroups->empty())
        return std::make_unique<ReplayedGroups>(station.replayGroups, station.replayLoops);
    return std::make_unique<GeneratedGroups>(station, utcStartSeconds);
}

}  // namespace fmsim
