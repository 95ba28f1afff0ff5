// The handset model, told by the device's OEM information text when the library is loaded.
#pragma once

#include <cstdint>

namespace selvor {

// Units of the OEM text buffer, terminating zero included.
inline constexpr uint32_t kOemInfoUnits = 128;

// 1 when the text names one of the models with the alternative mute codes, otherwise 0.
uint8_t modelFlagForOemText(const char16_t *text);

// Reads the OEM text (empty when unreadable) and stores the result in modelFlag.
void detectModel();

}  // namespace selvor
