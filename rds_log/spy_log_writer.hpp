// Writes RDS Spy group logs (.spy), the format group_log.hpp reads: a header line, then one
// line per group, "PPPP BBBB CCCC DDDD @yyyy/mm/dd hh:mm:ss.cc", "----" for a missing block.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "group_log.hpp"

namespace rdslog {

// "2022/02/16 19:23:35.36": the local time with hundredths, as RDS Spy stamps a group.
std::string spyTimeStamp(std::chrono::system_clock::time_point t);

// The header line (without its line end): recorder, the date and time of t, and the
// frequency in MHz when known (frequencyKHz 0: none).
std::string spyHeader(const std::string &recorder, std::chrono::system_clock::time_point t,
                      uint32_t frequencyKHz);

// One group line (without its line end); stamp "" leaves the time stamp out.
std::string spyLine(const LoggedGroup &group, const std::string &stamp);

// A log file being written. Lines go out in whole; flush() hands them to the system.
class SpyLogWriter {
  public:
    // Creates or replaces the file at path and writes its header. nullptr with *error
    // ("PATH: cannot be written") when it cannot be opened.
    static std::unique_ptr<SpyLogWriter> create(const std::string &path,
                                                const std::string &recorder, uint32_t frequencyKHz,
                                                std::string *error);
    ~SpyLogWriter();
    SpyLogWriter(const SpyLogWriter &) = delete;
    SpyLogWriter &operator=(const SpyLogWriter &) = delete;

    // Appends the group stamped with t; false once a write failed.
    bool write(const LoggedGroup &group, std::chrono::system_clock::time_point t);
    bool flush();

  private:
    explicit SpyLogWriter(std::FILE *file) : file_(file) {}
    std::FILE *file_;
    bool ok_ = true;
};

}  // namespace rdslog
