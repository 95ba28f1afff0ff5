/*
 * Turns an FM stack that reports through a callback into blocking calls, an event queue and
 * snapshots. open() publishes the object through gRadio, registers the callback, then starts the
 * session and powers the receiver; the destructor takes this down again. A report goes to
 * onCallback, which decodes it, updates the fields under mutex_, queues an event and wakes the
 * waiters. tune() and seek() compare a frequency counter with its value before the request, while
 * waitForPs() and waitForRadioText() test state that a frequency change clears. snapshot() joins
 * that state with values read straight from tavrin.
 */
#include "radio.hpp"

#include <fm_platform.h>
#include <selvor.h>
#include <tavrin.h>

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
constexpr auto kRdsArrivalTimeout = std::chrono::milliseconds(2000);
// RdsDebug() is polled at this pace in waitForPs, because a change in its result does not signal
// changed_ by itself.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr int32_t kKindRdsGroups = 1;
constexpr int32_t kMusic = 1;
constexpr int32_t kTrafficProgramme = 2;
constexpr int32_t kTrafficAnnouncement = 1;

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

// Once the Radio exists, a failure return destroys it through the unique_ptr, so ~Radio
// unregisters the callback, clears gRadio and, if RdsInit gave a handle, ends the session.
std::unique_ptr<Radio> Radio::open(const Options &options, std::string *error) {
    // The stack reads its settings when it initialises: set them before the session opens.
    if (!options.stationsFile.empty()) {
        std::error_code ec;
        // An absolute path keeps its meaning if the working directory changes before the file is
        // read.
        const auto path = std::filesystem::absolute(options.stationsFile, ec);
        const auto status = std::filesystem::status(path, ec);
        // Tested before the regular-file check, which would otherwise report a directory as "not
        // found".
        if (std::filesystem::is_directory(status)) {
            *error = "station file \"" + options.stationsFile +
                     "\" is a directory: give a JSON file of stations";
            return nullptr;
        }
        if (ec || !std::filesystem::is_regular_file(status)) {
            *error = "station file \"" + options.stationsFile + "\" not found";
            return nullptr;
        }
        setEnvironment("FM_SIM_STATIONS", path.string());
    }
    // Without a speed option the variable is left alone, so a value already in the environment
    // stays in force.
    if (options.speed) setEnvironment("FM_SIM_SPEED", std::to_string(*options.speed));
    if (options.debug) {
        FMSetDebugFunction(&printSelvorDebug);
        PlatformAttachDebugger(&printTavrinDebug, nullptr);
    }

    std::unique_ptr<Radio> radio(new Radio());
    radio->rbds_ = options.rbds;
    {
        std::lock_guard<std::mutex> lock(gRadioLock);
        // Set before the callback is registered and RdsInit runs, so a report made during start-up
        // already finds its radio.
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
        *error =
            "cannot open the FM session: " + describeError(RadioCall::Open, PlatformGetLastError());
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
    // Runs on tavrin's pump thread, which waits for it: the getters show the state the code
    // describes (the ended PS cycle, the complete radiotext).
    RadioEvent ev{};
    if (code == RdsCbPsName) {
        // The buffer starts zeroed and the conversion is given one unit less than its size, so the
        // last unit is never read as text.
        RdsChar ps[RDS_PS_UNITS] = {};
        RdsGetPSname(ps);
        ev = {RadioEvent::PsComplete, 0, 0, rdsToUtf8(ps, RDS_PS_UNITS - 1)};
    } else if (code == RdsCbRadioText) {
        RdsChar rt[RDS_TEXT_UNITS] = {};
        RdsGetTxt(rt);
        ev = {RadioEvent::RadioTextComplete, 0, 0, rdsToUtf8(rt, RDS_TEXT_UNITS - 1)};
        if (ev.text.empty()) return;  // a text cleared before any of it arrived
    } else if (code == RdsCbClockTime) {
        int32_t offset, hour, minute, year, month, day, weekday, week, weekYear;
        RdsGetDate(&offset, &hour, &minute, &year, &month, &day, &weekday, &week, &weekYear);
        ev = {RadioEvent::ClockTime, 0, 0, formatClockTime(year, month, day, hour, minute, offset)};
    } else if (code >= RdsCbFrequencyBase) {
        // The reason is carried in the code itself: kRdsCbFrequencyBase's counterpart in the API
        // plus 1 gives reason 1, a seek that ended. The named codes are tested first, and codes
        // below the base are ignored.
        ev = {RadioEvent::Frequency, static_cast<uint32_t>(RdsGetFrequency()),
              code - RdsCbFrequencyBase, ""};
    } else {
        return;
    }
    {
        // Taken only after the getters have run, so client threads are held up just for the field
        // updates.
        std::lock_guard<std::mutex> lock(mutex_);
        switch (ev.kind) {
            case RadioEvent::Frequency:
                ++frequencyGeneration_;
                lastChange_ = {ev.frequencyKHz, ev.reason};
                // PS and radiotext belong to the old frequency. Clearing them under the same lock
                // as the counter means that whoever sees the new count cannot see the old
                // station's text.
                psComplete_ = false;
                completePs_.clear();
                lastRadioText_.clear();
                break;
            case RadioEvent::PsComplete:
                psComplete_ = true;
                completePs_ = ev.text;
                break;
            case RadioEvent::RadioTextComplete:
                lastRadioText_ = ev.text;
                break;
            case RadioEvent::ClockTime:
                break;
        }
        events_.push_back(ev);
    }
    // All waiters share this condition variable but test different conditions, so waking only one
    // could wake the wrong one.
    changed_.notify_all();
}

uint64_t Radio::frequencyGeneration() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frequencyGeneration_;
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

bool Radio::tune(uint32_t kHz, std::string *error) {
    // The count must be read before the request. If it is 4 and the callback raises it to 5 before
    // the wait begins, 5 > 4 still ends the wait at once; read afterwards, the change would be
    // missed.
    const uint64_t gen = frequencyGeneration();
    const uint32_t result = FMSetProp(handle_, FM_PROP_FREQUENCY, kHz);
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
    // Read before FMSeek for the same reason as in tune().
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
    return change;
}

bool Radio::waitForPs(std::chrono::milliseconds timeout) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once if the PS is already complete. With a 5000 ms timeout and no RDS groups it
    // gives up after about 2000 ms; a timeout below 2000 ms ends the wait first.
    while (!psComplete_) {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= timeout) return false;
        // A station without RDS: nothing but the frequency change has been fetched.
        if (waited >= kRdsArrivalTimeout && RdsDebug() != kKindRdsGroups) return false;
        // Releases mutex_ while waiting, which onCallback needs to set psComplete_. An early
        // wake-up is harmless because the loop tests everything again.
        changed_.wait_for(lock, kPollInterval);
    }
    return true;
}

// Non-empty is enough as the test: a frequency change clears the text, and onCallback never stores
// an empty one.
bool Radio::waitForRadioText(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return !lastRadioText_.empty(); });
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
    StationSnapshot s;
    s.frequencyKHz = static_cast<uint32_t>(RdsGetFrequency());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Until a whole PS cycle arrived, PI, PTY and the flags may still be the previous
        // station's: tavrin keeps them across a frequency change.
        s.hasRds = psComplete_;
        s.ps = completePs_;
        s.radioText = lastRadioText_;
    }
    // Without a complete PS the result holds the frequency and any complete radiotext; the other
    // fields keep their defaults.
    if (!s.hasRds) return s;
    int32_t country, area, reference, traffic, pty, ms;
    RdsGetPI(&country, &area, &reference, &traffic, &pty, &ms);
    // Country, area and reference fill 4, 4 and 8 bits: 5, 10 and 0x34 give 0x5A34.
    s.pi = static_cast<uint32_t>((country << 12) | (area << 8) | reference);
    s.pty = pty;
    // The two flags are separate bits: 3 means both TP and TA, 2 means TP alone.
    s.tp = (traffic & kTrafficProgramme) != 0;
    s.ta = (traffic & kTrafficAnnouncement) != 0;
    s.music = ms == kMusic;
    RdsGetDI(&s.di[0], &s.di[1], &s.di[2], &s.di[3]);
    int32_t s8, s14, s4;
    RdsGetGroupInfo(&s8, &s14, &s4);
    s.seen8A = s8 != 0;
    s.seen14A = s14 != 0;
    s.seen4A = s4 != 0;
    if (s.radioText.empty()) {
        // No whole text for this frequency yet: tavrin gives what has arrived of the current
        // one, which is shown as partial.
        RdsChar rt[RDS_TEXT_UNITS] = {};
        RdsGetTxt(rt);
        s.radioText = rdsToUtf8(rt, RDS_TEXT_UNITS - 1);
        s.radioTextPartial = !s.radioText.empty();
    }
    // The date is read only after a 4A group was seen, so hasClock stays false and clockTime empty
    // until then.
    if (s.seen4A) {
        int32_t offset, hour, minute, year, month, day, weekday, week, weekYear;
        RdsGetDate(&offset, &hour, &minute, &year, &month, &day, &weekday, &week, &weekYear);
        s.hasClock = true;
        s.clockTime = formatClockTime(year, month, day, hour, minute, offset);
    }
    s.details = readStationDetails(rbds_, s.pty);
    return s;
}

std::vector<RadioEvent> Radio::takeEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<RadioEvent> out;
    // Swapping under the lock empties the queue in one step, so an event is handed out once and in
    // order, and the callback waits only briefly.
    out.swap(events_);
    return out;
}

// Returns at once when events are already queued, and does not say whether it timed out: follow it
// with takeEvents(), which may give an empty list.
void Radio::waitForEvent(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return !events_.empty(); });
}

}  // namespace fmradio
