// The names of stations heard before, by PI, as car radios keep them: after a retune to a
// known PI the remembered name is offered at once, until the station confirms its own.
//
// Bounded: the least recently confirmed station goes first. Optionally kept in a file the
// client names, read when it is named and rewritten whenever a confirmed name changes it.
// Thread-safe: the pump remembers and looks up, a client thread names the file.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

class StationMemory {
  public:
    static constexpr size_t kCapacity = 256;
    using Name = std::array<uint8_t, 8>;  // raw RDS bytes

    // The name confirmed for pi; true when that changed what is remembered.
    bool remember(uint16_t pi, const Name &name);
    std::optional<Name> lookup(uint16_t pi) const;
    // Keeps the memory in `path` from now on (empty: in the process only): reads what the
    // file holds (the stations not heard in this process are taken; a malformed line is
    // skipped) and writes the memory back. False when the file cannot be read or written;
    // the memory works on in the process only then.
    bool useFile(const std::string &path);
    void clear();

  private:
    struct Entry {
        uint16_t pi;
        Name name;
    };
    bool rememberLocked(uint16_t pi, const Name &name);
    bool save() const;  // with the lock held

    mutable std::mutex lock_;
    std::vector<Entry> entries_;  // the most recently confirmed last
    std::string path_;
};

// The library's one memory.
StationMemory &stationMemory();

}  // namespace tavrin
