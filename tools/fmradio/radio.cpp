#include "radio.hpp"

#include <fm_platform.h>
#include <selvor.h>
#include <tavrin.h>
#include <tavrin_extended.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "errors.hpp"
#include "interrupt.hpp"
#include "rds_text.hpp"

namespace fmradio {
namespace {

constexpr uint32_t kCombinedBand = 2;
constexpr auto kTuneTimeout = std::chrono::milliseconds(6000);
constexpr auto kSeekTimeout = std::chrono::milliseconds(20000);
// A station without RDS: not one block in this many group times (the receiver's
// synchroniser needs about two groups before the first one reaches the decoder).
constexpr double kGroupsWithoutRds = 8.0;
constexpr double kGroupMs = 1000.0 * 104.0 / 1187.5;  // 104 bits at 1187.5 bit/s
// However fast the simulated RDS runs, a stack hands its bytes over in chunks some tens of
// milliseconds apart, and a seek's end comes before the first of them.
constexpr double kNoRdsFloorMs = 300.0;
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// Word 1 of the stack's status record (FM_PROP_STATUS), as both stacks fill it
// (fm_stack_sim/README.md, fm_stack_v4l2/README.md): RDS switched on, a seek under way, and RDS
// flowing to the client. A stack that sends RDS only when it has some clears the last one on
// a station without RDS; one that cannot tell keeps it set, and the block count decides.
constexpr uint32_t kStatusRdsOn = 0x02;
constexpr uint32_t kStatusSeeking = 0x08;
constexpr uint32_t kStatusRdsFlowing = 0x10;
// The status is read once the station has had this many group times to start its RDS.
constexpr double kGroupsBeforeStatus = 2.0;

// Whether any RDS block has reached the decoder since the station's first group cleared it.
bool blocksArrived() {
    RdsExBlockErrorRate rate{};
    return RdsExGetBlockErrorRate(&rate) == 0 && rate.countedBlocks > 0;
}

// tavrin calls a plain function: it reaches the open radio through this.
std::mutex gRadioLock;
Radio *gRadio = nullptr;  // guarded by gRadioLock

// The cast drops fractions: 6000 ms gives "6 s", 1500 ms would give "1 s".
std::string seconds(std::chrono::milliseconds wait) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " s";
}

// utf16ToUtf8 strips the text's own line end, so the newline in the format ends the line exactly
// once.
void printSelvorDebug(const FmChar *text) {
    std::fprintf(stderr, "selvor: %s\n", utf16ToUtf8(text).c_str());
}

void printTavrinDebug(const PlatformChar *text, void *) {
    std::fprintf(stderr, "tavrin: %s\n", utf16ToUtf8(text).c_str());
}

// The simulated stack reads its settings from the environment when it starts.
void setEnvironment(const char *name, const std::string &value) {
#if defined(_WIN32)
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

}  // namespace

std::unique_ptr<Radio> Radio::open(const Options &options, std::string *error) {
    // The stack reads its settings when it initialises: set them before the session opens.
    if (!options.stationsFile.empty()) {
        std::error_code ec;
        const auto path = std::filesystem::absolute(options.stationsFile, ec);
        const auto status = std::filesystem::status(path, ec);
        const std::string named = "station file \"" + options.stationsFile + "\"";
        if (ec || !std::filesystem::exists(status)) {
            *error = named + " not found";
            return nullptr;
        }
        if (std::filesystem::is_directory(status)) {
            *error = named + " is a directory: give a JSON file of stations";
            return nullptr;
        }
        if (!std::filesystem::is_regular_file(status)) {
            *error = named + " is not a regular file: give a JSON file of stations";
            return nullptr;
        }
        setEnvironment("FM_SIM_STATIONS", path.string());
    }
    if (options.speed) setEnvironment("FM_SIM_SPEED", std::to_string(*options.speed));
    if (options.debug) {
        FMSetDebugFunction(&printSelvorDebug);
        PlatformAttachDebugger(&printTavrinDebug, nullptr);
    }

    std::unique_ptr<Radio> radio(new Radio());
    radio->stackFile_ = findStack(options, error);
    if (radio->stackFile_.path.empty() && !error->empty()) return nullptr;
    radio->loadedStack_ = LoadedStack::load(radio->stackFile_, error);
    if (!radio->loadedStack_) return nullptr;
    radio->rbds_ = options.rbds;
    radio->wake_ = interruptWakeEvent();
    radio->speed_ = options.speed.value_or(1.0);
    {
        std::lock_guard<std::mutex> lock(gRadioLock);
        gRadio = radio.get();
    }
    RdsRegisterCallback(&Radio::onRdsCallback);
    {
        // The stack loads its stations inside RdsInit (in FM_Init, on this thread), which can
        // take seconds for a large file and polls no interrupt flag; nothing is powered yet.
        const EndOnInterrupt whileLoading;
        radio->handle_ = RdsInit();
    }
    if (radio->handle_ == nullptr) {
        const uint32_t why = PlatformGetLastError();
        // The simulator writes what is wrong with a station file on stderr and fails its
        // initialisation: a second line about the session would only hide it.
        const bool stationFileRefused = !options.stationsFile.empty() &&
                                        why == FM_ERROR_NOT_READY &&
                                        radio->stackFile_.kind == StackFile::Kind::Simulator;
        *error = stationFileRefused
                     ? ""
                     : "cannot open the FM session: " + describeError(RadioCall::Open, why);
        return nullptr;
    }
    const uint32_t result = FMPowerOn(radio->handle_, 1, kCombinedBand);
    if (result != FM_ERROR_SUCCESS) {
        *error = "cannot power the receiver on: " + describeError(RadioCall::PowerOn, result);
        return nullptr;
    }
    return radio;
}

Radio::~Radio() {
    // The handle is null when RdsInit failed, and then there is no session to power off or exit.
    // gRadioLock is not held during these calls, so a callback arriving meanwhile can still take
    // it and finish.
    if (handle_ != nullptr) {
        FMPowerOn(handle_, 0, 0);
        RdsExit();
    }
    RdsRegisterCallback(nullptr);
    std::lock_guard<std::mutex> lock(gRadioLock);
    // Taking the lock waits for a running onRdsCallback to return; later ones see a null gRadio
    // and do nothing. The comparison leaves the pointer alone if another Radio has replaced it.
    if (gRadio == this) gRadio = nullptr;
}

// The lock is held for the whole of onCallback, which keeps the Radio from being destroyed under
// it. Code reached from onCallback must therefore not take gRadioLock again.
void Radio::onRdsCallback(int32_t code) {
    std::lock_guard<std::mutex> lock(gRadioLock);
    if (gRadio != nullptr) gRadio->onCallback(code);
}

void Radio::onCallback(int32_t code) {
    // Runs on tavrin's pump thread, between two groups: what the full view holds now is
    // queued, so that no name is lost however fast the station changes it.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (code >= RdsCbFrequencyBase) {
            ++frequencyGeneration_;
            lastChange_ = {static_cast<uint32_t>(RdsGetFrequency()), code - RdsCbFrequencyBase};
            changesAtTune_ = RdsExGetChangeCount();
            changesSampled_ = changesAtTune_;
            announced_ = {};
            queueLocked(readLocked());
        } else if (code == RdsCbPsName || code == RdsCbRadioText || code == RdsCbClockTime) {
            if (!announceLocked(code)) return;
        } else {
            return;
        }
    }
    PlatformSetEvent(wake_);
    changed_.notify_all();
}

StationSnapshot Radio::readLocked() {
    // The count is read before the values: a count past the tune's means the new station's
    // first group has cleared the view, whatever arrives while the values are read.
    const bool fresh = RdsExGetChangeCount() != changesAtTune_;
    return readStationSnapshot(static_cast<uint32_t>(RdsGetFrequency()), fresh, rbds_);
}

bool Radio::sampleLocked() {
    const uint32_t changes = RdsExGetChangeCount();
    if (changes == changesSampled_) return false;
    changesSampled_ = changes;
    queueLocked(readLocked());
    return true;
}

bool Radio::announceLocked(int32_t code) {
    const uint32_t changes = RdsExGetChangeCount();
    if (changes == changesSampled_) return false;
    StationSnapshot s = readLocked();
    // A value announced again as it was (a radiotext sent anew under the other A/B flag, a
    // replayed log that starts over) shows nothing new: nobody is woken for it, and the
    // next read of the view brings whatever else changed.
    std::string &last = code == RdsCbPsName      ? announced_.ps
                        : code == RdsCbRadioText ? announced_.radioText
                                                 : announced_.clockTime;
    const std::string &now = code == RdsCbPsName      ? s.ps
                             : code == RdsCbRadioText ? s.radioText
                                                      : s.clockTime;
    if (now == last) return false;
    last = now;
    changesSampled_ = changes;
    queueLocked(std::move(s));
    return true;
}

void Radio::queueLocked(StationSnapshot s) {
    // A client that stops reading (its output blocked) must not grow the queue without end.
    if (snapshots_.size() >= kMaxQueued) snapshots_.erase(snapshots_.begin());
    snapshots_.push_back(std::move(s));
}

bool Radio::viewChanged() {
    std::lock_guard<std::mutex> lock(mutex_);
    return RdsExGetChangeCount() != changesSampled_;
}

uint64_t Radio::frequencyGeneration() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frequencyGeneration_;
}

FrequencyChange Radio::lastFrequencyChange() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastChange_;
}

// Gives the latest change, which need not be the first one after the count passed in; *out is
// untouched on a timeout.
bool Radio::waitFrequencyChange(uint64_t after, std::chrono::milliseconds timeout,
                                FrequencyChange *out) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return frequencyGeneration_ > after; }))
        return false;
    *out = lastChange_;
    return true;
}

bool Radio::tune(uint32_t kHz, std::string *error, uint32_t *resultOut) {
    const uint64_t gen = frequencyGeneration();
    const uint32_t result = FMSetProp(handle_, FM_PROP_FREQUENCY, kHz);
    if (resultOut != nullptr) *resultOut = result;
    if (result != FM_ERROR_SUCCESS) {
        *error =
            "cannot tune to " + formatMHz(kHz) + " MHz: " + describeError(RadioCall::Tune, result);
        return false;
    }
    FrequencyChange change{};
    if (!waitFrequencyChange(gen, kTuneTimeout, &change)) {
        *error = "the tune to " + formatMHz(kHz) +
                 " MHz failed: the receiver did not report it within " + seconds(kTuneTimeout) +
                 " (the stack failed the tune or did not answer)";
        return false;
    }
    return true;
}

// The end of this seek shows up as a Frequency event in takeEvents() and as a higher
// frequencyGeneration().
uint32_t Radio::startSeek(bool up) {
    return FMSeek(handle_, up ? FM_SEEK_UP : FM_SEEK_DOWN);
}

std::optional<FrequencyChange> Radio::seek(bool up, std::string *error) {
    const uint64_t gen = frequencyGeneration();
    const uint32_t result = FMSeek(handle_, up ? FM_SEEK_UP : FM_SEEK_DOWN);
    if (result != FM_ERROR_SUCCESS) {
        *error = std::string("cannot seek ") + (up ? "up" : "down") + ": " +
                 describeError(RadioCall::Seek, result);
        return std::nullopt;
    }
    FrequencyChange change{};
    if (!waitFrequencyChange(gen, kSeekTimeout, &change)) {
        *error = "the seek failed: the receiver did not report its end within " +
                 seconds(kSeekTimeout) + " (the stack failed the seek or did not answer)";
        return std::nullopt;
    }
    if (change.reason == static_cast<int>(FM_REASON_SEEK_FAILED)) {
        *error = std::string("the seek ") + (up ? "up" : "down") + " failed at " +
                 formatMHz(change.frequencyKHz) + " MHz: the stack answered it as failed";
        return std::nullopt;
    }
    return change;
}

bool Radio::tuneBottom(uint32_t *bottomKHz, std::string *error) {
    uint32_t result = FM_ERROR_SUCCESS;
    if (tune(kLowestKHz, error, &result)) {
        *bottomKHz = kLowestKHz;
        return true;
    }
    if (result != FM_ERROR_INVALID_PARAMETER) return false;
    // A receiver without the lower band refuses its frequencies: it starts at band 0. One
    // that covers only a piece of the band (a recording of 2.4 MHz) refuses that too: its
    // bottom is the first channel it takes. A refusal comes back at once, without a wait.
    std::string again;
    for (uint32_t kHz = kBand0BottomKHz; kHz <= kTopKHz; kHz += kBottomStepKHz) {
        if (tune(kHz, &again, &result)) {
            error->clear();
            *bottomKHz = kHz;
            return true;
        }
        if (result != FM_ERROR_INVALID_PARAMETER) {
            *error = again;
            return false;
        }
    }
    return false;
}

bool Radio::rdsFlowing() {
    uint32_t status = 0;
    // A stack that gives no status leaves the decision to the blocks.
    if (FMGetProp(handle_, FM_PROP_STATUS, &status) != FM_ERROR_SUCCESS) return true;
    if ((status & kStatusSeeking) != 0) return true;  // not settled on the station yet
    return (status & kStatusRdsOn) != 0 && (status & kStatusRdsFlowing) != 0;
}

bool Radio::waitForPs(std::chrono::milliseconds timeout) {
    using std::chrono::milliseconds;
    const auto start = std::chrono::steady_clock::now();
    const double groupMs = kGroupMs / std::max(speed_, 1.0);
    const auto noBlocks =
        milliseconds(static_cast<int64_t>(std::max(kNoRdsFloorMs, kGroupsWithoutRds * groupMs)));
    const auto statusAfter = milliseconds(static_cast<int64_t>(kGroupsBeforeStatus * groupMs));
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        const StationSnapshot s = readLocked();
        if (!s.ps.empty()) return true;
        if (interrupted()) return false;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= timeout) return false;
        const bool anyBlock =
            s.hasRds || (RdsExGetChangeCount() != changesAtTune_ && blocksArrived());
        // The stack says no RDS flows on this station, or not one block, clean or errored,
        // came in a few group times: the station sends no RDS.
        if (!anyBlock && waited >= noBlocks) return false;
        if (!anyBlock && waited >= statusAfter) {
            // The stack is asked without the lock, which the pump's callback takes.
            lock.unlock();
            const bool flowing = rdsFlowing();
            lock.lock();
            if (!flowing) return false;
        }
        changed_.wait_for(lock, kPollInterval);
    }
}

bool Radio::waitForRadioText(std::chrono::milliseconds timeout) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        const StationSnapshot s = readLocked();
        if (!s.radioText.empty() && !s.radioTextPartial) return true;
        if (interrupted()) return false;
        if (std::chrono::steady_clock::now() - start >= timeout) return false;
        changed_.wait_for(lock, kPollInterval);
    }
}

// A failed read gives 0, which callers cannot tell from a real level of 0; searchLevel() and
// volume() do the same.
uint32_t Radio::signal() {
    uint32_t v = 0;
    return FMGetProp(handle_, FM_PROP_RSSI, &v) == FM_ERROR_SUCCESS ? v : 0;
}

uint32_t Radio::searchLevel() {
    uint32_t v = 0;
    return FMGetProp(handle_, FM_PROP_SEARCH_LEVEL, &v) == FM_ERROR_SUCCESS ? v : 0;
}

uint32_t Radio::volume() {
    uint32_t v = 0;
    return FMGetProp(handle_, FM_PROP_VOLUME, &v) == FM_ERROR_SUCCESS ? v : 0;
}

void Radio::setVolume(uint32_t percent) {
    FMSetProp(handle_, FM_PROP_VOLUME, percent);
}

void Radio::setMuted(bool muted) {
    // muted_ follows only requests that selvor accepted, so muted() does not report a change that
    // was refused.
    if (FMSetProp(handle_, FM_PROP_MUTE, muted ? 1 : 0) == FM_ERROR_SUCCESS) muted_ = muted;
}

StationSnapshot Radio::snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    return readLocked();
}

std::vector<StationSnapshot> Radio::takeSnapshots(bool readView) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Under the lock, the pump queues nothing in between: the queue stays in order.
    if (readView) sampleLocked();
    std::vector<StationSnapshot> out;
    out.swap(snapshots_);
    return out;
}

bool Radio::waitForSnapshot(std::chrono::milliseconds timeout) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!snapshots_.empty()) return true;
    }
    if (wake_ == nullptr) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return !snapshots_.empty(); });
    }
    // The event, not the condition: an interrupt signals it too. A signal left from a
    // snapshot already taken only makes this wait return early.
    const int64_t ms = std::clamp<int64_t>(timeout.count(), 0, PLATFORM_INFINITE - 1);
    PlatformWaitEvent(wake_, static_cast<uint32_t>(ms));
    std::lock_guard<std::mutex> lock(mutex_);
    return !snapshots_.empty();
}

}  // namespace fmradio
