// The group log of a capture, found by the start of its file name; nothing where the captures
// are absent.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <group_log.hpp>
#include <optional>
#include <string>

namespace rdstest {

inline std::optional<rdslog::GroupLog> captureLog(const char *prefix,
                                                  std::filesystem::path *file = nullptr) {
    namespace fs = std::filesystem;
    if (!fs::is_directory(FM_CAPTURE_DIR)) return std::nullopt;
    for (const fs::directory_entry &e : fs::directory_iterator(FM_CAPTURE_DIR)) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        if (name.rfind(prefix, 0) != 0 || (ext != ".spy" && ext != ".rds")) continue;
        std::string error;
        std::optional<rdslog::GroupLog> log = rdslog::readGroupLog(e.path().string(), &error);
        EXPECT_TRUE(log.has_value()) << error;
        if (file != nullptr) *file = e.path();
        return log;
    }
    return std::nullopt;
}

}  // namespace rdstest
