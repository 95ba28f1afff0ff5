// listen --groups and --log: each group received, printed (hex, or one JSON object per
// group) and recorded as an RDS Spy log, beside listen's events.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "group_tap.hpp"
#include "options.hpp"

namespace rdslog {
class SpyLogWriter;
}

namespace fmradio {

// "[  3.2s] group     3101 2159 ---- 782E": an errored block as "----", like a log.
std::string groupLine(const TappedGroup &g, double seconds);

// {"event":"group","time":3.2,"blocks":["3101","2159","666F","782E"],
//  "errored":[false,false,true,false],"group":"2A"}: the blocks as received, each with its
// error flag; "group" when block B is clean.
std::string groupJson(const TappedGroup &g, double seconds);

class GroupOutput {
  public:
    // Starts what options ask for (--groups, --log FILE); nullptr with *error when the log
    // cannot be created or the groups cannot be read. Times count from origin. Needs the
    // open session.
    static std::unique_ptr<GroupOutput> start(const Options &options, uint32_t frequencyKHz,
                                              std::chrono::steady_clock::time_point origin,
                                              std::string *error);
    ~GroupOutput();
    GroupOutput(const GroupOutput &) = delete;
    GroupOutput &operator=(const GroupOutput &) = delete;

    // False once the log could not be written (the disk is full): *error says so.
    bool healthy(std::string *error);

  private:
    GroupOutput() = default;
    void onBatch(const std::vector<TappedGroup> &batch);

    bool print_ = false;
    bool json_ = false;
    std::chrono::steady_clock::time_point origin_;
    std::mutex mutex_;
    std::unique_ptr<rdslog::SpyLogWriter> log_;  // guarded by mutex_
    std::string logFile_;
    bool logFailed_ = false;         // guarded by mutex_
    std::unique_ptr<GroupTap> tap_;  // last: stopped first
};

}  // namespace fmradio
