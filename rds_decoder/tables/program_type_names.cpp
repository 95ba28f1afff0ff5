/*
 * Gives the display name of a programme type number, in a short or a long form and for either of
 * two regional tables. All four texts for a number sit in one row, so the lookup is a range check,
 * an index and a choice of column. Compile-time checks hold the number of rows and the longest
 * text of each form.
 */
#include "program_type_names.hpp"

#include <iterator>

namespace tavrin::rds {
namespace {

// One row per number, its position being the number. The same number can mean different things in
// the two tables: 10 is "Pop Music" in one and "Country" in the other.
struct PtyNames {
    std::string_view rds8, rds16, rbds8, rbds16;
};

constexpr int32_t kPtyCodes = 32;
// The limits are in characters without a terminator: "Cls Rock" fills the short form and "Foreign
// Language" the long one.
constexpr size_t kShortLength = 8;
constexpr size_t kLongLength = 16;

// RDS: EN 50067 Table F.1 (its "Cultures" and "Alarm - Alarm !" kept as printed). RBDS:
// NRSC-4-B Table F.2, 27 and 28 unassigned; its underscores are spaces here.
constexpr PtyNames kNames[] = {
    {"None", "None", "None", "None"},                                  // 0
    {"News", "News", "News", "News"},                                  // 1
    {"Affairs", "Current Affairs", "Inform", "Information"},           // 2
    {"Info", "Information", "Sports", "Sports"},                       // 3
    {"Sport", "Sport", "Talk", "Talk"},                                // 4
    {"Educate", "Education", "Rock", "Rock"},                          // 5
    {"Drama", "Drama", "Cls Rock", "Classic Rock"},                    // 6
    {"Culture", "Cultures", "Adlt Hit", "Adult Hits"},                 // 7
    {"Science", "Science", "Soft Rck", "Soft Rock"},                   // 8
    {"Varied", "Varied Speech", "Top 40", "Top 40"},                   // 9
    {"Pop M", "Pop Music", "Country", "Country"},                      // 10
    {"Rock M", "Rock Music", "Oldies", "Oldies"},                      // 11
    {"Easy M", "Easy Listening", "Soft", "Soft"},                      // 12
    {"Light M", "Light Classics M", "Nostalga", "Nostalgia"},          // 13
    {"Classics", "Serious Classics", "Jazz", "Jazz"},                  // 14
    {"Other M", "Other Music", "Classicl", "Classical"},               // 15
    {"Weather", "Weather & Metr", "R & B", "Rhythm and Blues"},        // 16
    {"Finance", "Finance", "Soft R&B", "Soft R & B"},                  // 17
    {"Children", "Children's Progs", "Language", "Foreign Language"},  // 18
    {"Social", "Social Affairs", "Rel Musc", "Religious Music"},       // 19
    {"Religion", "Religion", "Rel Talk", "Religious Talk"},            // 20
    {"Phone In", "Phone In", "Persnlty", "Personality"},               // 21
    {"Travel", "Travel & Touring", "Public", "Public"},                // 22
    {"Leisure", "Leisure & Hobby", "College", "College"},              // 23
    {"Jazz", "Jazz Music", "Habl Esp", "Hablar Espanol"},              // 24
    {"Country", "Country Music", "Musc Esp", "Musica Espanol"},        // 25
    {"Nation M", "National Music", "Hip hop", "Hip hop"},              // 26
    {"Oldies", "Oldies Music", "", ""},                                // 27
    {"Folk M", "Folk Music", "", ""},                                  // 28
    {"Document", "Documentary", "Weather", "Weather"},                 // 29
    {"TEST", "Alarm Test", "Test", "Emergency Test"},                  // 30
    {"Alarm !", "Alarm - Alarm !", "ALERT !", "ALERT! ALERT!"},        // 31
};
// A missing row would give later numbers the wrong names, so it fails the build.
static_assert(std::size(kNames) == kPtyCodes);

// Walks all rows and all four columns while compiling; an empty name passes.
constexpr bool namesFit() {
    for (const PtyNames &n : kNames) {
        if (n.rds8.size() > kShortLength || n.rbds8.size() > kShortLength ||
            n.rds16.size() > kLongLength || n.rbds16.size() > kLongLength)
            return false;
    }
    return true;
}
static_assert(namesFit(), "a display name is longer than its form allows");

}  // namespace

std::string_view programTypeName(int32_t pty, PtyNameTable table, bool longForm) {
    // The parameter is signed, so a negative number must be caught as well as 32 and above before
    // it becomes an index.
    if (pty < 0 || pty >= kPtyCodes) return "";
    const PtyNames &n = kNames[pty];
    // Number 6 here gives "Classic Rock" in the long form and "Cls Rock" in the short one.
    if (table == PtyNameTable::Rbds) return longForm ? n.rbds16 : n.rbds8;
    return longForm ? n.rds16 : n.rds8;
}

}  // namespace tavrin::rds
