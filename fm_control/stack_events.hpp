// The stack's event callback. The stack calls it on a thread of its own choosing with the
// address of an event record (type byte, three unused bytes, payload); it returns 0.
#pragma once

#include <cstdint>

namespace selvor {

// Units of the invalid-event line's buffer, terminating zero included.
inline constexpr uint32_t kInvalidEventLineUnits = 200;

// Hands the event to the active session's handler for its type. Events that arrive while no
// session is active (during FM_Create, after close) are ignored.
uint32_t onStackEvent(const void *event);

}  // namespace selvor
