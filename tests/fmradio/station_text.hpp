// The built-in stations' texts beside what fmradio shows of them.
#pragma once

#include <rds_charset.hpp>
#include <string>

namespace fmtest {

// A station text (UTF-8) as fmradio shows it: encoded through the RDS character table into the
// bytes on air, as the simulator sends it, and back through the same table; trailing spaces
// dropped, as fmradio drops them.
inline std::string shownStationText(const std::string &sent) {
    const std::string bytes = tavrin::rds::encodeText(sent);
    std::u16string units(bytes.size() + 1, u'\0');
    const size_t n = tavrin::rds::decodeText(reinterpret_cast<const uint8_t *>(bytes.data()),
                                             bytes.size(), units.data(), units.size());
    units.resize(n);
    while (!units.empty() && units.back() == u' ') units.pop_back();
    std::string utf8;  // the table's characters all lie in the Basic Multilingual Plane
    for (char16_t u : units) {
        if (u < 0x80) {
            utf8.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | u >> 6));
            utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xE0 | u >> 12));
            utf8.push_back(static_cast<char>(0x80 | (u >> 6 & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return utf8;
}

// Whether shown (UTF-8, trailing spaces dropped) is the station text sent.
inline bool showsStationText(const std::string &sent, std::string shown) {
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown == shownStationText(sent);
}

}  // namespace fmtest
