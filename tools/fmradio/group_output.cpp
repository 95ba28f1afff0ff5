/*
 * Prints tapped RDS groups and records them in an RDS Spy log while listen runs. The tap hands
 * batches to onBatch on its own thread, which prints them and then writes the log under the mutex.
 * A failed write sets a flag that listen's thread reads through healthy(). The settings are filled
 * in before the tap starts, and the tap is stopped before the last flush, so no batch meets a
 * half-made object.
 */
#include "group_output.hpp"

#include <selvor.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <spy_log_writer.hpp>

#include "output.hpp"

namespace fmradio {
namespace {

constexpr uint32_t kErrored[4] = {RDS_BLOCK_A_ERRORED, RDS_BLOCK_B_ERRORED, RDS_BLOCK_C_ERRORED,
                                  RDS_BLOCK_D_ERRORED};

rdslog::LoggedGroup logged(const TappedGroup &g) {
    rdslog::LoggedGroup out;
    for (int k = 0; k < 4; ++k) {
        // An errored block holds damaged data: a log says it was not received.
        if ((g.errorFlags & kErrored[k]) != 0) {
            // Bit k stands for block k: with only block C errored, k is 2 and missing becomes 4.
            out.missing = static_cast<uint8_t>(out.missing | (1u << k));
        } else {
            out.blocks[k] = g.blocks[k];
        }
    }
    return out;
}

std::string hexWord(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

}  // namespace

std::string groupLine(const TappedGroup &g, double seconds) {
    return eventLine("group", seconds, rdslog::spyLine(logged(g), ""));
}

std::string groupJson(const TappedGroup &g, double seconds) {
    nlohmann::json j;
    j["event"] = "group";
    // Cut, not rounded, to whole milliseconds: 3.2567 s becomes 3256 and is written as 3.256.
    j["time"] = static_cast<double>(static_cast<int64_t>(seconds * 1000.0)) / 1000.0;
    nlohmann::json blocks = nlohmann::json::array(), errored = nlohmann::json::array();
    for (int k = 0; k < 4; ++k) {
        blocks.push_back(hexWord(g.blocks[k]));
        errored.push_back((g.errorFlags & kErrored[k]) != 0);
    }
    j["blocks"] = blocks;
    j["errored"] = errored;
    if ((g.errorFlags & RDS_BLOCK_B_ERRORED) == 0) {
        // The top five bits of block B hold the group type and its version: 0x2159 >> 11 is 4, so
        // type 2, version bit 0: "2A".
        const unsigned code = g.blocks[1] >> 11;
        j["group"] = std::to_string(code >> 1) + ((code & 1) != 0 ? "B" : "A");
    }
    return j.dump();
}

std::unique_ptr<GroupOutput> GroupOutput::start(const Options &options, uint32_t frequencyKHz,
                                                std::chrono::steady_clock::time_point origin,
                                                std::string *error) {
    std::unique_ptr<GroupOutput> out(new GroupOutput());
    out->print_ = options.groups;
    out->json_ = options.json;
    out->origin_ = origin;
    out->logFile_ = options.logFile;
    if (!options.logFile.empty()) {
        out->log_ = rdslog::SpyLogWriter::create(options.logFile, "fmradio", frequencyKHz, error);
        if (!out->log_) return nullptr;
    }
    // Last, since batches may arrive before start returns. The raw pointer holds because the
    // object keeps its heap address when the unique_ptr is handed on.
    out->tap_ = GroupTap::start([o = out.get()](const auto &batch) { o->onBatch(batch); }, error);
    if (!out->tap_) return nullptr;
    return out;
}

GroupOutput::~GroupOutput() {
    tap_.reset();  // no batch comes after this
    std::lock_guard<std::mutex> lock(mutex_);
    if (log_) log_->flush();
}

void GroupOutput::onBatch(const std::vector<TappedGroup> &batch) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
    if (print_) {
        for (const TappedGroup &g : batch) {
            const std::string line = json_ ? groupJson(g, seconds) : groupLine(g, seconds);
            std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!log_ || logFailed_) return;
    // write() stands first, so the rest of the batch is still attempted after a failure; the flag,
    // once set, stays set.
    for (const TappedGroup &g : batch) logFailed_ = !log_->write(logged(g), g.when) || logFailed_;
    logFailed_ = !log_->flush() || logFailed_;
}

bool GroupOutput::healthy(std::string *error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (logFailed_) *error = logFile_ + ": cannot be written";
    return !logFailed_;
}

}  // namespace fmradio
