/*
 * Turns a PI code into call letters by undoing the rewritten forms and then decoding by range.
 * rbdsCallLetters() passes the code through restoredCode() first, because its range checks hold
 * only for the computed form. Codes up to kLastW are worked out as base-26 numbers in the caller's
 * storage; higher ones go to threeLetterCall(), a binary search in a fixed table whose size and
 * order are checked at compile time.
 */
#include "rbds_call_letters.hpp"

#include <algorithm>
#include <iterator>

namespace tavrin::rds {
namespace {

// The rewritten forms: a computed code with a zero nibble in the area or reference places
// is sent with a leading A.
constexpr uint16_t kShortFormFirst = 0xAFA1;
constexpr uint16_t kShortFormLast = 0xAFA9;
constexpr uint16_t kAfFormPrefix = 0xAF;
constexpr uint16_t kAFormNibble = 0xA;

// Four-letter calls: K or W, then three letters as base-26 digits.
constexpr uint16_t kFirstK = 0x1000;
// Each first letter spans 26 * 26 * 26 = 17576 codes: 0x1000 + 17576 is 0x54A8, and W ends 17575
// above that, at 0x994F.
constexpr uint16_t kFirstW = 0x54A8;
constexpr uint16_t kLastW = 0x994F;
constexpr int32_t kLetters = 26;

struct ThreeLetterCall {
    uint16_t pi;
    std::string_view call;
};

// The three-letter calls have fixed codes; the other codes of 0x9950..0x99B9 are free.
constexpr ThreeLetterCall kThreeLetterCalls[] = {
    {0x9950, "KEX"}, {0x9951, "KFH"}, {0x9952, "KFI"}, {0x9953, "KGA"}, {0x9954, "KGO"},
    {0x9955, "KGU"}, {0x9956, "KGW"}, {0x9957, "KGY"}, {0x9958, "KID"}, {0x9959, "KIT"},
    {0x995A, "KJR"}, {0x995B, "KLO"}, {0x995C, "KLZ"}, {0x995D, "KMA"}, {0x995E, "KMJ"},
    {0x995F, "KNX"}, {0x9960, "KOA"}, {0x9964, "KQV"}, {0x9965, "KSL"}, {0x9966, "KUJ"},
    {0x9967, "KVI"}, {0x9968, "KWG"}, {0x996B, "KYW"}, {0x996D, "WBZ"}, {0x996E, "WDZ"},
    {0x996F, "WEW"}, {0x9971, "WGL"}, {0x9972, "WGN"}, {0x9973, "WGR"}, {0x9975, "WHA"},
    {0x9976, "WHB"}, {0x9977, "WHK"}, {0x9978, "WHO"}, {0x997A, "WIP"}, {0x997B, "WJR"},
    {0x997C, "WKY"}, {0x997D, "WLS"}, {0x997E, "WLW"}, {0x9981, "WOC"}, {0x9983, "WOL"},
    {0x9984, "WOR"}, {0x9988, "WWJ"}, {0x9989, "WWL"}, {0x9990, "KDB"}, {0x9991, "KGB"},
    {0x9992, "KOY"}, {0x9993, "KPQ"}, {0x9994, "KSD"}, {0x9995, "KUT"}, {0x9996, "KXL"},
    {0x9997, "KXO"}, {0x9999, "WBT"}, {0x999A, "WGH"}, {0x999B, "WGY"}, {0x999C, "WHP"},
    {0x999D, "WIL"}, {0x999E, "WMC"}, {0x999F, "WMT"}, {0x99A0, "WOI"}, {0x99A1, "WOW"},
    {0x99A2, "WRR"}, {0x99A3, "WSB"}, {0x99A4, "WSM"}, {0x99A5, "KBW"}, {0x99A6, "KCY"},
    {0x99A7, "KDF"}, {0x99AA, "KHQ"}, {0x99AB, "KOB"}, {0x99B3, "WIS"}, {0x99B4, "WJW"},
    {0x99B5, "WJZ"}, {0x99B9, "WRC"},
};
static_assert(std::size(kThreeLetterCalls) == 72);

// Equal neighbours fail as well, so no code can have two calls.
constexpr bool sortedByPi() {
    for (size_t i = 1; i < std::size(kThreeLetterCalls); ++i) {
        if (kThreeLetterCalls[i - 1].pi >= kThreeLetterCalls[i].pi) return false;
    }
    return true;
}
static_assert(sortedByPi(), "the calls must be sorted for the binary search");

// The code as computed from the letters, before the station rewrote it.
constexpr uint16_t restoredCode(uint16_t pi) {
    // The tests run from the narrowest form to the widest, since the later ones also match the
    // earlier forms: 0xAFA5 would give 0xA500 by the next line, and 0xAF21 would give 0xF021 by
    // the one after it.
    if (pi >= kShortFormFirst && pi <= kShortFormLast) return (pi & 0x000Fu) << 12;
    if ((pi >> 8) == kAfFormPrefix) return (pi & 0x00FFu) << 8;
    if ((pi >> 12) == kAFormNibble) return ((pi & 0x0F00u) << 4) | (pi & 0x00FFu);
    return pi;
}
static_assert(restoredCode(0xAFA5) == 0x5000);
static_assert(restoredCode(0xAF21) == 0x2100);
static_assert(restoredCode(0xA528) == 0x5028);

std::string_view threeLetterCall(uint16_t pi) {
    const ThreeLetterCall *entry =
        std::lower_bound(std::begin(kThreeLetterCalls), std::end(kThreeLetterCalls), pi,
                         [](const ThreeLetterCall &c, uint16_t code) { return c.pi < code; });
    // lower_bound stops at the first entry not below pi, so a free code such as 0x9961 lands on
    // 0x9964 and must be rejected here. The end test comes first because the end pointer must not
    // be dereferenced.
    if (entry == std::end(kThreeLetterCalls) || entry->pi != pi) return {};
    return entry->call;
}

}  // namespace

std::string_view rbdsCallLetters(uint16_t pi, char (&storage)[5]) {
    storage[0] = '\0';
    const uint16_t code = restoredCode(pi);
    if (code < kFirstK) return {storage, 0};
    if (code > kLastW) {
        const std::string_view call = threeLetterCall(code);
        if (call.empty()) return {storage, 0};
        std::copy(call.begin(), call.end(), storage);
        storage[call.size()] = '\0';
        return call;
    }
    const bool isW = code >= kFirstW;
    // n is 0..17575 for K and W alike, so three digits use it up. For 0x5028, n is 16424: the
    // remainders 18, 7 and 24 give S, H and Y from right to left, hence KYHS.
    int32_t n = code - (isW ? kFirstW : kFirstK);
    storage[0] = isW ? 'W' : 'K';
    for (int32_t place = 3; place >= 1; --place) {
        storage[place] = static_cast<char>('A' + n % kLetters);
        n /= kLetters;
    }
    storage[4] = '\0';
    return {storage, 4};
}

}  // namespace tavrin::rds
