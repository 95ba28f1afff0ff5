/*
 * Builds the default station list, in ascending frequency, and cuts long programme names into
 * scrolling frames. FM_Init starts from this list and passes it through mergeStations when a
 * station file is set; the session then gets the result. Texts stay in UTF-8 here, because
 * GeneratedGroups converts them to the RDS character table when it takes a station.
 */
#include "builtin_stations.hpp"

namespace fmsim {
namespace {

constexpr size_t kPsChars = 8;

// Programme types (European RDS table).
constexpr uint8_t kPtyNews = 1;
constexpr uint8_t kPtyInformation = 3;
constexpr uint8_t kPtyCulture = 7;
constexpr uint8_t kPtyVaried = 9;
constexpr uint8_t kPtyPop = 10;
constexpr uint8_t kPtyRock = 11;
constexpr uint8_t kPtyClassical = 14;
constexpr uint8_t kPtyJazz = 24;

constexpr uint8_t kDiStereo = 0x1;
// The stereo bit 0x1 together with bit 0x8.
constexpr uint8_t kDiStereoDynamicPty = 0x9;

}  // namespace

// Splits the text and three blanks into a ring of characters, then cuts an eight-place window from
// it at every stepChars. A ring of 29 characters with a step of 8 gives four frames, starting at
// 0, 8, 16 and 24; the last wraps round to the ring's start. An empty text still leaves three
// blanks, so the modulo below never divides by zero.
std::vector<std::string> scrollingPsFrames(const std::string &text, size_t stepChars) {
    // The text runs through the eight places and comes round again after a gap. It is UTF-8:
    // each place holds a character, its lead byte and the continuation bytes after it.
    std::vector<std::string> loop;
    for (const char c : text + "   ") {
        // UTF-8 continuation bytes have the form 10xxxxxx, so both bytes of "é" share one place.
        // The empty test keeps back() valid if the text begins with such a byte.
        if (loop.empty() || (static_cast<unsigned char>(c) & 0xC0) != 0x80) loop.emplace_back();
        loop.back().push_back(c);
    }
    std::vector<std::string> frames;
    // A step of 0 would never advance the loop below.
    if (stepChars == 0) stepChars = 1;
    for (size_t at = 0; at < loop.size(); at += stepChars) {
        std::string frame;
        for (size_t i = 0; i < kPsChars; ++i) frame += loop[(at + i) % loop.size()];
        frames.push_back(frame);
    }
    return frames;
}

StationList builtinStations() {
    StationList list;
    {
        Station s;  // band 1 only
        s.frequencyKHz = 76500;
        s.signal = 58;
        s.pi = 0xE1A5;
        // Padded with a blank to fill all eight places.
        s.psFrames = {"KITE FM "};
        s.radioTexts = {"Kite FM - morning drive with Aya and Ken",
                        "Now: Sora Blue - Paper Planes"};
        s.pty = kPtyPop;
        s.di = kDiStereo;
        s.sendsClock = true;
        s.clockOffsetHalfHours = 18;  // +09:00
        list.push_back(s);
    }
    {
        Station s;
        s.frequencyKHz = 81300;
        s.signal = 41;
        s.pi = 0xE2C7;
        s.psFrames = {"HARBOR  "};
        s.radioTexts = {"Harbor Radio: shipping forecast at the top of the hour"};
        s.pty = kPtyInformation;
        s.tp = true;
        s.music = false;
        s.sendsClock = true;
        s.clockOffsetHalfHours = 18;
        list.push_back(s);
    }
    {
        Station s;  // where the two bands overlap
        s.frequencyKHz = 88300;
        s.signal = 66;
        s.pi = 0xD3A1;
        s.psFrames = {"LUMEN FM"};
        s.radioTexts = {"Lumen FM - the brightest hits", "Up next: Nova Lane - Glasshouse",
                        "Lumen FM on 88.3"};
        // The text due changes every 10 seconds, but GeneratedGroups switches only once the
        // current one has been sent to its end.
        s.radioTextSeconds = 10.0;
        s.pty = kPtyPop;
        s.tp = true;
        // Announcements start half a period in: the flag is on from second 60 to 75, then from 180
        // to 195. It needs tp set, or taEverySeconds is ignored.
        s.taEverySeconds = 120.0;
        s.taSeconds = 15.0;
        s.di = kDiStereo;
        s.sendsClock = true;
        s.clockOffsetHalfHours = 2;  // +01:00
        list.push_back(s);
    }
    {
        Station s;  // no RDS at all
        s.frequencyKHz = 90100;
        s.signal = 47;
        // makeGroupSource returns no source for this station.
        s.hasRds = false;
        list.push_back(s);
    }
    {
        Station s;
        s.frequencyKHz = 93400;
        s.signal = 52;
        s.pi = 0xF201;
        // 26 characters and three blanks give 29 frames, so the name takes 29 seconds to come
        // round.
        s.psFrames = scrollingPsFrames("CANAL 93 NOTICIAS Y MUSICA", 1);
        // Four 0A groups carry one frame, and a new frame is picked only when such a cycle starts.
        // A cycle takes about 0.6 seconds, so at one second a frame none is skipped.
        s.psFrameSeconds = 1.0;
        s.radioTexts = {"Canal 93 - Noticias cada hora"};
        s.pty = kPtyNews;
        s.music = false;
        s.sendsClock = true;
        s.clockOffsetHalfHours = -6;  // -03:00
        list.push_back(s);
    }
    {
        Station s;
        s.frequencyKHz = 96800;
        s.signal = 61;
        s.pi = 0x7B42;
        s.psFrames = {"VOX AURA", "TALK 968", "VOXNEWS "};
        s.psFrameSeconds = 3.0;
        s.radioTexts = {"Vox Aura: talk, news and the city at 96.8"};
        s.pty = kPtyInformation;
        s.tp = true;
        s.taEverySeconds = 90.0;
        s.taSeconds = 10.0;
        s.music = false;
        s.sendsClock = true;
        s.clockOffsetHalfHours = 11;  // +05:30
        list.push_back(s);
    }
    {
        Station s;
        s.frequencyKHz = 99500;
        s.signal = 72;
        s.pi = 0x5A34;
        s.psFrames = {"RADIOKAT"};
        s.radioTexts = {"Radio Kat - Verkehr und Wetter zuerst", "Jetzt: Die Kater - Nachtlied"};
        s.radioTextSeconds = 12.0;
        s.pty = kPtyRock;
        s.tp = true;
        s.taEverySeconds = 60.0;
        s.taSeconds = 8.0;
        s.di = kDiStereoDynamicPty;
        s.sendsClock = true;
        s.clockOffsetHalfHours = 2;
        s.sends8A = true;
        // With both kinds on, the pattern's extra slot alternates, 8A first, and the 14A variant
        // moves on with each 14A sent.
        s.sends14A = true;
        s.eonPi = 0x5A35;
        s.eonPs = "KAT TWO ";
        list.push_back(s);
    }
    {
        Station s;  // radiotext beyond ASCII: letters of the RDS table, and stand-ins
        s.frequencyKHz = 102700;
        s.signal = 55;
        s.pi = 0xC4B9;
        s.psFrames = {"BLUEWAVE"};
        s.radioTexts = {"Café Bluewave: Señor Müller spielt »Façade«",
                        "Bluewave 102.7 · jazz à la carte"};
        s.pty = kPtyJazz;
        s.di = kDiStereo;
        s.sendsClock = true;
        s.clockOffsetHalfHours = -7;  // -03:30
        list.push_back(s);
    }
    {
        Station s;
        s.frequencyKHz = 105900;
        s.signal = 44;
        s.pi = 0x9C10;
        s.psFrames = {"CLASSIC "};
        s.radioTexts = {"Classic 105.9 - Brahms, Symphony No. 4"};
        s.pty = kPtyClassical;
        s.di = kDiStereo;
        s.sendsClock = true;
        s.clockOffsetHalfHours = 0;
        // Without 8A, each 14A variant goes out twice in a row, so all four take eight extra
        // slots.
        s.sends14A = true;
        s.eonPi = 0x9C11;
        s.eonPs = "CLASSIC2";
        list.push_back(s);
    }
    {
        Station s;
        s.frequencyKHz = 107100;
        s.signal = 36;
        s.pi = 0x3E77;
        s.psFrames = {"ARTEMIS "};
        s.radioTexts = {"Artemis - culture and ideas"};
        s.pty = kPtyCulture;
        s.music = false;
        s.sendsClock = true;
        s.clockOffsetHalfHours = 4;  // +02:00
        list.push_back(s);
    }
    {
        Station s;  // below the default search level: a seek passes it by
        s.frequencyKHz = 107800;
        s.signal = 22;
        s.pi = 0x3E78;
        s.psFrames = {"FAINT FM"};
        s.radioTexts = {"Faint FM - almost out of range"};
        s.pty = kPtyVaried;
        list.push_back(s);
    }
    return list;
}

}  // namespace fmsim
