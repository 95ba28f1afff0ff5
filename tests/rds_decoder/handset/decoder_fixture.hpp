// A fixture that starts every test from the load-time state, captures the debugger output
// and records each callback together with what the getters returned inside it.
#pragma once

#include <gtest/gtest.h>
#include <selvor.h>
#include <tavrin.h>

#include <array>
#include <string>
#include <test_hooks.hpp>
#include <utf16_format.hpp>
#include <vector>

#include "rds_groups.hpp"
#include "rds_state.hpp"
#include "station_events.hpp"

namespace rdstest {

// Building the string from the pointer ends it at the first zero unit, so characters stored behind
// a terminator do not show. The buffer starts zeroed and is therefore terminated even where the
// getter writes nothing.
inline std::u16string psName() {
    char16_t buffer[RDS_PS_UNITS] = {};
    RdsGetPSname(buffer);
    return buffer;
}

inline std::u16string radioText() {
    char16_t buffer[RDS_TEXT_UNITS] = {};
    RdsGetTxt(buffer);
    return buffer;
}

struct ProgrammeInfo {
    int32_t country, area, reference, trafficFlags, programType, musicSpeech;
    bool operator==(const ProgrammeInfo &) const = default;
};
inline ProgrammeInfo programmeInfo() {
    ProgrammeInfo p{};
    RdsGetPI(&p.country, &p.area, &p.reference, &p.trafficFlags, &p.programType, &p.musicSpeech);
    return p;
}

inline std::array<int32_t, 4> decoderInfo() {
    std::array<int32_t, 4> d{};
    RdsGetDI(&d[0], &d[1], &d[2], &d[3]);
    return d;
}

inline std::array<int32_t, 3> groupInfo() {  // seen 8A, 14A, 4A
    std::array<int32_t, 3> g{};
    RdsGetGroupInfo(&g[0], &g[1], &g[2]);
    return g;
}

// The field order matches the outputs of RdsGetDate, and tests fill this struct by position, so
// reordering fields would silently change what they expect.
struct DateInfo {
    int32_t localOffset, hour, minute, year, month, day, weekday, weekNumber, weekYear;
    bool operator==(const DateInfo &) const = default;
};
inline DateInfo dateInfo() {
    DateInfo d{};
    RdsGetDate(&d.localOffset, &d.hour, &d.minute, &d.year, &d.month, &d.day, &d.weekday,
               &d.weekNumber, &d.weekYear);
    return d;
}

// Everything a client can read.
struct Snapshot {
    std::u16string ps, text;
    ProgrammeInfo pi;
    std::array<int32_t, 4> di;
    std::array<int32_t, 3> seen;
    DateInfo date;
    int32_t frequency;
    bool operator==(const Snapshot &) const = default;
};
// Each getter is a separate call. Values from different getters can therefore belong to different
// moments when another thread is decoding.
inline Snapshot snapshot() {
    return {psName(),    radioText(), programmeInfo(),  decoderInfo(),
            groupInfo(), dateInfo(),  RdsGetFrequency()};
}

// One callback with the state the client saw from inside it.
struct CallbackRecord {
    int32_t code;
    Snapshot seen;
};

// Shared by the whole process, because the callback is a plain function that receives only a code
// and has no way to reach the fixture. Tests that look at single steps clear it between them.
inline std::vector<CallbackRecord> &callbackRecords() {
    static std::vector<CallbackRecord> records;
    return records;
}

inline void recordingCallback(int32_t code) {
    callbackRecords().push_back({code, snapshot()});
}

// errorFlags: the RDS_BLOCK_x_ERRORED flags of the blocks that arrived with errors.
inline void decode(const Group &g, uint32_t errorFlags = 0) {
    tavrin::decodeGroup(g[0], g[1], g[2], g[3], errorFlags);
}

// Clears the decoder before and after each test, because its state is global and would otherwise
// reach the next one. Tests count on no callback being registered after SetUp and register their
// own.
class DecoderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tavrin::clearState();
        callbackRecords().clear();
        platform::hooks::setDebugSink([this](const char16_t *line) { lines.emplace_back(line); });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture and must be gone before the object is
        // destroyed.
        platform::hooks::setDebugSink(nullptr);
        tavrin::clearState();
        callbackRecords().clear();
    }

    std::vector<int32_t> callbackCodes() const {
        std::vector<int32_t> codes;
        for (const CallbackRecord &r : callbackRecords()) codes.push_back(r.code);
        return codes;
    }

    std::vector<std::u16string> lines;
};

}  // namespace rdstest
