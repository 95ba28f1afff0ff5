/*
 * Maps an RT+ content type to its class name by using the number as an index into one constant
 * array, with out-of-range numbers giving an empty view.
 */
#include "rt_plus_content_types.hpp"

#include <iterator>

namespace tavrin::rds {
namespace {

// Item, info, programme, interactivity, reserved, private and descriptor classes in order.
constexpr std::string_view kNames[] = {
    "DUMMY_CLASS",                // 0
    "ITEM.TITLE",                 // 1
    "ITEM.ALBUM",                 // 2
    "ITEM.TRACKNUMBER",           // 3
    "ITEM.ARTIST",                // 4
    "ITEM.COMPOSITION",           // 5
    "ITEM.MOVEMENT",              // 6
    "ITEM.CONDUCTOR",             // 7
    "ITEM.COMPOSER",              // 8
    "ITEM.BAND",                  // 9
    "ITEM.COMMENT",               // 10
    "ITEM.GENRE",                 // 11
    "INFO.NEWS",                  // 12
    "INFO.NEWS.LOCAL",            // 13
    "INFO.STOCKMARKET",           // 14
    "INFO.SPORT",                 // 15
    "INFO.LOTTERY",               // 16
    "INFO.HOROSCOPE",             // 17
    "INFO.DAILY_DIVERSION",       // 18
    "INFO.HEALTH",                // 19
    "INFO.EVENT",                 // 20
    "INFO.SCENE",                 // 21
    "INFO.CINEMA",                // 22
    "INFO.TV",                    // 23
    "INFO.DATE_TIME",             // 24
    "INFO.WEATHER",               // 25
    "INFO.TRAFFIC",               // 26
    "INFO.ALARM",                 // 27
    "INFO.ADVERTISEMENT",         // 28
    "INFO.URL",                   // 29
    "INFO.OTHER",                 // 30
    "STATIONNAME.SHORT",          // 31
    "STATIONNAME.LONG",           // 32
    "PROGRAMME.NOW",              // 33
    "PROGRAMME.NEXT",             // 34
    "PROGRAMME.PART",             // 35
    "PROGRAMME.HOST",             // 36
    "PROGRAMME.EDITORIAL_STAFF",  // 37
    "PROGRAMME.FREQUENCY",        // 38
    "PROGRAMME.HOMEPAGE",         // 39
    "PROGRAMME.SUBCHANNEL",       // 40
    "PHONE.HOTLINE",              // 41
    "PHONE.STUDIO",               // 42
    "PHONE.OTHER",                // 43
    "SMS.STUDIO",                 // 44
    "SMS.OTHER",                  // 45
    "EMAIL.HOTLINE",              // 46
    "EMAIL.STUDIO",               // 47
    "EMAIL.OTHER",                // 48
    "MMS.OTHER",                  // 49
    "CHAT",                       // 50
    "CHAT.CENTRE",                // 51
    "VOTE.QUESTION",              // 52
    "VOTE.CENTRE",                // 53
    "RFU",                        // 54
    "RFU",                        // 55
    "PRIVATE",                    // 56
    "PRIVATE",                    // 57
    "PRIVATE",                    // 58
    "PLACE",                      // 59
    "APPOINTMENT",                // 60
    "IDENTIFIER",                 // 61
    "PURCHASE",                   // 62
    "GET_DATA",                   // 63
};
// The position in the array is the content type, so an entry left out or inserted would shift the
// names of those after it; this check stops the build when the count changes. It does not see two
// entries swapped, so the order has to be kept by hand against the numbers beside the names.
// Reserved and private classes keep their own entries for the same reason, even though their names
// repeat.
static_assert(std::size(kNames) == 64);

}  // namespace

std::string_view rtPlusContentTypeName(uint8_t type) {
    // A uint8_t can hold up to 255, so the bound is tested before the array is read: 63 gives the
    // last entry, 64 the fallback. Both results are views of string literals, which is why the
    // caller may keep them and may treat data() as NUL-terminated.
    return type < std::size(kNames) ? kNames[type] : "";
}

}  // namespace tavrin::rds
