/*
 * Receives tavrin's callbacks and turns them into counters that other threads can read or wait on.
 * A callback enters through the static onCallback, which finds the attached client in gClient and
 * passes the code to handle. That reads the matching getter, counts under lock_, wakes a waiter if
 * the frequency changed, and only then sleeps if a stall or a slow turn is due.
 */
#include "tavrin_client.hpp"

#include <tavrin.h>

#include <thread>

namespace long_run {
namespace {

// tavrin calls a plain function: it reaches the client through this.
std::atomic<TavrinClient *> gClient{nullptr};

// Keeps printable ASCII and writes one '?' for each other unit. The text must end in a zero unit.
std::string narrow(const RdsChar *text) {
    std::string out;
    for (size_t i = 0; text[i] != 0; ++i)
        out += static_cast<char>(text[i] >= 0x20 && text[i] < 0x7F ? text[i] : '?');
    return out;
}

}  // namespace

TavrinClient::TavrinClient(uint32_t slowEvery, uint32_t slowMs)
    : slowEvery_(slowEvery), slowMs_(slowMs) {}

TavrinClient::~TavrinClient() {
    detach();
}

void TavrinClient::attach() {
    // Stored before the registration, so that even the first callback finds its client.
    gClient.store(this, std::memory_order_release);
    RdsRegisterCallback(&TavrinClient::onCallback);
}

void TavrinClient::detach() {
    RdsRegisterCallback(nullptr);
    TavrinClient *self = this;
    // Clears the pointer only if it still names this client. The local copy is needed because a
    // failed exchange writes the value it found into its first argument.
    gClient.compare_exchange_strong(self, nullptr);
}

void TavrinClient::onCallback(int32_t code) {
    if (TavrinClient *client = gClient.load(std::memory_order_acquire)) client->handle(code);
}

void TavrinClient::handle(int32_t code) {
    // On the pump thread: the getters show what the code announces.
    std::string name;
    if (code == RdsCbPsName) {
        RdsChar ps[RDS_PS_UNITS] = {};
        RdsGetPSname(ps);
        name = narrow(ps);
    } else if (code == RdsCbRadioText) {
        RdsChar text[RDS_TEXT_UNITS] = {};
        RdsGetTxt(text);
    } else if (code == RdsCbClockTime) {
        int32_t offset, hour, minute, year, month, day, weekday, week, weekYear;
        RdsGetDate(&offset, &hour, &minute, &year, &month, &day, &weekday, &week, &weekYear);
    }
    uint64_t total = 0;
    {
        // Neither the getters nor the sleeps below run under the lock, so a slow callback does not
        // hold up counts() or a waiter.
        std::lock_guard<std::mutex> guard(lock_);
        total = ++counts_.total;
        if (code == RdsCbPsName) {
            ++counts_.psNames;
            // Once the set is full new names are dropped, while psNames goes on counting.
            if (names_.size() < kMaxNames) names_.insert(name);
        } else if (code == RdsCbRadioText) {
            ++counts_.radioTexts;
        } else if (code == RdsCbClockTime) {
            ++counts_.clockTimes;
        } else if (code >= RdsCbFrequencyBase) {
            ++counts_.frequencies;
        }
    }
    if (code >= RdsCbFrequencyBase) changed_.notify_all();

    // A client that takes its time: the pump waits, and selvor's queue fills meanwhile.
    const uint32_t stall = stallMs_.exchange(0, std::memory_order_acq_rel);
    if (stall > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(stall));
        std::lock_guard<std::mutex> guard(lock_);
        ++counts_.stalls;
    } else if (slowEvery_ > 0 && total % slowEvery_ == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(slowMs_));
        std::lock_guard<std::mutex> guard(lock_);
        ++counts_.slow;
    }
}

uint64_t TavrinClient::frequencyChanges() {
    std::lock_guard<std::mutex> guard(lock_);
    return counts_.frequencies;
}

// Read `seen` before asking for the change: if the count has already gone from 3 to 4 by the time
// of the wait, it returns true at once. False means the timeout passed.
bool TavrinClient::waitFrequencyChange(uint64_t seen, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, timeout, [&] { return counts_.frequencies > seen; });
}

CallbackCounts TavrinClient::counts() {
    std::lock_guard<std::mutex> guard(lock_);
    return counts_;
}

std::set<std::string> TavrinClient::psNames() {
    std::lock_guard<std::mutex> guard(lock_);
    return names_;
}

}  // namespace long_run
