// What listen reports as the station's data changes.
#include "listen.hpp"

#include <gtest/gtest.h>

namespace fmradio {
namespace {

// One call of the tracker's callback, reduced to the two values that the test compares; the time
// and the snapshot are dropped.
struct Emitted {
    std::string event, text;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors, so the order and the number
    // of events count as well as their text.
    bool operator==(const Emitted &) const = default;
};

TEST(ChangeTracker, ReportsTheFullDecodersDataWhenItArrivesAndChanges) {
    std::vector<Emitted> emitted;
    ChangeTracker tracker(
        [&](const std::string &event, double, const StationSnapshot &, const std::string &text) {
            emitted.push_back({event, text});
        });
    // The same snapshot is changed step by step, so each step starts from all the data left by the
    // steps before it.
    StationSnapshot s;
    s.hasRds = true;
    s.pi = 0x232D;
    s.pty = 14;
    // The first snapshot with RDS reports its basic fields; they are cleared so that the steps see
    // only what the details add.
    tracker.onSnapshot(s, 0.1);
    emitted.clear();  // pi, pty, traffic, ms: as before

    struct Step {
        // A lambda without captures converts to this plain function pointer.
        void (*change)(StationDetails *);
        std::vector<Emitted> expected;
    } steps[] = {
        {[](StationDetails *) {}, {}},
        {[](StationDetails *d) {
             d->afKHz = {90400, 96100};
         },
         {{"af", "90.4 96.1"}}},
        {[](StationDetails *d) {
             d->afKHz = {90400, 96100};
         },
         {}},  // the same list again
        {[](StationDetails *d) { d->afKHz.push_back(99200); }, {{"af", "90.4 96.1 99.2"}}},
        {[](StationDetails *d) {
             d->country = Country{0xE2, "CZ", "Czechia"};
             d->otherNetworks = {OtherNetwork{0x232F, "R-ZURNAL", 3, true, false, {}}};
         },
         {{"country", "E2 CZ Czechia"}, {"eon", "0x232F R-ZURNAL"}}},
        {[](StationDetails *d) {
             // The expected events follow the tracker's order, not the order of these assignments.
             // The country and network set one step earlier are still present and must not be
             // reported again.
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
        // Cleared before each call, so a step with an empty expected list proves that nothing was
        // reported.
        emitted.clear();
        tracker.onSnapshot(s, 1.0 + static_cast<double>(i));
        EXPECT_EQ(emitted, steps[i].expected);
    }
}

}  // namespace
}  // namespace fmradio
