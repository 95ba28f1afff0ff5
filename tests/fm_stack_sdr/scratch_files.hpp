// Files a test writes for the stack to read: a folder of its own under the temporary
// directory, removed with the fixture.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fmsdr_test {

// Owns one folder for as long as the object lives. The process id keeps test programs that run
// side by side apart, and the counter separates the folders within one of them.
class ScratchDir {
  public:
    ScratchDir()
        : path_(std::filesystem::temp_directory_path() /
                ("fm_sdr_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++))) {
        std::filesystem::create_directories(path_);
    }
    // Removal reports through an error code because an exception that leaves a destructor would
    // end the program.
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string file(const std::string &name) const { return (path_ / name).string(); }
    // The stream is closed when the method returns, so the caller can pass the path straight to a
    // reader.
    std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const {
        std::ofstream out(file(name), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return file(name);
    }
    std::string write(const std::string &name, const std::string &text) const {
        // The temporary stream closes at the end of this statement, before the path is returned.
        std::ofstream(file(name)) << text;
        return file(name);
    }

  private:
    // A static inside a function gives one count for the whole program without a definition in a
    // source file.
    static int &counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

}  // namespace fmsdr_test
