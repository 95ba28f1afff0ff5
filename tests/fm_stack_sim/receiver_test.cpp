// The receiver model: which stations it hears and how strongly.
#include "receiver.hpp"

#include <fms_api.h>
#include <gtest/gtest.h>

#include "builtin_stations.hpp"

namespace fmsim {
namespace {

// Checks the built-in station list and the receiver model built on it, which tells how strong a
// frequency is, which station stands there and where a seek ends. The expected numbers depend on
// particular built-in stations, such as those on 99.5 and 102.7 MHz, so changing the list can
// break them.
TEST(BuiltinStations, CoverBothBandsWithVariedRds) {
    const StationList list = builtinStations();
    EXPECT_GE(list.size(), 8u);
    size_t band1Only = 0, band0Only = 0, withoutRds = 0, halfHourOffsets = 0;
    for (const auto &s : list) {
        band1Only += s.frequencyKHz < 87500;
        band0Only += s.frequencyKHz > 91000;
        withoutRds += !s.hasRds;
        // Compared with 0 and not with 1, since a negative odd offset leaves a remainder of -1.
        halfHourOffsets += s.sendsClock && s.clockOffsetHalfHours % 2 != 0;
    }
    EXPECT_GE(band1Only, 2u);
    EXPECT_GE(band0Only, 2u);
    EXPECT_EQ(withoutRds, 1u);
    EXPECT_GE(halfHourOffsets, 1u);
}

TEST(ReceiverModel, SignalOfStationsAndNoiseBetweenThem) {
    const ReceiverModel rx(builtinStations());
    EXPECT_EQ(rx.signalAt(99500), 72u);
    EXPECT_EQ(rx.signalAt(99520), 72u);  // within the capture range
    EXPECT_LE(rx.signalAt(99600), 12u);
    EXPECT_EQ(rx.signalAt(99600), rx.signalAt(99600));  // the same noise each time
    EXPECT_EQ(rx.stationAt(100000), nullptr);
}

TEST(ReceiverModel, SeekCountsItsSteps) {
    const ReceiverModel rx(builtinStations());
    const SeekOutcome up = rx.seek(99500, true, 30, 0);
    EXPECT_EQ(up.frequencyKHz, 102700u);
    EXPECT_EQ(up.status, FMS_SEEK_SUCCESSED);
    // (102700 - 99500) / 100 = 32 steps of 100 kHz; the seek to the edge below counts (91000 -
    // 90100) / 100 = 9.
    EXPECT_EQ(up.steps, 32u);
    const SeekOutcome edge = rx.seek(90100, true, 30, 1);
    EXPECT_EQ(edge.frequencyKHz, 91000u);
    EXPECT_EQ(edge.status, FMS_SEEK_REACHED_BAND_LIMIT);
    EXPECT_EQ(edge.steps, 9u);
}

}  // namespace
}  // namespace fmsim
