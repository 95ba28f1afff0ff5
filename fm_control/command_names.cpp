/*
 * Turns numeric command and status codes into display text by direct table lookup. A code inside
 * its table gives a name, the last known code gives the shared placeholder, and anything higher
 * gives null, which callers must check for. The results point to string literals, so they stay
 * valid and are not freed.
 */
#include "command_names.hpp"

#include <iterator>

namespace selvor {
namespace {

// Indexed by the command code; the last known code has no name.
constexpr const char16_t *kCommandNames[] = {
    u"power on",
    u"power off",
    u"set Mo/St",
    u"set band",
    u"set mute",
    u"set volume",
    u"set rds",
    u"tune",
    u"get rssi",
    u"seek",
    u"set AF",
    u"set stereo blend",
    u"set deemphasis mode",
    u"set rssi search level",
    u"set pause level",
    u"set pause duration",
    u"set RDS/RBDS mode",
    u"get Mo/St",
    u"audio enable",
    u"handle get int",
    u"read rds",
    u"handle AF jump",
    u"handle stereo change",
    u"get current status",
    u"get deemphasis mode",
    u"get mute mode",
    u"get band mode",
    u"get volume",
    u"get rssi search level",
    u"get Mo/St blend",
    u"get AF freq",
    u"handle hw mal",
};
// Stops the build when a name is added or dropped without the code range changing; two swapped
// names would still pass.
static_assert(std::size(kCommandNames) == kLastCommandCode);

// Indexed by the status code; the last known code has no name.
constexpr const char16_t *kStatusNames[] = {
    u"successed",
    u"failed",
    u"pending",
    u"invalid parameter",
    u"BT not initialized",
    u"failed FM not on",
    u"FM already on",
    u"Seek reached band limit",
    u"Seek stopped",
    u"Seek successed",
    u"Stop seek",
    u"pending update cmd params",
    u"failed already pending",
};
static_assert(std::size(kStatusNames) == kLastStatusCode);

}  // namespace

const char16_t *commandName(uint32_t command) {
    // The code is the index: 31 gives "handle hw mal".
    if (command < std::size(kCommandNames)) return kCommandNames[command];
    // Only 32 reaches the placeholder; 33 gives null.
    return command <= kLastCommandCode ? kUnnamedCode : nullptr;
}

const char16_t *statusName(uint32_t status) {
    if (status < std::size(kStatusNames)) return kStatusNames[status];
    // Likewise 13 gives the placeholder and 14 null.
    return status <= kLastStatusCode ? kUnnamedCode : nullptr;
}

}  // namespace selvor
