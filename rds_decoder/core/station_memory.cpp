#include "station_memory.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace tavrin {
namespace {

// One station a line: the PI and the eight bytes of the name, in hexadecimal ("D314
// 42522D4B4C415353"), so that any byte value survives and a line can be checked.
constexpr size_t kLineHexDigits = 16;

bool parseLine(const std::string &line, uint16_t *pi, StationMemory::Name *name) {
    unsigned value = 0;
    char hex[kLineHexDigits + 1] = {};
    char rest = 0;
    if (std::sscanf(line.c_str(), "%4x %16[0-9A-Fa-f] %c", &value, hex, &rest) != 2) return false;
    if (std::string_view(hex).size() != kLineHexDigits) return false;
    *pi = static_cast<uint16_t>(value);
    for (size_t i = 0; i < name->size(); ++i) {
        unsigned byte = 0;
        if (std::sscanf(hex + 2 * i, "%2x", &byte) != 1) return false;
        (*name)[i] = static_cast<uint8_t>(byte);
    }
    return true;
}

}  // namespace

StationMemory &stationMemory() {
    static StationMemory memory;
    return memory;
}

bool StationMemory::rememberLocked(uint16_t pi, const Name &name) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [pi](const Entry &e) { return e.pi == pi; });
    if (it != entries_.end()) {
        const bool same = it->name == name;
        entries_.erase(it);
        entries_.push_back({pi, name});
        return !same;
    }
    if (entries_.size() >= kCapacity) entries_.erase(entries_.begin());
    entries_.push_back({pi, name});
    return true;
}

bool StationMemory::remember(uint16_t pi, const Name &name) {
    const std::lock_guard<std::mutex> guard(lock_);
    const bool changed = rememberLocked(pi, name);
    if (changed && !path_.empty()) save();
    return changed;
}

std::optional<StationMemory::Name> StationMemory::lookup(uint16_t pi) const {
    const std::lock_guard<std::mutex> guard(lock_);
    for (const Entry &e : entries_)
        if (e.pi == pi) return e.name;
    return std::nullopt;
}

void StationMemory::clear() {
    const std::lock_guard<std::mutex> guard(lock_);
    entries_.clear();
    path_.clear();
}

bool StationMemory::save() const {
    // Written beside the file and renamed over it, so that a crash leaves the old file whole.
    const std::string temporary = path_ + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) return false;
        for (const Entry &e : entries_) {
            char line[32];
            std::snprintf(line, sizeof line, "%04X ", e.pi);
            out << line;
            for (uint8_t b : e.name) {
                std::snprintf(line, sizeof line, "%02X", b);
                out << line;
            }
            out << '\n';
        }
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path_, error);
    std::error_code status;
    if (error && std::filesystem::is_regular_file(path_, status)) {
        // Windows renames onto no existing file: the old one goes first there.
        std::error_code removed;
        if (std::filesystem::remove(path_, removed)) {
            error.clear();
            std::filesystem::rename(temporary, path_, error);
        }
    }
    if (!error) return true;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
}

bool StationMemory::useFile(const std::string &path) {
    const std::lock_guard<std::mutex> guard(lock_);
    path_ = path;
    if (path_.empty()) return true;
    bool ok = true;
    std::ifstream in(path_);
    if (in) {
        std::string line;
        std::vector<Entry> fromFile;
        while (std::getline(in, line)) {
            Entry e{};
            if (parseLine(line, &e.pi, &e.name)) fromFile.push_back(e);
        }
        if (in.bad()) ok = false;
        in.close();  // Windows replaces no file that is open
        // The file's stations count as older than those heard in this process.
        std::vector<Entry> heard = std::move(entries_);
        entries_.clear();
        for (const Entry &e : fromFile) rememberLocked(e.pi, e.name);
        for (const Entry &e : heard) rememberLocked(e.pi, e.name);
    }
    if (save() && ok) return true;
    path_.clear();
    return false;
}

}  // namespace tavrin
