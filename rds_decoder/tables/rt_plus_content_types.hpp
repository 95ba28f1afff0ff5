// RadioText Plus content types (RT+ specification, classes 0..63). Pure function, no state;
// any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin::rds {

// The name of RT+ content type 0..63, e.g. 1 "ITEM.TITLE", 4 "ITEM.ARTIST", 0 "DUMMY_CLASS";
// 54 and 55 are "RFU" (reserved), 56..58 "PRIVATE" (broadcaster-defined). Empty for a type
// above 63. The view points at a static NUL-terminated string.
std::string_view rtPlusContentTypeName(uint8_t type);

}  // namespace tavrin::rds
