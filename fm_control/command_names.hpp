// Display names of the stack's command and status codes, for the command-status debug line.
#pragma once

#include <fms_api.h>

#include <cstdint>

namespace selvor {

// The highest codes the debug line names; above them it writes the invalid-command line.
inline constexpr uint32_t kLastCommandCode = FMS_CMD_LAST;
inline constexpr uint32_t kLastStatusCode = FMS_STATUS_LAST;

// Shown for the known codes that have no name (command 32, status 13).
inline constexpr const char16_t *kUnnamedCode = u"(unnamed)";

// The name of a command code up to kLastCommandCode; null above it.
const char16_t *commandName(uint32_t command);
// The name of a status code up to kLastStatusCode; null above it.
const char16_t *statusName(uint32_t status);

}  // namespace selvor
