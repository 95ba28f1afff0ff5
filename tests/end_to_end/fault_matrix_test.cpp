// selvor and tavrin on the simulated stack with each of its faults: a stack that never
// answers, refuses, answers twice or late, calls back from inside its lifecycle entries,
// floods events while the client closes, lacks an entry, or is not there at all.
//
// Each row names the call the fault shows in and the result that selvor.h (or tavrin.h)
// documents for it. Every row must end (the 5000 ms waits are the longest), leak nothing (the
// ASan run checks at exit), and leave a library that opens and works again: open, power on,
// tune, read a property, close. gtest_discover_tests runs each row in a process of its own.
#include <fm_platform.h>
#include <gtest/gtest.h>
#include <selvor.h>
#include <tavrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <debug_lines.hpp>
#include <environment.hpp>
#include <lib_file.hpp>
#include <mutex>
#include <platform.hpp>
#include <string>
#include <test_hooks.hpp>
#include <thread>
#include <utf16_format.hpp>
#include <vector>

namespace {

constexpr uint32_t kUntouched = 0xDEADBEEF;
// RADIOKAT, a built-in station of the simulator.
constexpr uint32_t kStationKHz = 99500;
constexpr uint32_t kStationSignal = 72;
constexpr const char16_t *kStationPs = u"RADIOKAT";
// RDS 20 times faster: the station's name is decoded within a fraction of a second.
constexpr const char *kRdsSpeed = "20";
// The longest the test itself waits for something that must come.
constexpr auto kArrival = std::chrono::seconds(5);
// A late answer comes this long after its request: after the library's 5000 ms wait.
const std::string kLate = ":5200";
constexpr int kFloodThreads = 4;

using fm_test_support::DebugLines;

// Where the fault shows.
enum class Step {
    Open,      // FMOpen (RdsInit): expected is the last-error value, 0 when the open succeeds
    PowerOn,   // FMPowerOn on, band 0
    PowerOff,  // FMPowerOn off
    Seek,      // FMSeek up
    SetProp,   // FMSetProp of property
    GetProp,   // FMGetProp of property, on the station
    Use,       // an entry that is never called: the usual work goes on as without the fault
    Close,     // FMClose (RdsExit)
};

enum class Client { Selvor, Tavrin };
enum class Stray { Unseen, Ignored, Handled };
// The debug line of the one event of no known type among the stack's unasked events.
constexpr const char *kStrayEventLine = "Invalid event type: 0 ";

struct Row {
    Row(std::string rowName, std::string rowFaults, Step rowStep, uint32_t result,
        uint32_t rowProperty = 0)
        : name(std::move(rowName)),
          faults(std::move(rowFaults)),
          step(rowStep),
          expected(result),
          property(rowProperty) {}
    Row answered() const {
        Row r = *this;
        r.isAnswered = true;
        return r;
    }
    Row arriving(std::string line, size_t times = 1) const {
        Row r = *this;
        r.arrivesLater = std::move(line);
        r.arrivals = times;
        return r;
    }
    Row onTavrin() const {
        Row r = *this;
        r.client = Client::Tavrin;
        return r;
    }
    Row lacking(std::u16string entry) const {
        Row r = *this;
        r.missingEntry = std::move(entry);
        return r;
    }
    // The stack's unasked events (callback:, flood:) reach the session, or are ignored.
    Row eventsHandled(bool handled) const {
        Row r = *this;
        r.strayEvents = handled ? Stray::Handled : Stray::Ignored;
        return r;
    }
    Row withoutStack() const {
        Row r = *this;
        r.noStack = true;
        return r;
    }
    // The fault shows in the power-on before the step too.
    Row poweringOnGives(uint32_t result) const {
        Row r = *this;
        r.powerOnResult = result;
        return r;
    }

    std::string name;
    std::string faults;  // FM_SIM_FAULTS
    Step step;
    uint32_t expected;  // the documented result of the step
    uint32_t property;
    // The stack's answer to the step reaches the library: a seek or a tune is notified, and
    // a read gives the same value twice.
    bool isAnswered = false;
    // A debug line that arrives in the session by the end of the step, at least `arrivals`
    // times (a late answer, a duplicate).
    std::string arrivesLater;
    size_t arrivals = 1;
    Client client = Client::Selvor;
    std::u16string missingEntry;  // the stack lacks this entry
    bool noStack = false;         // no stack file at all
    Stray strayEvents = Stray::Unseen;
    uint32_t powerOnResult = FM_ERROR_SUCCESS;  // of the power-on before another step
};

void PrintTo(const Row &row, std::ostream *out) {
    *out << row.name;
}

// The value each settable property is set to (the other one when it holds that value
// already), and whether it reads back as set (the mute reads as the state the stack's code
// stands for, the volume in the steps of the wave-output word).
struct Setting {
    uint32_t property;
    uint32_t value;
    uint32_t other;
    bool readsBack;
};
constexpr Setting kSettings[] = {
    {FM_PROP_AF, 1, 2, true},
    {FM_PROP_AUDIO_PATH, 1, 2, true},
    {FM_PROP_BAND, 1, 0, true},
    {FM_PROP_DEEMPHASIS, 1, 0, true},
    {FM_PROP_FREQUENCY, 95000, 96000, true},
    {FM_PROP_SEARCH_LEVEL, 25, 26, true},
    {FM_PROP_MONO_STEREO, 1, 0, true},
    {FM_PROP_MUTE, 1, 1, false},
    {FM_PROP_STEREO_BLEND, 1, 0, true},
    {FM_PROP_VOLUME, 40, 40, false},
};

const Setting &settingOf(uint32_t property) {
    for (const Setting &s : kSettings)
        if (s.property == property) return s;
    ADD_FAILURE() << "no setting for property " << property;
    return kSettings[0];
}

// Collects the session's notifications through the registered event.
class Notifications {
  public:
    Notifications() : event_(PlatformCreateEvent()) {}
    ~Notifications() { PlatformCloseEvent(event_); }
    Notifications(const Notifications &) = delete;
    Notifications &operator=(const Notifications &) = delete;

    void *event() const { return event_; }

    // Waits for a frequency notification with the reason (and the frequency, when given).
    bool waitForFrequency(FmHandle h, uint32_t reason, uint32_t kHz = 0) {
        const auto end = std::chrono::steady_clock::now() + kArrival;
        while (std::chrono::steady_clock::now() < end) {
            FmNotification *record = nullptr;
            while (FMGetNotification(h, &record) == FM_ERROR_SUCCESS && record != nullptr) {
                if (record->kind == FmNotifyFrequency && record->reason == reason &&
                    (kHz == 0 || record->frequency == kHz))
                    return true;
            }
            PlatformWaitEvent(event_, 50);
        }
        return false;
    }

  private:
    void *event_;
};

std::u16string psName() {
    RdsChar name[RDS_PS_UNITS] = {};
    RdsGetPSname(name);
    return name;
}

bool waitForPs(const char16_t *ps) {
    const auto end = std::chrono::steady_clock::now() + kArrival;
    while (std::chrono::steady_clock::now() < end) {
        if (psName() == ps) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class FaultMatrixTest : public ::testing::TestWithParam<Row> {
  protected:
    void SetUp() override {
        FMSetDebugFunction(&DebugLines::capture);
        DebugLines::clear();
        fmtest::setEnv("FM_SIM_SPEED", kRdsSpeed);
        useStack("");
    }
    void TearDown() override {
        FMSetDebugFunction(nullptr);
        fmtest::unsetEnv("FM_SIM_FAULTS");
        fmtest::unsetEnv("FM_SIM_SPEED");
        platform::hooks::clearModulePaths();
    }

    // The simulated stack with the faults, or a stack that lacks an entry, or none.
    static void useStack(const std::string &faults, const std::u16string &missingEntry = u"",
                         bool noStack = false) {
        fmtest::setEnv("FM_SIM_FAULTS", faults.c_str());
        platform::hooks::clearModulePaths();
        const std::string dir = noStack ? std::string(FM_LIB_DIR) + "/no-stack-here" : FM_LIB_DIR;
        platform::hooks::setModulePath(u"FMS_API.dll", dir + "/" FM_LIB_NAME("FMS_API"));
        if (!missingEntry.empty()) platform::hooks::setHiddenSymbols({missingEntry});
    }

    static FmHandle open(Client client) {
        return client == Client::Selvor ? FMOpen(0) : static_cast<FmHandle>(RdsInit());
    }
    static uint32_t close(Client client, FmHandle h) {
        if (client == Client::Selvor) return FMClose(h);
        return RdsExit() == 0 ? FM_ERROR_SUCCESS : FM_ERROR_INVALID_PARAMETER;
    }

    // Powered on, on the station, with its signal read; with tavrin also its name decoded.
    static void work(Client client, FmHandle h, Notifications &notes) {
        ASSERT_EQ(FMSetProp(h, FM_PROP_FREQUENCY, kStationKHz), FM_ERROR_SUCCESS);
        if (client == Client::Selvor) {
            EXPECT_TRUE(notes.waitForFrequency(h, FM_REASON_TUNED, kStationKHz));
        } else {
            EXPECT_TRUE(waitForPs(kStationPs))
                << "PS so far: " << platform::toUtf8(psName().c_str());
        }
        uint32_t signal = kUntouched;
        EXPECT_EQ(FMGetProp(h, FM_PROP_RSSI, &signal), FM_ERROR_SUCCESS);
        EXPECT_EQ(signal, kStationSignal);
    }

    // The library opens and works again on a stack without faults.
    static void worksAgain(Client client) {
        SCOPED_TRACE("works again");
        useStack("");
        Notifications notes;
        FmHandle h = open(client);
        ASSERT_NE(h, nullptr) << "last error " << PlatformGetLastError();
        if (client == Client::Selvor) {
            EXPECT_EQ(FMRegisterEvent(h, notes.event()), FM_ERROR_SUCCESS);
        }
        // Whatever the last session's stack sent, the new session sees the receiver off.
        EXPECT_EQ(FMSeek(h, FM_SEEK_UP), FM_ERROR_NOT_READY);
        EXPECT_EQ(FMPowerOn(h, 1, 0), FM_ERROR_SUCCESS);
        work(client, h, notes);
        EXPECT_EQ(close(client, h), FM_ERROR_SUCCESS);
    }

    static void runStep(const Row &row, FmHandle h, Notifications &notes);
};

void FaultMatrixTest::runStep(const Row &row, FmHandle h, Notifications &notes) {
    switch (row.step) {
        case Step::Open:
        case Step::Close:
            break;
        case Step::PowerOn:
            break;  // done by the caller
        case Step::PowerOff:
            EXPECT_EQ(FMPowerOn(h, 0, 0), row.expected);
            break;
        case Step::Seek:
            EXPECT_EQ(FMSeek(h, FM_SEEK_UP), row.expected);
            if (row.isAnswered) {
                EXPECT_TRUE(notes.waitForFrequency(h, FM_REASON_SEEK_ENDED));
            }
            break;
        case Step::SetProp: {
            const Setting &s = settingOf(row.property);
            uint32_t before = kUntouched;
            if (s.readsBack) {
                ASSERT_EQ(FMGetProp(h, s.property, &before), FM_ERROR_SUCCESS);
            }
            const uint32_t value = before == s.value ? s.other : s.value;
            EXPECT_EQ(FMSetProp(h, s.property, value), row.expected);
            if (row.isAnswered) {
                EXPECT_TRUE(notes.waitForFrequency(h, FM_REASON_TUNED, value));
            }
            if (s.readsBack) {
                // A refused setting leaves what is read as it was; an accepted one took effect,
                // answered or not.
                uint32_t after = kUntouched;
                EXPECT_EQ(FMGetProp(h, s.property, &after), FM_ERROR_SUCCESS);
                EXPECT_EQ(after, row.expected == FM_ERROR_SUCCESS ? value : before);
            }
            break;
        }
        case Step::GetProp: {
            ASSERT_EQ(FMSetProp(h, FM_PROP_FREQUENCY, kStationKHz), FM_ERROR_SUCCESS);
            uint32_t value = kUntouched;
            EXPECT_EQ(FMGetProp(h, row.property, &value), row.expected);
            if (row.expected != FM_ERROR_SUCCESS) {
                EXPECT_EQ(value, kUntouched);
            } else {
                EXPECT_NE(value, kUntouched);
                if (row.property == FM_PROP_RSSI) {
                    EXPECT_EQ(value, kStationSignal);
                }
            }
            if (row.isAnswered) {
                uint32_t again = kUntouched;
                EXPECT_EQ(FMGetProp(h, row.property, &again), FM_ERROR_SUCCESS);
                EXPECT_EQ(again, value);
            }
            break;
        }
        case Step::Use:
            work(row.client, h, notes);
            EXPECT_EQ(FMSeek(h, FM_SEEK_UP), FM_ERROR_SUCCESS);
            EXPECT_TRUE(notes.waitForFrequency(h, FM_REASON_SEEK_ENDED));
            break;
    }
    if (!row.arrivesLater.empty()) {
        EXPECT_TRUE(DebugLines::waitFor(row.arrivesLater, row.arrivals)) << row.arrivesLater;
    }
}

TEST_P(FaultMatrixTest, DocumentedResultThenWorksAgain) {
    const Row &row = GetParam();
    useStack(row.faults, row.missingEntry, row.noStack);
    {
        SCOPED_TRACE(row.faults);
        Notifications notes;
        PlatformSetLastError(0);
        FmHandle h = open(row.client);
        if (row.step == Step::Open && row.expected != FM_ERROR_SUCCESS) {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(PlatformGetLastError(), row.expected);
            if (!row.missingEntry.empty()) {
                EXPECT_EQ(DebugLines::count("Failed to load '" +
                                            platform::toUtf8(row.missingEntry.c_str()) + "'"),
                          1u);
            }
            if (row.client == Client::Tavrin) {
                EXPECT_EQ(RdsExit(), -1);  // nothing was left open
            }
        } else {
            ASSERT_NE(h, nullptr) << "last error " << PlatformGetLastError();
            if (row.client == Client::Selvor) {
                ASSERT_EQ(FMRegisterEvent(h, notes.event()), FM_ERROR_SUCCESS);
            }
            if (row.strayEvents == Stray::Ignored) {
                // What the stack sent from inside FM_Create did not reach the session.
                EXPECT_EQ(DebugLines::count(kStrayEventLine), 0u);
                EXPECT_EQ(FMSeek(h, FM_SEEK_UP), FM_ERROR_NOT_READY);
            }
            EXPECT_EQ(FMPowerOn(h, 1, 0),
                      row.step == Step::PowerOn ? row.expected : row.powerOnResult);
            runStep(row, h, notes);
            if (row.step == Step::Close) {
                work(row.client, h, notes);
            }

            // A client thread fetches notifications all through the close, as it may.
            std::atomic<bool> closed{false};
            std::atomic<uint32_t> strayResults{0};
            std::thread fetcher;
            if (row.client == Client::Selvor) {
                fetcher = std::thread([&] {
                    while (!closed.load()) {
                        FmNotification *record = nullptr;
                        const uint32_t result = FMGetNotification(h, &record);
                        if (result != FM_ERROR_SUCCESS && result != FM_ERROR_INVALID_PARAMETER)
                            strayResults.fetch_add(1);
                    }
                });
            }
            EXPECT_EQ(close(row.client, h), FM_ERROR_SUCCESS);
            closed.store(true);
            if (fetcher.joinable()) fetcher.join();
            EXPECT_EQ(strayResults.load(), 0u);
            if (row.strayEvents == Stray::Handled) {
                EXPECT_GT(DebugLines::count(kStrayEventLine), 0u);
            }
        }
    }
    worksAgain(row.client);
}

std::string rowName(const ::testing::TestParamInfo<Row> &info) {
    return info.param.name;
}

// The 23 entries that the stack answers with a command status, silenced one at a time: the
// waits that need the answer end after 5000 ms with FM_ERROR_GEN_FAILURE; nothing else waits.
const Row kSilentRows[] = {
    Row("FM_Enable", "silent:FM_Enable", Step::PowerOn, FM_ERROR_GEN_FAILURE),
    Row("FM_Disable", "silent:FM_Disable", Step::PowerOff, FM_ERROR_GEN_FAILURE),
    Row("FM_MuteRadio", "silent:FM_MuteRadio", Step::SetProp, FM_ERROR_SUCCESS, FM_PROP_MUTE),
    Row("FM_SetBand", "silent:FM_SetBand", Step::SetProp, FM_ERROR_SUCCESS, FM_PROP_BAND),
    Row("FM_SetDeemphasisMode", "silent:FM_SetDeemphasisMode", Step::SetProp, FM_ERROR_SUCCESS,
        FM_PROP_DEEMPHASIS),
    Row("FM_Seek", "silent:FM_Seek", Step::Seek, FM_ERROR_SUCCESS),
    Row("FM_RssiSearchLevel", "silent:FM_RssiSearchLevel", Step::SetProp, FM_ERROR_SUCCESS,
        FM_PROP_SEARCH_LEVEL),
    Row("FM_Tune", "silent:FM_Tune", Step::SetProp, FM_ERROR_SUCCESS, FM_PROP_FREQUENCY),
    Row("FM_SetVolume", "silent:FM_SetVolume", Step::SetProp, FM_ERROR_SUCCESS, FM_PROP_VOLUME),
    Row("FM_SetMoSt", "silent:FM_SetMoSt", Step::SetProp, FM_ERROR_SUCCESS, FM_PROP_MONO_STEREO),
    Row("FM_SetRDS", "silent:FM_SetRDS", Step::PowerOn, FM_ERROR_SUCCESS),
    Row("FM_SetStereoBlend", "silent:FM_SetStereoBlend", Step::SetProp, FM_ERROR_SUCCESS,
        FM_PROP_STEREO_BLEND),
    Row("FM_SetAF", "silent:FM_SetAF", Step::SetProp, FM_ERROR_SUCCESS, FM_PROP_AF),
    Row("FM_GetDemphMode", "silent:FM_GetDemphMode", Step::GetProp, FM_ERROR_GEN_FAILURE,
        FM_PROP_DEEMPHASIS),
    Row("FM_GetRSSISearchLevel", "silent:FM_GetRSSISearchLevel", Step::GetProp,
        FM_ERROR_GEN_FAILURE, FM_PROP_SEARCH_LEVEL),
    Row("FM_RssiGet", "silent:FM_RssiGet", Step::GetProp, FM_ERROR_GEN_FAILURE, FM_PROP_RSSI),
    Row("FM_GetMuteMode", "silent:FM_GetMuteMode", Step::GetProp, FM_ERROR_GEN_FAILURE,
        FM_PROP_MUTE),
    Row("FM_GetMoSt", "silent:FM_GetMoSt", Step::GetProp, FM_ERROR_GEN_FAILURE,
        FM_PROP_MONO_STEREO),
    Row("FM_GetMostBlend", "silent:FM_GetMostBlend", Step::GetProp, FM_ERROR_GEN_FAILURE,
        FM_PROP_STEREO_BLEND),
    Row("FM_GetBandMode", "silent:FM_GetBandMode", Step::Use, FM_ERROR_SUCCESS),
    Row("FM_GetCurrentFreq", "silent:FM_GetCurrentFreq", Step::Use, FM_ERROR_SUCCESS),
    Row("FM_GetVolume", "silent:FM_GetVolume", Step::Use, FM_ERROR_SUCCESS),
    Row("FM_GetAFFreq", "silent:FM_GetAFFreq", Step::Use, FM_ERROR_SUCCESS),
};
INSTANTIATE_TEST_SUITE_P(Silent, FaultMatrixTest, ::testing::ValuesIn(kSilentRows), rowName);

// Each of the 33 entries refused (status 1 "failed", no effect).
const Row kRefuseRows[] = {
    Row("FM_GetCurrentStatus", "refuse:FM_GetCurrentStatus", Step::GetProp, FM_ERROR_GEN_FAILURE,
        FM_PROP_STATUS),
    Row("FM_Create", "refuse:FM_Create", Step::Open, FM_ERROR_NOT_READY),
    Row("FM_Init", "refuse:FM_Init", Step::Open, FM_ERROR_NOT_READY),
    Row("FM_Deinit", "refuse:FM_Deinit", Step::Close, FM_ERROR_SUCCESS),
    Row("FM_Destroy", "refuse:FM_Destroy", Step::Close, FM_ERROR_SUCCESS),
    // No report follows a refused power change: the wait ends after 5000 ms.
    Row("FM_Enable", "refuse:FM_Enable", Step::PowerOn, FM_ERROR_GEN_FAILURE),
    Row("FM_Disable", "refuse:FM_Disable", Step::PowerOff, FM_ERROR_GEN_FAILURE),
    Row("FM_MuteRadio", "refuse:FM_MuteRadio", Step::SetProp, FM_ERROR_INVALID_PARAMETER,
        FM_PROP_MUTE),
    Row("FM_GetBandMode", "refuse:FM_GetBandMode", Step::Use, FM_ERROR_SUCCESS),
    // The power-on's band is refused as well: it reports that, and the receiver is on.
    Row("FM_SetBand", "refuse:FM_SetBand", Step::SetProp, FM_ERROR_INVALID_PARAMETER, FM_PROP_BAND)
        .poweringOnGives(FM_ERROR_INVALID_PARAMETER),
    Row("FM_GetDemphMode", "refuse:FM_GetDemphMode", Step::GetProp, FM_ERROR_GEN_FAILURE,
        FM_PROP_DEEMPHASIS),
    Row("FM_SetDeemphasisMode", "refuse:FM_SetDeemphasisMode", Step::SetProp,
        FM_ERROR_INVALID_PARAMETER, FM_PROP_DEEMPHASIS),
    Row("FM_Seek", "refuse:FM_Seek", Step::Seek, FM_ERROR_GEN_FAILURE),
    Row("FM_RssiSearchLevel", "refuse:FM_RssiSearchLevel", Step::SetProp,
        FM_ERROR_INVALID_PARAMETER, FM_PROP_SEARCH_LEVEL),
    Row("FM_GetRSSISearchLevel", "refuse:FM_GetRSSISearchLevel", Step::GetProp,
        FM_ERROR_GEN_FAILURE, FM_PROP_SEARCH_LEVEL),
    Row("FM_Tune", "refuse:FM_Tune", Step::SetProp, FM_ERROR_INVALID_PARAMETER, FM_PROP_FREQUENCY),
    Row("FM_GetCurrentFreq", "refuse:FM_GetCurrentFreq", Step::Use, FM_ERROR_SUCCESS),
    Row("FM_RssiGet", "refuse:FM_RssiGet", Step::GetProp, FM_ERROR_INVALID_PARAMETER, FM_PROP_RSSI),
    Row("FM_SetVolume", "refuse:FM_SetVolume", Step::SetProp, FM_ERROR_SUCCESS, FM_PROP_VOLUME),
    Row("FM_GetVolume", "refuse:FM_GetVolume", Step::Use, FM_ERROR_SUCCESS),
    Row("FM_GetMuteMode", "refuse:FM_GetMuteMode", Step::GetProp, FM_ERROR_GEN_FAILURE,
        FM_PROP_MUTE),
    Row("FM_GetMoSt", "refuse:FM_GetMoSt", Step::GetProp, FM_ERROR_GEN_FAILURE,
        FM_PROP_MONO_STEREO),
    Row("FM_SetMoSt", "refuse:FM_SetMoSt", Step::SetProp, FM_ERROR_INVALID_PARAMETER,
        FM_PROP_MONO_STEREO),
    Row("FM_SetAudioPath", "refuse:FM_SetAudioPath", Step::SetProp, FM_ERROR_INVALID_PARAMETER,
        FM_PROP_AUDIO_PATH),
    Row("FM_SetRDS", "refuse:FM_SetRDS", Step::PowerOn, FM_ERROR_SUCCESS),
    Row("FM_SetRdsRbds", "refuse:FM_SetRdsRbds", Step::Use, FM_ERROR_SUCCESS),
    Row("FM_SetPauseDuration", "refuse:FM_SetPauseDuration", Step::Use, FM_ERROR_SUCCESS),
    Row("FM_SetPauseLevel", "refuse:FM_SetPauseLevel", Step::Use, FM_ERROR_SUCCESS),
    Row("FM_GetMostBlend", "refuse:FM_GetMostBlend", Step::GetProp, FM_ERROR_GEN_FAILURE,
        FM_PROP_STEREO_BLEND),
    Row("FM_SetStereoBlend", "refuse:FM_SetStereoBlend", Step::SetProp, FM_ERROR_INVALID_PARAMETER,
        FM_PROP_STEREO_BLEND),
    Row("FM_GetAFFreq", "refuse:FM_GetAFFreq", Step::Use, FM_ERROR_SUCCESS),
    Row("FM_SetAF", "refuse:FM_SetAF", Step::SetProp, FM_ERROR_INVALID_PARAMETER, FM_PROP_AF),
    Row("FM_AudioEnable", "refuse:FM_AudioEnable", Step::Use, FM_ERROR_SUCCESS),
    Row("FM_Init_tavrin", "refuse:FM_Init", Step::Open, FM_ERROR_NOT_READY).onTavrin(),
};
INSTANTIATE_TEST_SUITE_P(Refuse, FaultMatrixTest, ::testing::ValuesIn(kRefuseRows), rowName);

// The refusal rows are written out, each with its own expectation; an entry added to the
// stack's list needs its row.
TEST(FaultMatrixRows, EveryEntryHasARefusalRow) {
    for (const char *entry : {
#define FMS_ENTRY(ret, name, params) #name,
#include <fms_entries.h>
#undef FMS_ENTRY
         }) {
        const std::string faults = std::string("refuse:") + entry;
        EXPECT_TRUE(std::any_of(std::begin(kRefuseRows), std::end(kRefuseRows),
                                [&](const Row &row) { return row.faults == faults; }))
            << entry;
    }
}

// Every answer that the library acts on delivered twice: the duplicate changes nothing. Each
// answer's status line comes twice (a read is made twice).
const Row kTwiceRows[] = {
    Row("FM_Enable", "twice:FM_Enable", Step::PowerOn, FM_ERROR_SUCCESS)
        .arriving("Status: cmd: power on", 2),
    Row("FM_Disable", "twice:FM_Disable", Step::PowerOff, FM_ERROR_SUCCESS)
        .arriving("Status: cmd: power off", 2),
    Row("FM_Tune", "twice:FM_Tune", Step::SetProp, FM_ERROR_SUCCESS, FM_PROP_FREQUENCY)
        .answered()
        .arriving("Status: cmd: tune", 2),
    Row("FM_Seek", "twice:FM_Seek", Step::Seek, FM_ERROR_SUCCESS)
        .answered()
        .arriving("Status: cmd: seek", 2),
    Row("FM_GetDemphMode", "twice:FM_GetDemphMode", Step::GetProp, FM_ERROR_SUCCESS,
        FM_PROP_DEEMPHASIS)
        .answered()
        .arriving("Status: cmd: get deemphasis mode", 4),
    Row("FM_GetRSSISearchLevel", "twice:FM_GetRSSISearchLevel", Step::GetProp, FM_ERROR_SUCCESS,
        FM_PROP_SEARCH_LEVEL)
        .answered()
        .arriving("Status: cmd: get rssi search level", 4),
    Row("FM_RssiGet", "twice:FM_RssiGet", Step::GetProp, FM_ERROR_SUCCESS, FM_PROP_RSSI)
        .answered()
        .arriving("Status: cmd: get rssi,", 4),
    Row("FM_GetMuteMode", "twice:FM_GetMuteMode", Step::GetProp, FM_ERROR_SUCCESS, FM_PROP_MUTE)
        .answered()
        .arriving("Status: cmd: get mute mode", 4),
    Row("FM_GetMoSt", "twice:FM_GetMoSt", Step::GetProp, FM_ERROR_SUCCESS, FM_PROP_MONO_STEREO)
        .answered()
        .arriving("Status: cmd: get Mo/St,", 4),
    Row("FM_GetMostBlend", "twice:FM_GetMostBlend", Step::GetProp, FM_ERROR_SUCCESS,
        FM_PROP_STEREO_BLEND)
        .answered()
        .arriving("Status: cmd: get Mo/St blend", 4),
};
INSTANTIATE_TEST_SUITE_P(Twice, FaultMatrixTest, ::testing::ValuesIn(kTwiceRows), rowName);

// Answers that come after the library's wait for them has ended: the call fails with
// FM_ERROR_GEN_FAILURE, and the answer, when it comes, harms nothing.
const Row kLateRows[] = {
    Row("FM_Enable", "late:FM_Enable" + kLate, Step::PowerOn, FM_ERROR_GEN_FAILURE)
        .arriving("Status: cmd: power on"),
    Row("FM_Disable", "late:FM_Disable" + kLate, Step::PowerOff, FM_ERROR_GEN_FAILURE)
        .arriving("Status: cmd: power off"),
    Row("FM_GetMoSt", "late:FM_GetMoSt" + kLate, Step::GetProp, FM_ERROR_GEN_FAILURE,
        FM_PROP_MONO_STEREO)
        .arriving("Status: cmd: get Mo/St"),
    Row("FM_RssiGet", "late:FM_RssiGet" + kLate, Step::GetProp, FM_ERROR_GEN_FAILURE, FM_PROP_RSSI)
        .arriving("Status: cmd: get rssi"),
};
INSTANTIATE_TEST_SUITE_P(Late, FaultMatrixTest, ::testing::ValuesIn(kLateRows), rowName);

// Events from inside FM_Create (ignored: the session is not there yet), FM_Destroy and
// FM_Deinit (on the closing thread), and from several threads while the session closes.
const Row kCallbackRows[] = {
    Row("FM_Create", "callback:FM_Create", Step::Open, FM_ERROR_SUCCESS).eventsHandled(false),
    Row("FM_Destroy", "callback:FM_Destroy", Step::Close, FM_ERROR_SUCCESS).eventsHandled(true),
    Row("FM_Deinit", "callback:FM_Deinit", Step::Close, FM_ERROR_SUCCESS).eventsHandled(true),
    Row("FM_Destroy_tavrin", "callback:FM_Destroy", Step::Close, FM_ERROR_SUCCESS)
        .eventsHandled(true)
        .onTavrin(),
    Row("flood", "flood:" + std::to_string(kFloodThreads), Step::Close, FM_ERROR_SUCCESS)
        .eventsHandled(true),
    Row("flood_tavrin", "flood:" + std::to_string(kFloodThreads), Step::Close, FM_ERROR_SUCCESS)
        .eventsHandled(true)
        .onTavrin(),
};
INSTANTIATE_TEST_SUITE_P(Callback, FaultMatrixTest, ::testing::ValuesIn(kCallbackRows), rowName);

// A stack that lacks one of its 33 entries, and no stack at all.
std::vector<Row> missingRows() {
    const char16_t *entries[] = {
#define FMS_ENTRY(ret, name, params) u"" #name,
#include <fms_entries.h>
#undef FMS_ENTRY
    };
    std::vector<Row> rows;
    for (const char16_t *entry : entries)
        rows.push_back(
            Row(platform::toUtf8(entry), "", Step::Open, FM_ERROR_DEVICE_NOT_FOUND).lacking(entry));
    rows.push_back(Row("FM_AudioEnable_tavrin", "", Step::Open, FM_ERROR_DEVICE_NOT_FOUND)
                       .lacking(u"FM_AudioEnable")
                       .onTavrin());
    rows.push_back(Row("no_stack", "", Step::Open, FM_ERROR_OPEN_FAILED).withoutStack());
    rows.push_back(
        Row("no_stack_tavrin", "", Step::Open, FM_ERROR_OPEN_FAILED).withoutStack().onTavrin());
    return rows;
}
INSTANTIATE_TEST_SUITE_P(Missing, FaultMatrixTest, ::testing::ValuesIn(missingRows()), rowName);

}  // namespace
