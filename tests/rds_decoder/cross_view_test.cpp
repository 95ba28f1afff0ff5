// The handset view and the full view publish the same confirmed values: each row of group
// sequences goes through the pump's hook, and after every group both views must agree with
// each other and show nothing the row's rule does not confirm.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utf16_format.hpp>
#include <vector>

#include "published_views.hpp"
#include "rds_groups.hpp"

namespace rdstest {
namespace {

using namespace views;

// One group as it goes to the hook. A step built from a group alone has errorFlags 0, meaning no
// block is marked as errored.
struct Step {
    Group group;
    uint32_t errorFlags = 0;
};
using Steps = std::vector<Step>;

// Row's default ptys and tas come from these flags, and onStation copies the TP and PTY into other
// group types, so changing a value here moves the expectations along with the groups.
constexpr BasicFlags kStation{.tp = 1, .pty = 10, .ta = 0, .ms = 1};

// The array reference accepts only literals of exactly eight characters plus the terminator, so a
// name must be padded by hand ("TOP 40  ") or it does not compile. Segment s carries characters 2s
// and 2s + 1: RADIOKAT goes out as RA, DI, OK, AT.
Steps psCycle(const char (&name)[9], BasicFlags f = kStation) {
    Steps out;
    for (int s = 0; s < 4; ++s)
        out.push_back({group0A(s, chars2(name[2 * s], name[2 * s + 1]), f)});
    return out;
}

// Turns the 0A groups into 0B by adding the version bit to block B. OR is enough because a 0A
// group has zeros in its type and version bits. In version B, block C repeats the PI, so passing
// another blockC makes a group that contradicts its own block A.
Steps psCycleB(const char (&name)[9], uint16_t blockC = kTestPi) {
    Steps out;
    for (int s = 0; s < 4; ++s) {
        Group g = group0A(s, chars2(name[2 * s], name[2 * s + 1]), kStation);
        g[1] = static_cast<uint16_t>(g[1] | groupCodeBits(0, 1));
        g[2] = blockC;
        out.push_back({g});
    }
    return out;
}

// A radiotext's segments up to the one holding its end mark, padded with spaces.
Steps textCycle(std::string text, int ab = 0) {
    // The outer modulo keeps a text that already fills its last segment from gaining four spaces:
    // "HELLO WORLD\r" has 12 characters, gets (4 - 0) % 4 = 0 of them and makes three segments.
    text.append((4 - text.size() % 4) % 4, ' ');
    Steps out;
    for (int s = 0; s < static_cast<int>(text.size()) / 4; ++s)
        out.push_back({textSegment(text.c_str(), s, ab)});
    return out;
}

// A 2B group has only block D for text, so each segment brings two characters: "SHORT TEXT\r" has
// 11, is padded to 12 and takes six groups. The segment address has four bits, which limits a text
// to 32 characters here.
Steps textCycleB(std::string text, uint16_t blockC = kTestPi) {
    text.append((2 - text.size() % 2) % 2, ' ');
    Steps out;
    for (int s = 0; s < static_cast<int>(text.size()) / 2; ++s) {
        Group g =
            anyGroup(2, 1, static_cast<uint16_t>(s), blockC, chars2(text[2 * s], text[2 * s + 1]));
        out.push_back({g});
    }
    return out;
}

// Two 10A groups carry the eight characters, four in each, spread over blocks C and D; the third
// argument is the segment number.
Steps ptynCycle(const char (&name)[9]) {
    return {{anyGroup(10, 0, 0, chars2(name[0], name[1]), chars2(name[2], name[3]))},
            {anyGroup(10, 0, 1, chars2(name[4], name[5]), chars2(name[6], name[7]))}};
}

Steps times(int n, const Steps &steps) {
    Steps out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), steps.begin(), steps.end());
    return out;
}

// The left side is taken by value, so chains such as name + times(2, name) leave the shared step
// lists in rows() unchanged.
Steps operator+(Steps a, const Steps &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr int32_t kMjd = 59082;  // 2020-08-21
// MJD 40587 is 1970-01-01, so this is midnight UTC of that day in Unix time: (59082 - 40587) *
// 86400 = 1597968000.
constexpr int64_t kMjdSeconds = (int64_t{kMjd} - 40587) * 86400;

// One reception and what it may show. The sets are upper limits: they forbid other values but do
// not demand that a listed one appears. The defaults are the strict case, so a row that leaves out
// texts, ptyns or clocks states that none may be published.
struct Row {
    const char *what;
    Steps steps;
    std::set<std::string> names = {};  // the names that may appear; empty: none may
    std::set<std::string> texts = {};  // without end mark and trailing spaces
    // These demand a value at the end of the row, in both views; nullopt leaves the final state
    // unchecked.
    std::optional<std::string> lastName = std::nullopt, lastText = std::nullopt;
    // A negative number skips the check, while 0 demands that no name is announced at all.
    int nameAnnouncements = -1;  // code 2 over the row, where the rule fixes it
    std::set<int32_t> ptys = {kStation.pty}, tas = {kStation.ta};
    std::set<std::string> ptyns = {};
    std::set<std::pair<int64_t, int32_t>> clocks = {};  // UTC seconds, offset
    // When true, no AF list may be reported complete after any group of the row.
    bool afNeverComplete = false;
};

// Damages a block and also marks it as errored. Because the bits really change, a decoder that
// ignored the mark would work with wrong data instead of passing unnoticed.
Step flagged(Group g, int block, uint16_t flip) {
    constexpr uint32_t kErrored[4] = {RDS_BLOCK_A_ERRORED, RDS_BLOCK_B_ERRORED, RDS_BLOCK_C_ERRORED,
                                      RDS_BLOCK_D_ERRORED};
    g[block] = static_cast<uint16_t>(g[block] ^ flip);
    return {g, kErrored[block]};
}

// A PS cycle whose groups carry a method A list that announces five AFs but brings three
// before the next count code.
Steps miscountedAfCycle() {
    Steps out = psCycle("RADIOKAT");
    // In method A, 224 + n announces n frequencies, so 229 stands for five. The pairs alternate,
    // so the count returns every second group, after only the codes 1, 11 and 21.
    const uint16_t pairs[2] = {229 << 8 | 1, 11 << 8 | 21};
    for (size_t i = 0; i < out.size(); ++i) out[i].group[2] = pairs[i % 2];
    return out;
}

// The exchanged group keeps its segment number and characters, so only the flags differ and the
// name's reception is not disturbed.
Steps onePsGroupWith(BasicFlags f, int segment) {
    Steps out = psCycle("RADIOKAT");
    out[static_cast<size_t>(segment)] = psCycle("RADIOKAT", f)[static_cast<size_t>(segment)];
    return out;
}

// Every group's block B carries the station's TP and PTY; the builders of the other group
// types leave them 0.
Steps onStation(Steps steps) {
    // Type 0 groups are left alone because psCycle has already set their flags, some of them
    // different on purpose: adding PTY 10 to PTY 5 by OR would give 15. A block B marked as
    // errored also keeps its damaged content.
    for (Step &s : steps)
        if ((s.group[1] >> 12) != 0 && (s.errorFlags & RDS_BLOCK_B_ERRORED) == 0)
            s.group[1] = static_cast<uint16_t>(s.group[1] | kStation.tp << 10 | kStation.pty << 5);
    return steps;
}

std::vector<Row> rows() {
    const Steps name = psCycle("RADIOKAT");
    // Joins the first half of one name to the second half of the next. The four segments form a
    // full cycle reading "ANTENTEN", which the row does not list and which therefore must not
    // appear.
    const Steps mixedCycle = {psCycle("ANTENNE ")[0], psCycle("ANTENNE ")[1],
                              psCycle("KAERNTEN")[2], psCycle("KAERNTEN")[3]};
    const Group clock = group4A(kMjd, 15, 29, 4);
    // This is 15:30, the time of the clean group that ends the clock row, not the 15:29 of the
    // damaged ones. A time taken from a damaged group therefore fails the row.
    const int64_t clockUtc = kMjdSeconds + 15 * 3600 + 30 * 60;
    BasicFlags otherPty = kStation, otherTa = kStation;
    otherPty.pty = 5;
    otherTa.ta = 1;
    // The repeat counts matter as much as the contents. RADIXKAT comes in a single cycle between
    // confirmed ones and must neither appear nor cause RADIOKAT to be announced again, hence one
    // announcement. In the scrolling row each name comes three times and is announced once, hence
    // three.
    return {
        {.what = "clean name and text",
         .steps = times(3, name) + times(2, textCycle("HELLO WORLD\r")) + name,
         .names = {"RADIOKAT"},
         .texts = {"HELLO WORLD"},
         .lastName = "RADIOKAT",
         .lastText = "HELLO WORLD",
         .nameAnnouncements = 1},
        {.what = "one corrupted cycle (RADIXKAT)",
         .steps = times(2, name) + psCycle("RADIXKAT") + times(2, name),
         .names = {"RADIOKAT"},
         .lastName = "RADIOKAT",
         .nameAnnouncements = 1},
        {.what = "scrolling name",
         .steps = times(3, psCycle("NOW ON  ")) + times(3, name) + times(3, psCycle("TOP 40  ")),
         .names = {"NOW ON  ", "RADIOKAT", "TOP 40  "},
         .lastName = "TOP 40  ",
         .nameAnnouncements = 3},
        {.what = "name changed in mid-cycle",
         .steps = times(2, psCycle("ANTENNE ")) + mixedCycle + times(2, psCycle("KAERNTEN")),
         .names = {"ANTENNE ", "KAERNTEN"},
         .lastName = "KAERNTEN",
         .nameAnnouncements = 2},
        {.what = "damaged clock groups, then a clean one",
         .steps = times(2, name) + Steps{flagged(clock, 2, 0x0101),
                                         flagged(clock, 3, 0x0F00),
                                         flagged(clock, 1, 0x0003),
                                         {group4A(kMjd, 15, 30, 4)}},
         .names = {"RADIOKAT"},
         .clocks = {{clockUtc, 4}}},
        {.what = "implausible clock groups (hour 28, minute 61)",
         .steps = times(2, name) + Steps{{group4A(kMjd, 28, 10, 4)},
                                         {group4A(kMjd, 12, 61, 4)},
                                         {group4A(kMjd, 24, 0, 2)}},
         .names = {"RADIOKAT"}},
        {.what = "version B groups only",
         .steps = times(3, psCycleB("RADIOKAT")) + times(2, textCycleB("SHORT TEXT\r")),
         .names = {"RADIOKAT"},
         .texts = {"SHORT TEXT"},
         .lastName = "RADIOKAT",
         .lastText = "SHORT TEXT",
         .nameAnnouncements = 1},
        {.what = "version B groups whose C' is not the PI",
         .steps =
             times(3, psCycleB("RADIOKAT", 0x1234)) + times(2, textCycleB("SHORT TEXT\r", 0x1234)),
         .names = {},
         .nameAnnouncements = 0},
        {.what = "AF list that brings fewer than it announces",
         .steps = times(4, miscountedAfCycle()),
         .names = {"RADIOKAT"},
         .lastName = "RADIOKAT",
         .afNeverComplete = true},
        {.what = "one group with another PTY, one with TA",
         .steps = times(3, name) + onePsGroupWith(otherPty, 1) + times(2, name) +
                  onePsGroupWith(otherTa, 2) + times(2, name),
         .names = {"RADIOKAT"},
         .lastName = "RADIOKAT"},
        {.what = "one PTYN segment with other characters",
         .steps = times(2, name) + times(3, ptynCycle("POPMUSIC")) +
                  Steps{{anyGroup(10, 0, 1, chars2('X', 'X'), chars2('X', 'X'))}} +
                  times(2, ptynCycle("POPMUSIC")),
         .names = {"RADIOKAT"},
         .ptyns = {"POPMUSIC"}},
    };
}

// The codes of one group and what the handset's getters read inside each callback.
struct Announcement {
    int32_t code;
    std::u16string name, text;
    LocalDate date;
};
// The callback receives nothing but the code, so its records reach the test through this global.
// The test empties it before every group.
std::vector<Announcement> announcements;

// Reads the getters while the callback is still running, so the test can see whether the new value
// is already in place when its code arrives.
void recordAnnouncement(int32_t code) {
    announcements.push_back({code, handsetName(), handsetText(), handsetDate()});
}

std::string utf8(const std::u16string &s) {
    return platform::toUtf8(s.c_str());
}

// The first failure of each kind in a row, with the group it came at.
class Findings {
  public:
    // Reports a kind once per row, since a wrong value would otherwise fail again after every
    // following group. A passing check does not enter the set, so the first real failure is still
    // reported. ADD_FAILURE lets the row run on.
    void check(bool ok, const std::string &kind, size_t group, const std::string &detail) {
        if (ok || !first_.insert(kind).second) return;
        ADD_FAILURE() << kind << " after group " << group << ": " << detail;
    }

  private:
    std::set<std::string> first_;
};

// Names and PTYNs compare with all eight positions; texts without trailing spaces.
std::set<std::u16string> unicodeSet(const std::set<std::string> &values, bool text) {
    // Texts are trimmed here because the received texts are trimmed before they are looked up;
    // names keep their spaces, so "NOW ON  " must match in full.
    std::set<std::u16string> out;
    for (const std::string &v : values)
        out.insert(text ? withoutTrailingSpaces(unicodeOf(v)) : unicodeOf(v));
    return out;
}

// Feeds each row group by group and compares the views after every single one, so a value that is
// wrong only for a moment is caught too. The checks on the final state follow after the row's last
// group.
TEST(CrossViewTest, BothViewsPublishTheSameConfirmedValues) {
    for (Row row : rows()) {
        row.steps = onStation(row.steps);
        SCOPED_TRACE(row.what);
        tuneFresh(98000);
        RdsRegisterCallback(recordAnnouncement);
        Findings findings;
        const std::set<std::u16string> names = unicodeSet(row.names, false),
                                       texts = unicodeSet(row.texts, true),
                                       ptyns = unicodeSet(row.ptyns, false);
        // The full view's values after the previous group. They start empty, so the first complete
        // name or text counts as new.
        std::u16string previousName, previousText;
        int nameCodes = 0;
        for (size_t i = 0; i < row.steps.size(); ++i) {
            announcements.clear();
            feed(row.steps[i].group, row.steps[i].errorFlags);
            const size_t n = i + 1;

            // (a) the two views agree.
            const std::u16string hName = unicodeOf(handsetName()), fName = fullName();
            const std::u16string hText = withoutTrailingSpaces(unicodeOf(handsetText())),
                                 fText = withoutTrailingSpaces(fullText());
            findings.check(hName == fName, "PS differs", n,
                           "handset \"" + utf8(hName) + "\", full \"" + utf8(fName) + "\"");
            findings.check(hText == fText, "radiotext differs", n,
                           "handset \"" + utf8(hText) + "\", full \"" + utf8(fText) + "\"");
            const auto hFlags = handsetFlags(), fFlags = fullFlags();
            findings.check(hFlags == fFlags, "PTY/TP/TA/MS differ", n,
                           "handset PTY " + std::to_string(hFlags[0]) + " TA " +
                               std::to_string(hFlags[2]) + ", full PTY " +
                               std::to_string(fFlags[0]) + " TA " + std::to_string(fFlags[2]));
            const std::optional<RdsExClockTime> clock = fullClock();
            const LocalDate date = handsetDate();
            // Without a clock in the full view the handset's date must still be a default
            // LocalDate. With one, the UTC time is converted with its offset first, because the
            // handset gives local time.
            findings.check(clock ? date == localDateOf(clock->utcSeconds, clock->localOffset)
                                 : date == LocalDate{},
                           "clock differs", n,
                           "handset " + std::to_string(date.hour) + ":" +
                               std::to_string(date.minute) + ", full " +
                               (clock ? std::to_string(clock->utcSeconds) : "none"));
            int codes2 = 0, codes3 = 0, codes4 = 0;
            for (const Announcement &a : announcements) {
                codes2 += a.code == RdsCbPsName;
                codes3 += a.code == RdsCbRadioText;
                codes4 += a.code == RdsCbClockTime;
                // The name read inside the callback is compared with the full view's name after
                // the group, so a code sent before the name was updated fails here.
                if (a.code == RdsCbPsName)
                    findings.check(unicodeOf(a.name) == fName, "code 2 with another name", n,
                                   "\"" + utf8(unicodeOf(a.name)) + "\"");
                if (a.code == RdsCbRadioText)
                    findings.check(withoutTrailingSpaces(unicodeOf(a.text)) == fText,
                                   "code 3 with another text", n,
                                   "\"" + utf8(unicodeOf(a.text)) + "\"");
            }
            nameCodes += codes2;
            // New means different from the state after the previous group. A name that vanished
            // and came back would count as new again; the row's nameAnnouncements catches that
            // case.
            const bool newName = !fName.empty() && fName != previousName;
            const bool newText = !fText.empty() && fText != previousText;
            // Demands exactly one code for a new name and none otherwise, so missing, repeated and
            // early announcements all fail.
            findings.check(codes2 == (newName ? 1 : 0), "code 2 not with a new complete PS", n,
                           std::to_string(codes2) + " codes, full PS \"" + utf8(fName) + "\"");
            findings.check(codes3 == (newText ? 1 : 0), "code 3 not with a new complete text", n,
                           std::to_string(codes3) + " codes, full text \"" + utf8(fText) + "\"");
            previousName = fName;
            previousText = fText;

            // (b) nothing unconfirmed in either view.
            findings.check(hName.empty() || names.contains(hName), "unconfirmed handset PS", n,
                           "\"" + utf8(hName) + "\"");
            findings.check(fName.empty() || names.contains(fName), "unconfirmed full PS", n,
                           "\"" + utf8(fName) + "\"");
            findings.check(hText.empty() || texts.contains(hText), "unconfirmed handset text", n,
                           "\"" + utf8(hText) + "\"");
            findings.check(fText.empty() || texts.contains(fText), "unconfirmed full text", n,
                           "\"" + utf8(fText) + "\"");
            const std::u16string ptyn = fullPtyn();
            findings.check(ptyn.empty() || ptyns.contains(ptyn), "unconfirmed PTYN", n,
                           "\"" + utf8(ptyn) + "\"");
            RdsExStation station{};
            RdsExGetStation(&station);
            // A negative value passes as not yet known. The handset flags checked below let 0 pass
            // in that role, so a handset PTY or TA of 0 cannot fail there.
            findings.check(station.programType < 0 || row.ptys.contains(station.programType),
                           "unconfirmed full PTY", n, std::to_string(station.programType));
            findings.check(station.ta < 0 || row.tas.contains(station.ta), "unconfirmed full TA", n,
                           std::to_string(station.ta));
            findings.check(hFlags[0] == 0 || row.ptys.contains(hFlags[0]),
                           "unconfirmed handset PTY", n, std::to_string(hFlags[0]));
            findings.check(hFlags[2] == 0 || row.tas.contains(hFlags[2]), "unconfirmed handset TA",
                           n, std::to_string(hFlags[2]));
            // The test for a missing clock comes first and keeps the optional from being
            // dereferenced while empty.
            findings.check(!clock || row.clocks.contains({clock->utcSeconds, clock->localOffset}),
                           "unconfirmed full clock", n,
                           clock ? std::to_string(clock->utcSeconds) : "");
            bool dateAllowed = date == LocalDate{};
            for (const auto &[utc, offset] : row.clocks)
                dateAllowed = dateAllowed || date == localDateOf(utc, offset);
            findings.check(dateAllowed, "unconfirmed handset clock", n,
                           std::to_string(date.hour) + ":" + std::to_string(date.minute));
            // Only rows that list no clock forbid code 4; in the others the date checks above
            // judge the time itself.
            findings.check(codes4 == 0 || !row.clocks.empty(), "code 4 for an unconfirmed clock", n,
                           std::to_string(date.hour) + ":" + std::to_string(date.minute));
            RdsExAfList af{};
            RdsExGetAlternativeFrequencies(&af);
            // An incomplete list passes whatever its count. A complete one must hold exactly the
            // number announced, and the miscounted row may not have one at all.
            findings.check(!af.complete || (!row.afNeverComplete && af.count == af.announced),
                           "AF list complete without its announced number", n,
                           std::to_string(af.count) + " of " + std::to_string(af.announced));
        }
        // The checks after each group also accept a view that stays empty; these make sure that
        // the value really arrived in both.
        if (row.lastName) {
            EXPECT_EQ(utf8(fullName()), *row.lastName);
            EXPECT_EQ(utf8(unicodeOf(handsetName())), *row.lastName);
        }
        if (row.lastText) {
            EXPECT_EQ(utf8(withoutTrailingSpaces(fullText())), *row.lastText);
            EXPECT_EQ(utf8(withoutTrailingSpaces(unicodeOf(handsetText()))), *row.lastText);
        }
        if (row.nameAnnouncements >= 0) {
            EXPECT_EQ(nameCodes, row.nameAnnouncements);
        }
        // A row that lists clocks must end with one in the full view, or a decoder that dropped
        // every clock group would pass.
        if (!row.clocks.empty()) {
            EXPECT_TRUE(fullClock().has_value());
        }
        // Unregisters before the next row tunes, so recordAnnouncement is registered only while a
        // row is being fed.
        RdsRegisterCallback(nullptr);
    }
    tavrin::clearState();
}

}  // namespace
}  // namespace rdstest
