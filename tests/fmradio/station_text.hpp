// The built-in stations' texts beside what fmradio shows of them.
#pragma once

#include <string>

namespace fmtest {

// Whether shown (UTF-8) is the station text sent (characters U+0020 to U+00FF, one byte each):
// the same number of characters, the same ASCII ones in the same places. How the simulator
// puts a character above 0x7F into the RDS character table is its own concern; what the
// table gives for such bytes is checked on real captures.
inline bool showsStationText(const std::string &sent, const std::string &shown) {
    std::string text = sent;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    size_t at = 0;
    for (unsigned char c : text) {
        if (at >= shown.size()) return false;
        const auto lead = static_cast<unsigned char>(shown[at]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (c < 0x80 && (length != 1 || lead != c)) return false;
        at += length;
    }
    return at == shown.size();
}

}  // namespace fmtest
