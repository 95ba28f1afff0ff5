// Keys and the screen of the live view.
#include "live_view.hpp"

#include <gtest/gtest.h>
#include <selvor.h>

namespace fmradio {
namespace {

TEST(DecodeKey, LettersAndArrowKeys) {
    // used is the number of bytes the key took from the front of the input. "kq" takes 1, which
    // leaves the q for the next call; an unknown key also takes 1, so that it cannot block the
    // keys behind it. A lone escape byte means Quit, so an arrow key has to be passed with its
    // whole sequence.
    struct Case {
        std::string bytes;
        KeyAction action;
        size_t used;
    } cases[] = {
        {"\x1b[A", KeyAction::SeekUp, 3}, {"\x1b[B", KeyAction::SeekDown, 3},
        {"\x1bOA", KeyAction::SeekUp, 3}, {"\x1b[C", KeyAction::VolumeUp, 3},
        {"k", KeyAction::SeekUp, 1},      {"j", KeyAction::SeekDown, 1},
        {"+", KeyAction::VolumeUp, 1},    {"-", KeyAction::VolumeDown, 1},
        {"m", KeyAction::Mute, 1},        {"q", KeyAction::Quit, 1},
        {"\x1b", KeyAction::Quit, 1},     {"x", KeyAction::None, 1},
        {"kq", KeyAction::SeekUp, 1},     {"", KeyAction::None, 0},
    };
    for (const Case &c : cases) {
        // PrintToString writes the escape byte as visible text, so a failure message does not send
        // control sequences to the terminal.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // No case expects 99, so the check below fails if decodeKey leaves used unset, also for
        // empty input, where it must be 0.
        size_t used = 99;
        EXPECT_EQ(decodeKey(c.bytes, &used), c.action);
        EXPECT_EQ(used, c.used);
    }
}

// A seek goes round the receiver's band, whichever band that is: on a tuner of 87.5 to 108 MHz
// only, a seek down that meets 87.5 MHz (or that the stack carries out of the band and back to
// where it started) goes on from 108.0 MHz, once; after that the edge means no station.
TEST(AfterSeek, GoesRoundTheReceiversBandOnce) {
    constexpr int kEnded = FM_REASON_SEEK_ENDED, kLimit = FM_REASON_SEEK_BAND_LIMIT,
                  kFailed = FM_REASON_SEEK_FAILED;
    using N = SeekNext;
    // end is where the seek stopped and why; wrapped says that this seek has already gone round
    // once. A stop counts as the edge by its frequency as well as its reason: 87500 with kLimit
    // wraps when the band's bottom is 87500, but is Done when the bottom is 76000.
    struct Case {
        const char *what;
        FrequencyChange end;
        bool up;
        uint32_t startKHz, bottomKHz;
        bool wrapped;
        SeekNext next;
    } cases[] = {
        {"up to a station", {100000, kEnded}, true, 90000, 87500, false, N::Done},
        {"down to a station", {90000, kEnded}, false, 100000, 87500, false, N::Done},
        {"up to the top", {108000, kLimit}, true, 100000, 87500, false, N::WrapAround},
        {"down to 87.5, its bottom", {87500, kLimit}, false, 90000, 87500, false, N::WrapAround},
        {"refused below 87.5", {87500, kFailed}, false, 90000, 87500, false, N::WrapAround},
        {"refused above 108", {108000, kFailed}, true, 100000, 87500, false, N::WrapAround},
        {"down, out and back", {90000, kEnded}, false, 90000, 87500, false, N::WrapAround},
        {"up, back below", {90000, kEnded}, true, 100000, 87500, false, N::WrapAround},
        {"87.5 inside 76-108", {87500, kLimit}, false, 90000, 76000, false, N::Done},
        {"round, a station", {100000, kEnded}, false, 108000, 87500, true, N::Done},
        {"round, the one station", {90000, kEnded}, true, 87500, 87500, true, N::Done},
        {"round, the edge again", {108000, kLimit}, true, 87500, 87500, true, N::NoStation},
        {"failed inside", {95000, kFailed}, true, 90000, 87500, false, N::Failed},
        {"failed inside, round", {95000, kFailed}, true, 87500, 87500, true, N::Failed},
    };
    // A seek that ends normally is also checked against its start. Going up from 100000 and ending
    // at 90000 means that the stack went round by itself, so the answer is WrapAround. A failure
    // at 95000, away from both edges, stays Failed whether or not the seek has wrapped.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(afterSeek(c.end, c.up, c.startKHz, c.bottomKHz, c.wrapped), c.next);
    }
    // A seek up starts again at the receiver's own bottom, a seek down at 108000. The top is not a
    // parameter: it is the same for both bands.
    EXPECT_EQ(wrapStartKHz(true, 87500), 87500u);
    EXPECT_EQ(wrapStartKHz(false, 87500), 108000u);
    EXPECT_EQ(wrapStartKHz(true, 76000), 76000u);
}

// The receiver reads a volume back off what was set (50 reads 46): presses step from the
// volume set, by 10 each, never drifting with the value read back.
TEST(SteppedVolume, EqualStepsWithinTheRange) {
    // A value between the steps is first taken to a multiple of 10: 46 counts as 50, so up gives
    // 60 and down gives 40, the same as from 50 itself. Values over the range count as 100, so 250
    // goes down to 90.
    struct Case {
        uint32_t current;
        bool up;
        uint32_t next;
    } cases[] = {
        {50, true, 60}, {50, false, 40},  {46, true, 60},   {46, false, 40}, {0, false, 0},
        {0, true, 10},  {100, true, 100}, {100, false, 90}, {95, true, 100}, {250, false, 90},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + (c.up ? " up" : " down"));
        EXPECT_EQ(steppedVolume(c.current, c.up), c.next);
    }
    uint32_t v = 50;  // ten presses down, ten up: the same equal steps both ways
    std::vector<uint32_t> seen;
    // Each result is the input of the next press. Six presses down from 50 reach 0 at the fifth,
    // and the sixth stays there; six up from 0 then end at 60, not at 50.
    for (int i = 0; i < 6; ++i) seen.push_back(v = steppedVolume(v, false));
    for (int i = 0; i < 6; ++i) seen.push_back(v = steppedVolume(v, true));
    EXPECT_EQ(seen, (std::vector<uint32_t>{40, 30, 20, 10, 0, 0, 10, 20, 30, 40, 50, 60}));
}

TEST(RenderScreen, ShowsTheStationAndFitsTheWidth) {
    LiveState st;
    st.station.frequencyKHz = 99500;
    st.station.hasRds = true;
    st.station.ps = "RADIOKAT";
    st.station.pi = 0x5A34;
    st.station.pty = 11;
    st.station.details.ptyName = "Rock Music";
    // Longer than the 60 columns asked for below, so this line has to be cut for the width check
    // to pass.
    st.station.radioText = std::string(100, 'x');
    st.signal = 72;
    st.volume = 40;
    st.muted = true;
    st.seeking = true;
    std::string all;
    for (const auto &line : renderScreen(st, 60)) {
        // The station data here is ASCII, so the byte count can stand for the width. The test with
        // accented names below counts columns instead.
        EXPECT_LE(line.size(), 60u);
        all += line + "\n";
    }
    for (const char *part : {"99.5 MHz", "signal 72", "volume 40%", "[MUTED]", "seeking up",
                             "RADIOKAT", "0x5A34", "11 Rock Music", "q quit"})
        EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
}

// A width of 100 leaves room for the lines that the tests look for in full. The newline added to
// each line lets a search text match up to the line's end.
std::string screenText(const LiveState &st) {
    std::string all;
    for (const auto &line : renderScreen(st, 100)) all += line + "\n";
    return all;
}

TEST(RenderScreen, LabelsTrafficMarksAPartialTextAndShowsAFailure) {
    LiveState st;
    st.station.frequencyKHz = 95000;
    st.station.hasRds = true;
    st.station.ps = "R-VLTAVA";
    // TP and TA are read as a pair: TA without TP points to another station's announcements, while
    // both together mean one on this station now. The test changes tp alone further down to get
    // from the first label to the second.
    st.station.tp = false;
    st.station.ta = true;  // as ČRo Vltava sends: EON, no announcement
    st.station.radioText = "ArtCafe - Jak";
    st.station.radioTextPartial = true;
    st.message = "cannot seek up: 31 FM_ERROR_GEN_FAILURE (the stack refused to seek)";
    const std::string all = screenText(st);
    EXPECT_NE(all.find("  TP/TA  no TP, TA: EON, carries another station's traffic announcements"),
              std::string::npos)
        << all;
    // Guards against showing TA by itself as a running announcement.
    EXPECT_EQ(all.find("traffic announcement now"), std::string::npos) << all;
    EXPECT_NE(all.find("  Text   ArtCafe - Jak (partial)"), std::string::npos) << all;
    EXPECT_NE(all.find("  cannot seek up: 31 FM_ERROR_GEN_FAILURE (the stack refused to seek)"),
              std::string::npos)
        << all;

    st.station.tp = true;
    EXPECT_NE(screenText(st).find("  TP/TA  TP, TA: traffic announcement now"), std::string::npos);
    // Without RDS the screen keeps its height, so that a redraw leaves nothing behind.
    LiveState none = st;
    // none keeps all other fields of st, including the message, so the line counts compare the
    // screen with and without RDS and nothing else.
    none.station.hasRds = false;
    EXPECT_EQ(renderScreen(none, 100).size(), renderScreen(st, 100).size());
}

TEST(RenderScreen, ShowsTheFullDecodersLines) {
    LiveState st;
    st.station.frequencyKHz = 88400;
    st.station.hasRds = true;
    st.station.ps = "R-VLTAVA";
    st.station.pi = 0x232D;
    st.station.pty = 14;
    st.station.music = true;
    st.station.hasClock = true;
    st.station.clockTime = "2020-08-21T17:29:00+02:00";
    // d refers into st, so the later changes to d show up in the next screenText(st) without being
    // copied back.
    StationDetails &d = st.station.details;
    d.ptyName = "Serious Classics";
    d.ptyn = "Klasika";
    d.afKHz = {90400, 96100, 99200, 102700, 105900};
    d.afComplete = true;
    d.country = Country{0xE2, "CZ", "Czechia"};
    // The last field maps a frequency of this station to one of the other network. The tuned 88400
    // is the first of the pair, and the EON line shows the second as "mapped 91.2".
    d.otherNetworks = {OtherNetwork{0x232F, "R-ZURNAL", 3, true, false, {}, {{88400, 91200}}}};
    d.rtPlus = RtPlus{"Jarn\u00ed", "Dvo\u0159\u00e1k", false};
    // The rate is a fraction of 1: 0.004 is shown as 0.4%.
    d.blockErrorRate = 0.004;
    d.clockUtc = "2020-08-21T15:29:00Z";
    const std::string all = screenText(st);
    // Each text runs from the label's indent to the newline, so anything extra at a line's end,
    // such as "(incomplete)" after the AF list, would fail the search.
    for (const char *line : {
             "  PS     R-VLTAVA    PI 0x232D\n",
             "  ECC    E2 CZ Czechia\n",
             "  PTY    14 Serious Classics    music    PTYN Klasika\n",
             "  RT+    title Jarn\u00ed, artist Dvo\u0159\u00e1k (no item running)\n",
             "  AF     90.4 96.1 99.2 102.7 105.9\n",
             "  EON    0x232F R-ZURNAL (mapped 91.2)\n",
             "  Time   2020-08-21T17:29:00+02:00    UTC 2020-08-21T15:29:00Z\n",
             "  Errors 0.4% of blocks\n",
         })
        EXPECT_NE(all.find(line), std::string::npos) << line << all;

    // A North American station: its call letters beside the PI.
    d = StationDetails{};
    // Resetting d emptied the details alone. PS, PI, PTY number and the music flag belong to
    // st.station and stay, which is why the PTY line still ends in "music" but has lost its PTYN.
    d.rbds = true;
    d.callLetters = "KUFX";
    d.ptyName = "Jazz";
    const std::string us = screenText(st);
    EXPECT_NE(us.find("  PS     R-VLTAVA    PI 0x232D    KUFX\n"), std::string::npos) << us;
    EXPECT_NE(us.find("  PTY    14 Jazz    music\n"), std::string::npos) << us;
    // A field without data keeps its line and shows "-". An error rate not yet measured is shown
    // this way too, not as 0%.
    for (const char *empty :
         {"  ECC    -\n", "  RT+    -\n", "  AF     -\n", "  EON    -\n", "  Errors -\n"})
        EXPECT_NE(us.find(empty), std::string::npos) << empty << us;
    // An AF list still being collected is shown as such.
    d.afKHz = {102900, 97700, 87600};
    // The reset left afComplete false, hence the "(incomplete)". The frequencies appear in the
    // order of the list, not sorted.
    EXPECT_NE(screenText(st).find("  AF     102.9 97.7 87.6 (incomplete)\n"), std::string::npos)
        << screenText(st);

    // A line of many characters is cut by columns, not bytes.
    d.otherNetworks.assign(20, OtherNetwork{0x232F, "\u010cRo \u017d", 3, true, false, {}, {}});
    for (const auto &line : renderScreen(st, 60)) {
        size_t columns = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so each character
        // counts once, at its first byte. The network name above is 7 bytes but 5 columns, and a
        // cut by bytes would come too early or split a character.
        for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
        EXPECT_LE(columns, 60u) << line;
    }
}

}  // namespace
}  // namespace fmradio
