/*
 * Formats groups as text lines and puts them in a stdio file. SpyLogWriter::create opens the file
 * and writes the header at once; write then builds each line from spyTimeStamp and spyLine. All of
 * them share ok_, which drops to false at the first failure and is not raised again. Output passes
 * through stdio's buffer, so a full disk may show only at a later write or flush.
 */
#include "spy_log_writer.hpp"

#include <ctime>

namespace rdslog {
namespace {

std::tm localTime(std::chrono::system_clock::time_point t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm out{};
#if defined(_WIN32)
    localtime_s(&out, &seconds);
#else
    localtime_r(&seconds, &out);
#endif
    return out;
}

// to_time_t may round: the hundredths are taken from what is left after its whole second.
int hundredthsOf(std::chrono::system_clock::time_point t) {
    const auto whole =
        std::chrono::system_clock::from_time_t(std::chrono::system_clock::to_time_t(t));
    auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(t - whole).count();
    // When to_time_t has rounded up, whole lies after t and the difference is negative; it then
    // counts as 0 hundredths.
    if (rest < 0) rest = 0;
    // Cut, not rounded: 367 ms gives 36.
    return static_cast<int>(rest / 10 % 100);
}

}  // namespace

std::string spyTimeStamp(std::chrono::system_clock::time_point t) {
    const std::tm tm = localTime(t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d.%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, hundredthsOf(t));
    return buf;
}

std::string spyHeader(const std::string &recorder, std::chrono::system_clock::time_point t,
                      uint32_t frequencyKHz) {
    const std::tm tm = localTime(t);
    char date[32], time[32], mhz[32] = "";
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
    std::snprintf(time, sizeof time, "%02d-%02d-%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    // Integer division cuts to tenths of a MHz: 98550 kHz becomes 98.5.
    if (frequencyKHz != 0)
        std::snprintf(mhz, sizeof mhz, "%u.%u", frequencyKHz / 1000, frequencyKHz % 1000 / 100);
    return "<recorder=\"" + recorder + "\" date=\"" + date + "\" time=\"" + time +
           "\" source=\"\" name=\"\" location=\"\" notes=\"\" frequency=\"" + mhz + "\">";
}

std::string spyLine(const LoggedGroup &group, const std::string &stamp) {
    std::string out;
    char block[8];
    for (int k = 0; k < 4; ++k) {
        if (k > 0) out += ' ';
        // Bit k of missing stands for blocks[k]: with missing equal to 4, the third block prints
        // as dashes whatever blocks[2] holds.
        if ((group.missing >> k) & 1u) {
            out += "----";
        } else {
            std::snprintf(block, sizeof block, "%04X", group.blocks[k]);
            out += block;
        }
    }
    if (!stamp.empty()) out += " @" + stamp;
    return out;
}

std::unique_ptr<SpyLogWriter> SpyLogWriter::create(const std::string &path,
                                                   const std::string &recorder,
                                                   uint32_t frequencyKHz, std::string *error) {
    // Binary: the lines end in CRLF on every system, as RDS Spy writes them.
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        if (error != nullptr) *error = path + ": cannot be written";
        return nullptr;
    }
    // From here the writer owns file and closes it in its destructor.
    std::unique_ptr<SpyLogWriter> writer(new SpyLogWriter(file));
    const std::string header =
        spyHeader(recorder, std::chrono::system_clock::now(), frequencyKHz) + "\r\n";
    // A failed header still returns a writer, but one whose write and flush return false.
    writer->ok_ = std::fputs(header.c_str(), file) >= 0;
    return writer;
}

SpyLogWriter::~SpyLogWriter() {
    std::fclose(file_);
}

bool SpyLogWriter::write(const LoggedGroup &group, std::chrono::system_clock::time_point t) {
    const std::string line = spyLine(group, spyTimeStamp(t)) + "\r\n";
    // After a failure the && skips fputs, so no later line follows a gap.
    ok_ = ok_ && std::fputs(line.c_str(), file_) >= 0;
    return ok_;
}

bool SpyLogWriter::flush() {
    ok_ = ok_ && std::fflush(file_) == 0;
    return ok_;
}

}  // namespace rdslog
