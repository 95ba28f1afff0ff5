/*
 * Turns a JSON station file into a checked list of Station values and merges that list with the
 * built-in stations. readStationFile loads the bytes and hands them to parseStationFile, which
 * works in two passes: DocumentReader builds the JSON document while noting the lines of keys and
 * containers by path, then StationReader turns each list entry into a Station. A fault of form
 * ends the first pass with a ParseFailure; a fault of content leaves the second as a FieldError,
 * whose path lineOf maps back to a line. Either way the caller gets false, a located message and
 * an untouched result.
 */
#include "station_file.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "builtin_stations.hpp"
#include "group_source.hpp"
#include "regular_file.hpp"
#include "sim_constants.hpp"

namespace fmsim {
namespace {

// A replay path is taken relative to the station file's directory unless it is absolute.
#if defined(_WIN32)
constexpr const char *kPathSeparators = "/\\";
// Used for joining a directory and a file name, while kPathSeparators is the set searched when a
// path is split.
constexpr const char *kPathSeparator = "\\";
// A drive prefix counts as absolute even without a separator after it ("C:log"), because such a
// path cannot be appended to another directory.
bool isAbsolutePath(const std::string &path) {
    return !path.empty() &&
           (path.front() == '/' || path.front() == '\\' || (path.size() > 1 && path[1] == ':'));
}
#else
constexpr const char *kPathSeparators = "/";
constexpr const char *kPathSeparator = "/";
bool isAbsolutePath(const std::string &path) {
    return !path.empty() && path.front() == '/';
}
#endif

using nlohmann::json;

constexpr size_t kPsChars = 8;
constexpr size_t kRadioTextChars = 64;
constexpr int kMaxPty = 31;
// Four DI flags, one per bit, hence 0..15.
constexpr int kMaxDi = 15;
// 24 half hours are 12 hours, so offsets run from -12:00 to +12:00; 11 stands for +5:30.
constexpr int kMaxOffsetHalfHours = 24;
// Replaces Station's default of 4 seconds a frame when the PS comes from "ps_scroll"; "ps_seconds"
// still overrides it.
constexpr double kDefaultScrollSeconds = 1.0;

// Counts the lines the parser has consumed, so that the SAX events below know where they are.
class LineCountingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    // The counter lives outside the iterator because the parser works on its own copies; a count
    // kept inside them would be lost to DocumentReader, which reads it through its own pointer.
    LineCountingIterator(const char *at, size_t *line) : at_(at), line_(line) {}
    reference operator*() const { return *at_; }
    LineCountingIterator &operator++() {
        // The test comes before the step, so a newline still belongs to the line it ends and the
        // count rises only once it has been consumed.
        if (*at_ == '\n') ++*line_;
        ++at_;
        return *this;
    }
    bool operator==(const LineCountingIterator &o) const { return at_ == o.at_; }
    bool operator!=(const LineCountingIterator &o) const { return at_ != o.at_; }

  private:
    const char *at_;
    size_t *line_;
};

// A hand-written file has no business being deep: the schema's deepest value (a name in a
// station's "ps" list) sits at level 4. The limit keeps every step below linear in the size.
constexpr size_t kMaxDepth = 16;
// Paths longer than this name no field of the schema; their errors name the line of the
// nearest level that was recorded, and copies of long paths cannot add up.
constexpr size_t kMaxRecordedPath = 256;
// nlohmann's id for a number beyond the range of a double ("1e400"), and how much of such a
// number an error repeats (it may be a thousand digits long).
constexpr int kNumberOverflowId = 406;
constexpr size_t kMaxQuotedNumber = 32;

// The first fault of the JSON pass. The path is empty when the fault lies at the top level.
struct ParseFailure {
    size_t line;
    std::string path;
    std::string message;
};

// The line of the byte at offset (the parser's position is one past what it last read).
size_t lineAt(std::string_view text, size_t offset) {
    const size_t upto = std::min(offset, text.size());
    size_t line = 1;
    for (size_t i = 0; i + 1 < upto; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

// Builds the document in one pass over the text and records the line of every key and of
// every object's or list's opening, by JSON path ("stations[1].pi"; "stations[1]" for the
// object). It stops at the first fault: nesting beyond kMaxDepth, a key given twice in one
// object, a number out of range, a syntax error.
class DocumentReader : public nlohmann::json_sax<json> {
  public:
    DocumentReader(std::string_view text, const size_t *line) : text_(text), line_(line) {}
    // Filled by record() and searched by lineOf once parsing is over, when the document itself no
    // longer knows its lines.
    std::map<std::string, size_t> lines;
    // Set by the callback that returns false, which is what makes the parser stop.
    std::optional<ParseFailure> failure;
    const json &document() const { return root_; }

    bool null() override { return value(nullptr); }
    bool boolean(bool v) override { return value(v); }
    bool number_integer(number_integer_t v) override { return value(v); }
    bool number_unsigned(number_unsigned_t v) override { return value(v); }
    bool number_float(number_float_t v, const string_t &) override { return value(v); }
    bool string(string_t &v) override { return value(v); }
    bool binary(binary_t &v) override { return value(json::binary(v)); }
    bool start_object(std::size_t) override { return open(json::object(), false); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array(), true); }
    bool end_array() override { return close(); }
    // Extends the container's path by the key, so "stations[1]" becomes "stations[1].pi", and
    // prepares the slot that the following value fills.
    bool key(string_t &k) override {
        Level &l = levels_.back();
        path_.resize(l.pathLength);
        if (!path_.empty()) path_ += '.';
        path_ += k;
        // Must come before the slot is created below, since operator[] would make the key present.
        // The check also precedes record(), so the error carries the line of the second
        // occurrence.
        if (l.container->contains(k)) {
            failure = ParseFailure{*line_, path_, "duplicate field"};
            return false;
        }
        record();
        keySlot_ = &(*l.container)[k];
        return true;
    }
    // Called by the parser for syntax errors and numbers out of range. The line is computed from
    // the byte position and not taken from the counter, because the parser may already have read a
    // newline behind the faulty token.
    bool parse_error(std::size_t position, const std::string &lastToken,
                     const nlohmann::detail::exception &e) override {
        // In an object path_ already names the key whose value is being read. In a list it names
        // only the list, as place() has not run for the faulty element, so the index is added
        // here.
        std::string where = path_;
        if (!levels_.empty() && levels_.back().array)
            where += "[" + std::to_string(levels_.back().index) + "]";
        const std::string number = lastToken.size() <= kMaxQuotedNumber
                                       ? lastToken
                                       : lastToken.substr(0, kMaxQuotedNumber) + "...";
        // An overflowing number gets its own wording because the library's message would repeat
        // all of its digits.
        failure = ParseFailure{lineAt(text_, position), where,
                               e.id == kNumberOverflowId
                                   ? "the number " + number + " is out of range"
                                   : "not valid JSON (" + std::string(e.what()) + ")"};
        return false;
    }

  private:
    // One object or list that is still open; levels_ holds them from the outermost inwards. The
    // container pointer leads into the tree under root_, so it is usable only while the enclosing
    // containers do not move their elements.
    struct Level {
        json *container;
        size_t pathLength;  // of path_ up to the container itself
        size_t index;       // of the next element, in a list
        bool array;
    };

    // Where the next value goes; path_ then names it.
    json *place() {
        // With no container open, the value is the document itself, which may also be a bare
        // number or string; parseStationFile refuses that later.
        if (levels_.empty()) return &root_;
        Level &l = levels_.back();
        if (!l.array) return keySlot_;
        path_.resize(l.pathLength);
        path_ += "[" + std::to_string(l.index) + "]";
        l.container->push_back(nullptr);
        return &l.container->back();  // stays put: nothing joins the list while it is filled
    }
    // Ends the value just stored: a list moves on to its next index, and path_ shrinks back to the
    // container, ready for the next key or element.
    void done() {
        if (levels_.empty()) return;
        Level &l = levels_.back();
        if (l.array) ++l.index;
        path_.resize(l.pathLength);
    }
    bool value(json v) {
        *place() = std::move(v);
        done();
        return true;
    }
    bool open(json empty, bool array) {
        // The slot is taken before the depth check so that path_ names the container that goes too
        // deep. Sixteen levels may be open at once; the seventeenth opening fails.
        json *slot = place();
        if (levels_.size() >= kMaxDepth) {
            failure = ParseFailure{*line_, path_,
                                   "nested deeper than " + std::to_string(kMaxDepth) + " levels"};
            return false;
        }
        *slot = std::move(empty);
        // Has to run while path_ is still the container's own path. That length is then stored in
        // the new level, 11 for "stations[1]", and every key or index inside is appended after it.
        record();
        levels_.push_back({slot, path_.size(), 0, array});
        return true;
    }
    // After the pop, the finished container counts as a value of its parent, so done() advances
    // the parent's index and path.
    bool close() {
        levels_.pop_back();
        done();
        return true;
    }
    void record() {
        if (path_.size() <= kMaxRecordedPath) lines.emplace(path_, *line_);
    }

    std::string_view text_;
    const size_t *line_;
    json root_;
    std::vector<Level> levels_;
    std::string path_;
    // Points at the null value key() has just created. A nested object may overwrite the pointer,
    // because open() has fetched the outer slot by then.
    json *keySlot_ = nullptr;
};

// Thrown inside this file only, caught by parseStationFile.
struct FieldError {
    std::string path;
    std::string message;
};

// The number of characters of a station's text, which stays UTF-8 (the JSON parser has checked
// its form) until the generator encodes it; control codes are refused. Each character goes on
// air as one byte, so this is the count the RDS limits apply to.
size_t characterCount(const std::string &utf8, const std::string &path) {
    constexpr unsigned char kDelete = 0x7F;
    constexpr unsigned char kLeadOfC1 = 0xC2;  // U+0080..U+00BF, C1 controls below U+00A0
    constexpr unsigned char kEndOfC1 = 0xA0;
    size_t chars = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // The cast matters where char is signed: a byte such as 0xC3 would be negative and fail
        // the test for control codes.
        const auto c = static_cast<unsigned char>(utf8[i]);
        const bool c1 = c == kLeadOfC1 && i + 1 < utf8.size() &&
                        static_cast<unsigned char>(utf8[i + 1]) < kEndOfC1;
        if (c < ' ' || c == kDelete || c1)
            throw FieldError{path, "control codes (U+0000..U+001F, U+007F..U+009F) are not text"};
        // Lead bytes and ASCII count, continuation bytes do not: "é" is C3 A9 and counts as one
        // character.
        if ((c & 0xC0) != 0x80) ++chars;  // a continuation byte belongs to the one before
    }
    return chars;
}

// Checks one JSON object and converts it. It keeps references to the object and to baseDir, so
// both must outlive it. The getters below call at(), which throws the library's own exception for
// a missing key; parseStationFile does not catch that one, so test contains() first.
class StationReader {
  public:
    StationReader(const json &object, std::string path, const std::string &baseDir)
        : o_(object), path_(std::move(path)), baseDir_(baseDir) {}

    Station read() {
        if (!o_.is_object()) throw FieldError{path_, "expected an object"};
        static const char *const known[] = {"frequency_khz",
                                            "signal",
                                            "rds",
                                            "pi",
                                            "ps",
                                            "ps_scroll",
                                            "ps_seconds",
                                            "radiotext",
                                            "radiotext_seconds",
                                            "pty",
                                            "tp",
                                            "ta_every_seconds",
                                            "ta_seconds",
                                            "ms",
                                            "di",
                                            "clock_offset_half_hours",
                                            "tmc_8a",
                                            "eon",
                                            "replay",
                                            "replay_loop"};
        // Runs before the fields are read, so a misspelt name is reported as such and not as a
        // missing field.
        for (const auto &[k, v] : o_.items()) {
            if (std::find(std::begin(known), std::end(known), k) == std::end(known))
                throw FieldError{field(k), "unknown field"};
        }
        Station s;
        if (!o_.contains("frequency_khz")) throw FieldError{path_, "frequency_khz is missing"};
        s.frequencyKHz = static_cast<uint32_t>(integer("frequency_khz", kBand1Low, kBand0High));
        if (s.frequencyKHz % kSeekStepKHz != 0)
            throw FieldError{field("frequency_khz"), "must be a multiple of 100 kHz"};
        if (o_.contains("signal"))
            s.signal = static_cast<uint32_t>(integer("signal", 0, kMaxSignal));
        if (o_.contains("rds")) s.hasRds = boolean("rds");
        if (o_.contains("replay")) {
            s.replayPath = text("replay");
            if (!isAbsolutePath(s.replayPath))
                s.replayPath = baseDir_ + kPathSeparator + s.replayPath;
            std::vector<RdsGroup> groups;
            std::string why;
            if (!loadReplay(s.replayPath, &groups, &why)) throw FieldError{field("replay"), why};
            // The station takes its PI from block 0 of the first logged group. This relies on a
            // successful loadReplay leaving at least one group.
            s.pi = groups.front().blocks[0];
            s.replayGroups = std::make_shared<const std::vector<RdsGroup>>(std::move(groups));
        }
        if (o_.contains("replay_loop")) {
            if (!o_.contains("replay")) throw FieldError{field("replay_loop"), "goes with replay"};
            s.replayLoops = boolean("replay_loop");
        }
        // A replay has already supplied the PI, so a "pi" field beside it is not read; a station
        // without RDS needs none.
        if (s.hasRds && !s.replayGroups) {
            if (!o_.contains("pi")) throw FieldError{path_, "pi is missing"};
            s.pi = pi("pi");
        }
        if (o_.contains("ps") && o_.contains("ps_scroll"))
            throw FieldError{field("ps_scroll"), "give either ps or ps_scroll"};
        if (o_.contains("ps")) s.psFrames = texts("ps", kPsChars, true);
        if (o_.contains("ps_scroll")) {
            const std::string scroll = text("ps_scroll");
            // Called only to refuse control codes. The count is dropped, as a scrolling text may
            // exceed the eight characters of one frame.
            characterCount(scroll, field("ps_scroll"));
            s.psFrames = scrollingPsFrames(scroll, 1);
            s.psFrameSeconds = kDefaultScrollSeconds;
        }
        // Stays below the scroll branch, whose default would otherwise overwrite the given value.
        if (o_.contains("ps_seconds")) s.psFrameSeconds = seconds("ps_seconds");
        if (o_.contains("radiotext")) s.radioTexts = texts("radiotext", kRadioTextChars, false);
        if (o_.contains("radiotext_seconds")) s.radioTextSeconds = seconds("radiotext_seconds");
        if (o_.contains("pty")) s.pty = static_cast<uint8_t>(integer("pty", 0, kMaxPty));
        if (o_.contains("tp")) s.tp = boolean("tp");
        if (o_.contains("ta_every_seconds")) s.taEverySeconds = seconds("ta_every_seconds");
        if (o_.contains("ta_seconds")) s.taSeconds = seconds("ta_seconds");
        // Depends on "tp" having been read above.
        if (s.taEverySeconds > 0.0 && !s.tp)
            throw FieldError{field("ta_every_seconds"), "traffic announcements need \"tp\": true"};
        if (o_.contains("ms")) {
            const std::string ms = text("ms");
            if (ms != "music" && ms != "speech")
                throw FieldError{field("ms"), "expected \"music\" or \"speech\""};
            s.music = ms == "music";
        }
        if (o_.contains("di")) s.di = static_cast<uint8_t>(integer("di", 0, kMaxDi));
        if (o_.contains("clock_offset_half_hours")) {
            // The mere presence of the field switches the clock on, so an offset of 0 still sends
            // it.
            s.sendsClock = true;
            s.clockOffsetHalfHours = static_cast<int32_t>(
                integer("clock_offset_half_hours", -kMaxOffsetHalfHours, kMaxOffsetHalfHours));
        }
        if (o_.contains("tmc_8a")) s.sends8A = boolean("tmc_8a");
        if (o_.contains("eon")) readEon(&s);
        return s;
    }

  private:
    std::string field(const std::string &k) const { return path_ + "." + k; }

    int64_t integer(const std::string &k, int64_t lo, int64_t hi) const {
        const json &v = o_.at(k);
        // A value written as 98000.0 is parsed as a float and refused, although it is whole.
        if (!v.is_number_integer() || v.get<int64_t>() < lo || v.get<int64_t>() > hi)
            throw FieldError{field(k), "expected a whole number from " + std::to_string(lo) +
                                           " to " + std::to_string(hi)};
        return v.get<int64_t>();
    }
    bool boolean(const std::string &k) const {
        const json &v = o_.at(k);
        if (!v.is_boolean()) throw FieldError{field(k), "expected true or false"};
        return v.get<bool>();
    }
    double seconds(const std::string &k) const {
        const json &v = o_.at(k);
        // Zero is refused too, so a station without traffic announcements leaves
        // "ta_every_seconds" out.
        if (!v.is_number() || v.get<double>() <= 0.0)
            throw FieldError{field(k), "expected a number of seconds above 0"};
        return v.get<double>();
    }
    std::string text(const std::string &k) const {
        const json &v = o_.at(k);
        if (!v.is_string()) throw FieldError{field(k), "expected a string"};
        return v.get<std::string>();
    }
    uint16_t pi(const std::string &k) const {
        const json &v = o_.at(k);
        const std::string msg = "expected a 16-bit code such as \"0xD3A1\"";
        // JSON has no hexadecimal numbers, so a PI is either a plain decimal number or a string:
        // 54177 and "0xD3A1" are the same code.
        if (v.is_number_unsigned() && v.get<uint64_t>() <= 0xFFFF)
            return static_cast<uint16_t>(v.get<uint64_t>());
        if (!v.is_string()) throw FieldError{field(k), msg};
        const std::string s = v.get<std::string>();
        // Exactly four hex digits must follow the prefix, which also ensures that stoul below
        // neither throws nor exceeds 16 bits.
        if (s.size() != 6 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X') ||
            s.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
            throw FieldError{field(k), msg};
        return static_cast<uint16_t>(std::stoul(s.substr(2), nullptr, 16));
    }
    // One text or a list of them, each at most maxChars RDS characters.
    std::vector<std::string> texts(const std::string &k, size_t maxChars, bool pad) const {
        const json &v = o_.at(k);
        std::vector<std::string> out;
        auto one = [&](const json &item, const std::string &where) {
            if (!item.is_string())
                throw FieldError{where, "expected a string or a list of strings"};
            std::string t = item.get<std::string>();
            const size_t chars = characterCount(t, where);
            if (chars > maxChars)
                throw FieldError{where, "longer than " + std::to_string(maxChars) + " characters"};
            // Pads by characters, not bytes: "Zoë" has 3 characters in 4 bytes and gets 5 spaces,
            // giving 8 characters in 9 bytes.
            if (pad) t.append(maxChars - chars, ' ');
            out.push_back(t);
        };
        if (v.is_array()) {
            // Callers can therefore count on at least one text; readEon takes front() unchecked.
            if (v.empty()) throw FieldError{field(k), "the list is empty"};
            for (size_t i = 0; i < v.size(); ++i)
                one(v[i], field(k) + "[" + std::to_string(i) + "]");
        } else {
            one(v, field(k));
        }
        return out;
    }
    void readEon(Station *s) const {
        const json &v = o_.at("eon");
        const std::string where = field("eon");
        if (!v.is_object() || !v.contains("pi"))
            throw FieldError{where, "expected {\"pi\": \"0x....\", \"ps\": \"NAME\"}"};
        // A second reader on the nested object reuses the getters and makes errors name paths such
        // as "stations[0].eon.pi". Its read() is not called, since the object is no full station.
        StationReader inner(v, where, baseDir_);
        s->sends14A = true;
        s->eonPi = inner.pi("pi");
        if (v.contains("ps")) s->eonPs = inner.texts("ps", kPsChars, true).front();
    }

    const json &o_;
    std::string path_;
    const std::string &baseDir_;
};

// The line of the deepest recorded path that starts the given one.
size_t lineOf(const std::map<std::string, size_t> &lines, std::string path) {
    while (true) {
        auto it = lines.find(path);
        if (it != lines.end()) return it->second;
        const size_t cut = path.find_last_of(".[");
        if (cut == std::string::npos || cut == 0) break;
        path.resize(cut);
    }
    return 1;
}

// "stations.json:12: stations[1].pi: message"; a path beyond any field of the schema (a key
// of a megabyte) is cut short.
std::string located(const std::string &fileName, size_t line, const std::string &path,
                    const std::string &message) {
    std::string where =
        path.size() <= kMaxRecordedPath ? path : path.substr(0, kMaxRecordedPath) + "...";
    return fileName + ":" + std::to_string(line) + ": " + (where.empty() ? "" : where + ": ") +
           message;
}

}  // namespace

// baseDir is where relative replay paths start; fileName serves only the messages. Either *out or
// *error is written, never both.
bool parseStationFile(std::string_view text, const std::string &fileName,
                      const std::string &baseDir, StationFile *out, std::string *error) {
    if (text.size() > kMaxStationFileBytes) {
        *error = fileName + ": the station file " +
                 rdslog::describeFileRead(rdslog::FileRead::TooLarge, kMaxStationFileBytes);
        return false;
    }
    // Shared by the iterators, which advance it, and the reader, which notes it at each key and
    // opening.
    size_t line = 1;
    DocumentReader reader(text, &line);
    if (!json::sax_parse(LineCountingIterator(text.data(), &line),
                         LineCountingIterator(text.data() + text.size(), &line), &reader)) {
        const ParseFailure f = reader.failure.value_or(ParseFailure{line, "", "not valid JSON"});
        *error = located(fileName, f.line, f.path, f.message);
        return false;
    }
    const json &doc = reader.document();

    try {
        if (!doc.is_object()) throw FieldError{"", "expected an object with \"stations\""};
        for (const auto &[k, v] : doc.items()) {
            if (k != "mode" && k != "stations") throw FieldError{k, "unknown field"};
        }
        StationFile file;
        if (doc.contains("mode")) {
            const json &m = doc["mode"];
            if (!m.is_string() || (m != "extend" && m != "replace"))
                throw FieldError{"mode", "expected \"extend\" or \"replace\""};
            file.replaceBuiltin = m == "replace";
        }
        if (!doc.contains("stations") || !doc["stations"].is_array())
            throw FieldError{"stations", "expected a list of stations"};
        const json &list = doc["stations"];
        // Stops at the first faulty station. A repeated frequency is an error only within this
        // file; one shared with a built-in station is settled by mergeStations.
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string path = "stations[" + std::to_string(i) + "]";
            Station s = StationReader(list[i], path, baseDir).read();
            for (const auto &other : file.stations) {
                if (other.frequencyKHz == s.frequencyKHz)
                    throw FieldError{path + ".frequency_khz",
                                     "two stations on " + std::to_string(s.frequencyKHz) + " kHz"};
            }
            file.stations.push_back(std::move(s));
        }
        *out = std::move(file);
        return true;
    } catch (const FieldError &e) {
        *error = located(fileName, lineOf(reader.lines, e.path), e.path, e.message);
        return false;
    }
}

bool readStationFile(const std::string &path, StationFile *out, std::string *error) {
    std::string text;
    const rdslog::FileRead read = rdslog::readRegularFile(path, kMaxStationFileBytes, &text);
    if (read == rdslog::FileRead::CannotOpen) {
        *error = path + ": cannot open the station file";
        return false;
    }
    if (read != rdslog::FileRead::Ok) {
        *error =
            path + ": the station file " + rdslog::describeFileRead(read, kMaxStationFileBytes);
        return false;
    }
    // Without a separator the file lies in the current directory. For "/stations.json" the
    // directory becomes empty, and joining it with the separator again gives "/x.log" for the
    // replay "x.log".
    const size_t slash = path.find_last_of(kPathSeparators);
    const std::string baseDir = slash == std::string::npos ? "." : path.substr(0, slash);
    return parseStationFile(text, path, baseDir, out, error);
}

// A station from the file displaces the built-in one on the same frequency, and the result is
// sorted by rising frequency. The built-in list comes by value, so the caller's own copy is not
// changed.
StationList mergeStations(StationList builtin, const StationFile &file) {
    if (file.replaceBuiltin) builtin.clear();
    for (const auto &s : file.stations) {
        builtin.erase(
            std::remove_if(builtin.begin(), builtin.end(),
                           [&](const Station &b) { return b.frequencyKHz == s.frequencyKHz; }),
            builtin.end());
        builtin.push_back(s);
    }
    std::sort(builtin.begin(), builtin.end(),
              [](const Station &a, const Station &b) { return a.frequencyKHz < b.frequencyKHz; });
    return builtin;
}

}  // namespace fmsim
