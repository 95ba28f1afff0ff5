// A test client of the stack's entries: records every event the stack delivers and waits
// for the ones a test expects.
#pragma once

#include <fms_api.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace fmsim_test {

struct StatusRecord {
    uint8_t command;
    uint8_t status;
    uint32_t value;
};

class StackClient {
  public:
    static StackClient &instance() {
        static StackClient client;
        return client;
    }
    static uint32_t callback(const void *event) { return instance().onEvent(event); }

    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        statuses.clear();
        rdsBytes.clear();
        chunkSizes.clear();
        eventCount = 0;
        hook = nullptr;
    }

    // Waits (at most a generous bound) until pred holds; pred runs under the lock.
    bool waitFor(const std::function<bool()> &pred, int seconds = 10) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(seconds), pred);
    }
    bool waitForStatus(uint8_t command, StatusRecord *out = nullptr, size_t after = 0) {
        bool found = waitFor([&] { return findStatus(command, after, out); });
        return found;
    }
    bool findStatus(uint8_t command, size_t after, StatusRecord *out) const {
        for (size_t i = after; i < statuses.size(); ++i) {
            if (statuses[i].command == command) {
                if (out != nullptr) *out = statuses[i];
                return true;
            }
        }
        return false;
    }
    template <class F>
    auto locked(F f) {
        std::lock_guard<std::mutex> lock(mutex_);
        return f();
    }

    // Guarded by mutex_ (read them through locked() or inside waitFor predicates).
    std::vector<StatusRecord> statuses;
    std::vector<uint8_t> rdsBytes;
    std::vector<size_t> chunkSizes;
    size_t eventCount = 0;
    // Runs on the stack's thread for every command status, without the lock.
    std::function<void(const StatusRecord &)> hook;

  private:
    uint32_t onEvent(const void *event) {
        const auto *bytes = static_cast<const uint8_t *>(event);
        std::function<void(const StatusRecord &)> h;
        StatusRecord rec{};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++eventCount;
            if (bytes[0] == FMS_EVENT_COMMAND_STATUS) {
                const auto *e = static_cast<const FmStackCommandStatusEvent *>(event);
                rec = {e->command, e->status, e->value};
                statuses.push_back(rec);
                h = hook;
            } else if (bytes[0] == FMS_EVENT_RDS_DATA) {
                const auto *e = static_cast<const FmStackRdsEvent *>(event);
                rdsBytes.insert(rdsBytes.end(), e->data, e->data + e->count);
                chunkSizes.push_back(e->count);
            }
        }
        cv_.notify_all();
        if (h) h(rec);
        return 0;
    }
    std::mutex mutex_;
    std::condition_variable cv_;
};

}  // namespace fmsim_test
