#include "radio.hpp"

#include <fm_platform.h>
#include <selvor.h>
#include <tavrin.h>
#include <tavrin_extended.h>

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
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// tavrin calls a plain function: it reaches the open radio through this.
std::mutex gRadioLock;
Radio *gRadio = nullptr;  // guarded by gRadioLock

std::string seconds(std::chrono::milliseconds wait) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " s";
}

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
    if (options.speed) setEnvironment("FM_SIM_SPEED", std::to_string(*options.speed));
    if (options.debug) {
        FMSetDebugFunction(&printSelvorDebug);
        PlatformAttachDebugger(&printTavrinDebug, nullptr);
    }

    std::unique_ptr<Radio> radio(new Radio());
    radio->rbds_ = options.rbds;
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
    if (handle_ != nullptr) {
        FMPowerOn(handle_, 0, 0);
        RdsExit();
    }
    RdsRegisterCallback(nullptr);
    std::lock_guard<std::mutex> lock(gRadioLock);
    if (gRadio == this) gRadio = nullptr;
}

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
            snapshots_.push_back(readLocked());
        } else if (code == RdsCbPsName || code == RdsCbRadioText || code == RdsCbClockTime) {
            sampleLocked();
        } else {
            return;
        }
    }
    changed_.notify_all();
}

StationSnapshot Radio::readLocked() {
    // The count is read before the values: a count past the tune's means the new station's
    // first group has cleared the view, whatever arrives while the values are read.
    const bool fresh = RdsExGetChangeCount() != changesAtTune_;
    return readStationSnapshot(static_cast<uint32_t>(RdsGetFrequency()), fresh, rbds_);
}

void Radio::sampleLocked() {
    const uint32_t changes = RdsExGetChangeCount();
    if (changes == changesSampled_) return;
    changesSampled_ = changes;
    snapshots_.push_back(readLocked());
}

uint64_t Radio::frequencyGeneration() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frequencyGeneration_;
}

bool Radio::waitFrequencyChange(uint64_t after, std::chrono::milliseconds timeout,
                                FrequencyChange *out) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return frequencyGeneration_ > after; }))
        return false;
    *out = lastChange_;
    return true;
}

bool Radio::tune(uint32_t kHz, std::string *error) {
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
    return change;
}

bool Radio::waitForPs(std::chrono::milliseconds timeout) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        const StationSnapshot s = readLocked();
        if (!s.ps.empty()) return true;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= timeout) return false;
        // A station without RDS: not one group in this time.
        if (waited >= kRdsArrivalTimeout && !s.hasRds) return false;
        changed_.wait_for(lock, kPollInterval);
    }
}

bool Radio::waitForRadioText(std::chrono::milliseconds timeout) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        const StationSnapshot s = readLocked();
        if (!s.radioText.empty() && !s.radioTextPartial) return true;
        if (std::chrono::steady_clock::now() - start >= timeout) return false;
        changed_.wait_for(lock, kPollInterval);
    }
}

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
    if (FMSetProp(handle_, FM_PROP_MUTE, muted ? 1 : 0) == FM_ERROR_SUCCESS) muted_ = muted;
}

StationSnapshot Radio::snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    return readLocked();
}

std::vector<StationSnapshot> Radio::takeSnapshots() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Under the lock, the pump queues nothing in between: the queue stays in order.
    sampleLocked();
    std::vector<StationSnapshot> out;
    out.swap(snapshots_);
    return out;
}

void Radio::waitForSnapshot(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return !snapshots_.empty(); });
}

}  // namespace fmradio
