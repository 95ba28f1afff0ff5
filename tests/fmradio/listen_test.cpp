// What listen reports as the station's data changes.
#include "listen.hpp"

#include <gtest/gtest.h>

namespace fmradio {
namespace {

// The time and the snapshot that come with an event are not kept. The defaulted == lets whole
// vectors be compared, so a missing, extra or misplaced event fails the test.
struct Emitted {
    std::string event, text;
    bool operator==(const Emitted &) const = default;
};

// The callback writes through this pointer as long as the tracker lives, so the tests declare the
// vector before the tracker: locals are destroyed in reverse order.
ChangeTracker recorder(std::vector<Emitted> *emitted) {
    return ChangeTracker([emitted](const std::string &event, double, const StationSnapshot &,
                                   const std::string &text) {
        emitted->push_back({event, text});
    });
}

TEST(ChangeTracker, ReportsTheFullDecodersDataWhenItArrivesAndChanges) {
    std::vector<Emitted> emitted;
    ChangeTracker tracker = recorder(&emitted);
    StationSnapshot s;
    s.hasRds = true;
    s.pi = 0x232D;
    s.pty = 14;
    tracker.onSnapshot(s, 0.1);
    EXPECT_EQ(emitted, (std::vector<Emitted>{{"pi", "0x232D"}, {"pty", "14"}}));
    emitted.clear();

    // The steps change the same s.details one after another and the tracker remembers what it
    // reported, so their order matters: each expected list holds what differs from the step
    // before.
    struct Step {
        void (*change)(StationDetails *);
        std::vector<Emitted> expected;
    } steps[] = {
        {[](StationDetails *) {}, {}},
        {[](StationDetails *d) { d->afKHz = {90400}; }, {{"af", "90.4 (incomplete)"}}},
        {[](StationDetails *d) {
             // Both the list and its completeness are part of the shown text, so "90.4
             // (incomplete)" turns into "90.4 96.1" as one event.
             d->afKHz = {90400, 96100};
             d->afComplete = true;
         },
         {{"af", "90.4 96.1"}}},
        {[](StationDetails *d) {
             d->afKHz = {90400, 96100};
         },
         {}},  // the same list again
        {[](StationDetails *d) { d->afKHz.push_back(99200); }, {{"af", "90.4 96.1 99.2"}}},
        {[](StationDetails *d) {
             d->country = Country{0xE2, "CZ", "Czechia"};
             d->otherNetworks = {OtherNetwork{0x232F, "R-ZURNAL", 3, true, false, {}, {}}};
         },
         {{"country", "E2 CZ Czechia"}, {"eon", "0x232F R-ZURNAL"}}},
        {[](StationDetails *d) {
             // Three values arrive in one snapshot. The tracker's own order decides the order of
             // events: call_letters comes first although it is assigned last here.
             d->ptyn = "Klasika";
             d->rtPlus = RtPlus{"Bolero", "FANCY", true};
             d->callLetters = "KUFX";
         },
         {{"call_letters", "KUFX"},
          {"ptyn", "Klasika"},
          {"rt_plus", "title Bolero, artist FANCY"}}},
        {[](StationDetails *d) { d->blockErrorRate = 0.25; }, {}},  // carried, not an event
        {[](StationDetails *d) { d->afKHz.clear(); }, {}},          // gone: nothing to report
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        steps[i].change(&s.details);
        // Cleared before each snapshot, so that emitted holds the events of this step alone.
        emitted.clear();
        tracker.onSnapshot(s, 1.0 + static_cast<double>(i));
        EXPECT_EQ(emitted, steps[i].expected);
    }
}

// Radio F1 sent as version B only (0B and 2B): the handset view announces nothing, the full
// view's snapshots bring every event, and a frequency change starts over.
TEST(ChangeTracker, FollowsTheSnapshotsOfAVersionBStation) {
    std::vector<Emitted> emitted;
    ChangeTracker tracker = recorder(&emitted);
    StationSnapshot s;
    s.frequencyKHz = 95000;
    s.hasRds = true;
    s.pi = 0x2205;
    // The bit number is twice the group type, plus 1 for version B: 0B is bit 1, and 2B below is
    // bit 2 * 2 + 1 = 5.
    s.groupTypes = 1u << 1;  // 0B
    StationSnapshot named = s;
    named.pty = 10;
    named.details.ptyName = "Pop Music";
    named.tp = true;
    named.ta = false;
    named.music = true;
    named.ps = "RADIO F1";
    named.radioText = "KRYSTOF - Zus";  // still arriving: not an event
    named.radioTextPartial = true;
    StationSnapshot texted = named;
    texted.groupTypes |= 1u << 5;  // 2B
    texted.radioText = "KRYSTOF - Zustan tu se mnou (Za";
    texted.radioTextPartial = false;
    // This snapshot repeats the 95000 kHz of the others and sets nothing else. It is the emptied
    // station data, not a different number, that makes the tracker forget what it has reported.
    StationSnapshot retuned;
    retuned.frequencyKHz = 95000;

    // The second s adds no event. The last texted equals the one before retuned, yet is reported
    // in full because the tracker has started over.
    for (const StationSnapshot &step : {s, s, named, texted, retuned, texted})
        tracker.onSnapshot(step, 1.0);
    // The last seven entries come from one snapshot and so show the order within a call: pi, pty,
    // traffic, ms, groups, ps, rt. In the first round groups precedes pty because s carried 0B
    // before named brought the rest.
    const std::vector<Emitted> expected = {
        {"pi", "0x2205"},
        {"groups", "0B"},
        {"pty", "10 Pop Music"},
        {"traffic", "TP: traffic programme"},
        {"ms", "music"},
        {"ps", "RADIO F1"},
        {"groups", "0B 2B"},
        {"rt", "KRYSTOF - Zustan tu se mnou (Za"},
        // After the frequency change, all of it again, once.
        {"pi", "0x2205"},
        {"pty", "10 Pop Music"},
        {"traffic", "TP: traffic programme"},
        {"ms", "music"},
        {"groups", "0B 2B"},
        {"ps", "RADIO F1"},
        {"rt", "KRYSTOF - Zustan tu se mnou (Za"},
    };
    EXPECT_EQ(emitted, expected);
}

// Snapshots queued between two polls each count: a name that changed and changed again
// shows both, in order.
TEST(ChangeTracker, EveryQueuedNameIsReportedInOrder) {
    std::vector<Emitted> emitted;
    ChangeTracker tracker = recorder(&emitted);
    std::vector<Emitted> expected;
    // All five snapshots have the same time, and "NAL 93 L" comes twice running: the result is one
    // pi event and four ps events.
    for (const char *name : {"CANAL 93", "ANAL 93", "NAL 93 L", "NAL 93 L", "AL 93 LA"}) {
        StationSnapshot s;
        s.hasRds = true;
        s.pi = 0xF201;
        s.ps = name;
        tracker.onSnapshot(s, 2.0);
        if (expected.empty()) expected.push_back({"pi", "0xF201"});
        // On the first pass back() is the pi entry, whose text "0xF201" differs from the name, so
        // the first name is added as well. Later passes compare with the name before.
        if (expected.back().text != name) expected.push_back({"ps", name});
    }
    EXPECT_EQ(emitted, expected);
}

// A station that never sends a whole PS still shows what it sends: nothing waits for the
// name.
TEST(ChangeTracker, AStationWithoutAWholeNameShowsTheRest) {
    std::vector<Emitted> emitted;
    ChangeTracker tracker = recorder(&emitted);
    StationSnapshot s;
    s.hasRds = true;
    s.pi = 0xD3A1;
    s.radioText = "Radiotext with";
    s.radioTextPartial = true;
    tracker.onSnapshot(s, 0.1);
    s.radioText = "Radiotext without a whole name";
    s.radioTextPartial = false;
    // The partial text above brought the pi event alone. Now the finished text is reported once,
    // however often the same snapshot returns.
    for (int i = 0; i < 1000; ++i) tracker.onSnapshot(s, 0.2 + i);
    EXPECT_EQ(emitted,
              (std::vector<Emitted>{{"pi", "0xD3A1"}, {"rt", "Radiotext without a whole name"}}));
}

TEST(TuneHint, OffTheRasterOrNoStation) {
    struct Case {
        uint32_t kHz, signal, level;
        std::string hint;
    } cases[] = {
        {99500, 72, 30, ""},
        {99700, 12, 30,
         "no station at 99.7 MHz (signal 12, below the search level 30): fmradio scan lists the "
         "stations"},
        {99550, 0, 30,
         "99.55 MHz is off the 100 kHz raster that stations use: try 99.5 or 99.6 MHz"},
        {99550, 60, 30,
         "99.55 MHz is off the 100 kHz raster that stations use: try 99.5 or 99.6 MHz"},
        {99700, 12, 0, ""},  // no search level known: no guess
    };
    // The raster is checked before the signal: 99550 gets the raster hint at signal 0 and at 60
    // alike, naming its neighbours 99500 and 99600. On the raster, a hint needs a signal below a
    // known level, so 12 against 30 gives one and 12 against 0 does not.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kHz);
        EXPECT_EQ(tuneHint(c.kHz, c.signal, c.level), c.hint);
    }
}

}  // namespace
}  // namespace fmradio
