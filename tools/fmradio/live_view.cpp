/*
 * Runs a full-screen radio on the terminal: each pass of runLive's loop takes a snapshot of the
 * radio, has renderScreen turn LiveState into text, waits briefly for keys and acts on what
 * decodeKey makes of them. A seek runs across passes: startSeek notes the radio's frequency
 * generation, and a later pass that finds it changed asks afterSeek whether to stop, report or go
 * round the band. The decisions and the text need neither terminal nor radio and build on every
 * platform; the terminal handling and the loop are POSIX only. The radio is opened and tuned
 * before the screen is switched, so start-up errors appear on the ordinary screen.
 */
#include "live_view.hpp"

#include <selvor.h>

#if !defined(_WIN32)
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>

#include "errors.hpp"
#include "interrupt.hpp"
#include "output.hpp"
#include "rds_text.hpp"

namespace fmradio {
namespace {

constexpr char kEsc = '\x1b';
// Must match the number of lines the RDS branch of renderScreen pushes, PS to Errors; otherwise
// the lines below would jump when RDS comes or goes.
constexpr size_t kRdsLines = 11;  // the station's part of the screen, with or without RDS

#if !defined(_WIN32)
// The terminal's side of the view, which Windows does not build.
constexpr int kPollMs = 100;
// How old the signal shown may get between seeks; the screen itself is redrawn far more often.
constexpr auto kSignalRefresh = std::chrono::milliseconds(1000);
constexpr uint32_t kStartKHz = 87500;
constexpr size_t kDefaultWidth = 80;
constexpr size_t kMinWidth = 40;

const char *const kEnterScreen = "\x1b[?1049h\x1b[?25l";  // alternate screen, no cursor
const char *const kLeaveScreen = "\x1b[?25h\x1b[?1049l";
// Each frame is written over the last from the top left, without blanking the screen first, which
// would flicker. kClearLine and kClearBelow then remove what a longer old line or frame left
// behind.
const char *const kHome = "\x1b[H";
const char *const kClearLine = "\x1b[K";
const char *const kClearBelow = "\x1b[J";

// Raw keys and the alternate screen while it lives; the terminal as it was afterwards.
class TerminalSession {
  public:
    // If the attributes cannot be read or set, active_ stays false and the destructor leaves the
    // terminal alone.
    TerminalSession() {
        if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios raw = saved_;
        // Without ICANON keys arrive without Enter, and without ECHO they do not print into the
        // frame. ISIG is left as it was, so Ctrl-C can still raise a signal.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        // VMIN and VTIME of 0 make read return at once, with 0 bytes when no key is there; the
        // waiting is left to poll.
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
        active_ = true;
        std::fputs(kEnterScreen, stdout);
        std::fflush(stdout);
    }
    ~TerminalSession() {
        if (!active_) return;
        std::fputs(kLeaveScreen, stdout);
        std::fflush(stdout);
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    TerminalSession(const TerminalSession &) = delete;
    TerminalSession &operator=(const TerminalSession &) = delete;
    bool active() const { return active_; }

  private:
    termios saved_{};
    bool active_ = false;
};

// Asked again for each frame, so a resized window is followed on the next pass. A failed query or
// fewer than 40 columns gives 80.
size_t terminalWidth() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= kMinWidth) return ws.ws_col;
    return kDefaultWidth;
}
#endif

std::string orDash(const std::string &s) {
    return s.empty() ? "-" : s;
}

// Cuts to width display columns (UTF-8 aware).
std::string fit(const std::string &s, size_t width) {
    // Counts characters by their lead bytes; continuation bytes (10xxxxxx) add no column. The cut
    // waits for the next lead byte, so a character is never split: "aéb" at width 2 stops at index
    // 3, before the b, and keeps both bytes of the é.
    size_t cols = 0, i = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (cols == width) break;
        ++cols;
    }
    return s.substr(0, i);
}

}  // namespace

KeyAction decodeKey(const std::string &bytes, size_t *used) {
    *used = bytes.empty() ? 0 : 1;
    if (bytes.empty()) return KeyAction::None;
    if (bytes[0] == kEsc) {
        // An arrow is three bytes, ESC [ A or, in application cursor mode, ESC O A. Other
        // sequences give up three bytes as well and leave the rest for later calls: Page Up (ESC [
        // 5 ~) leaves a '~', which decodes to None.
        if (bytes.size() >= 3 && (bytes[1] == '[' || bytes[1] == 'O')) {
            *used = 3;
            if (bytes[2] == 'A') return KeyAction::SeekUp;
            if (bytes[2] == 'B') return KeyAction::SeekDown;
            if (bytes[2] == 'C') return KeyAction::VolumeUp;
            if (bytes[2] == 'D') return KeyAction::VolumeDown;
            return KeyAction::None;
        }
        return KeyAction::Quit;  // a lone Escape
    }
    switch (bytes[0]) {
        case 'k':
        case 'u':
            return KeyAction::SeekUp;
        case 'j':
        case 'd':
            return KeyAction::SeekDown;
        case '+':
        case '=':
            return KeyAction::VolumeUp;
        case '-':
        case '_':
            return KeyAction::VolumeDown;
        case 'm':
        case 'M':
            return KeyAction::Mute;
        case 'q':
        case 'Q':
        // Arrives as a byte only where the terminal does not turn Ctrl-C into a signal; the signal
        // ends the loop through interrupted() instead.
        case 3 /* Ctrl-C */:
            return KeyAction::Quit;
        default:
            return KeyAction::None;
    }
}

uint32_t steppedVolume(uint32_t current, bool up) {
    constexpr uint32_t kMaxVolume = 100;
    // Rounds to the nearest step, after the clamp so that a huge value cannot overflow the sum: 46
    // gives (46 + 5) / 10 = 5, so up is 60 and down is 40. At 100 up stays at 100, and at step 0
    // down returns 0 because onStep - 1 would wrap round.
    const uint32_t onStep = (std::min(current, kMaxVolume) + kVolumeStep / 2) / kVolumeStep;
    if (up) return std::min(kMaxVolume, (onStep + 1) * kVolumeStep);
    return onStep == 0 ? 0 : (onStep - 1) * kVolumeStep;
}

SeekNext afterSeek(const FrequencyChange &end, bool up, uint32_t startKHz, uint32_t bottomKHz,
                   bool wrapped) {
    const bool limit = end.reason == static_cast<int>(FM_REASON_SEEK_BAND_LIMIT);
    const bool failed = end.reason == static_cast<int>(FM_REASON_SEEK_FAILED);
    if (limit || failed) {
        // The edge is tested before the failure, so a seek that failed at the edge wraps like one
        // that met the band limit. A band limit reported short of the edge falls through to the
        // test of movement below.
        const bool atEdge = up ? end.frequencyKHz >= kTopKHz : end.frequencyKHz <= bottomKHz;
        if (atEdge) return wrapped ? SeekNext::NoStation : SeekNext::WrapAround;
        if (failed) return SeekNext::Failed;
    }
    // Ending where it began counts as not moved: up from 100000 to 100000 or 99000 gives
    // WrapAround the first time. Once wrapped the same end is Done, which keeps a seek from
    // circling for ever.
    const bool moved = up ? end.frequencyKHz > startKHz : end.frequencyKHz < startKHz;
    return moved || wrapped ? SeekNext::Done : SeekNext::WrapAround;
}

uint32_t wrapStartKHz(bool up, uint32_t bottomKHz) {
    return up ? bottomKHz : kTopKHz;
}

// Gives 18 lines whatever the state: 4 at the top, kRdsLines for the station and 3 at the bottom.
// Missing values become "-" or an empty line, so nothing moves between frames.
std::vector<std::string> renderScreen(const LiveState &st, size_t width) {
    const StationSnapshot &s = st.station;
    std::vector<std::string> lines;
    // The test keeps the unsigned subtraction from wrapping to a huge length; a width of 80 gives
    // 78 dashes.
    const std::string rule(width > 2 ? width - 2 : 0, '-');
    lines.push_back(" fmradio live");
    lines.push_back(" " + rule);
    std::string head = "  " + formatMHz(s.frequencyKHz) + " MHz   signal " +
                       std::to_string(st.signal) + "   volume " + std::to_string(st.volume) + "%" +
                       (st.muted ? "   [MUTED]" : "");
    if (st.seeking) head += st.seekUp ? "   seeking up..." : "   seeking down...";
    lines.push_back(head);
    lines.push_back("");
    if (s.hasRds) {
        const StationDetails &d = s.details;
        const auto traffic = trafficOf(s);
        lines.push_back("  PS     " + orDash(s.ps) + "    PI " + formatPi(s.pi) +
                        (d.callLetters.empty() ? "" : "    " + d.callLetters));
        lines.push_back("  ECC    " + orDash(countryShown(d)));
        // music is optional: while it is unset neither word is shown, so an unknown value does not
        // read as speech.
        lines.push_back("  PTY    " + orDash(ptyShown(s)) +
                        (s.music ? (*s.music ? "    music" : "    speech") : "") +
                        (s.di[0] ? ", stereo" : "") + (d.ptyn.empty() ? "" : "    PTYN " + d.ptyn));
        lines.push_back("  TP/TA  " + std::string(traffic ? trafficText(*traffic) : "-"));
        lines.push_back("  Text   " + orDash(radioTextShown(s)));
        lines.push_back("  RT+    " + orDash(rtPlusShown(d)));
        lines.push_back("  AF     " + orDash(afShown(d)));
        lines.push_back("  EON    " + orDash(otherNetworksShown(d, s.frequencyKHz)));
        lines.push_back("  Time   " + (s.hasClock ? s.clockTime : std::string("-")) +
                        (d.clockUtc.empty() ? "" : "    UTC " + d.clockUtc));
        lines.push_back("  Groups " + orDash(groupsSeen(s)));
        lines.push_back("  Errors " + orDash(errorRateShown(d)));
    } else {
        lines.push_back(st.seeking ? "  ..." : "  (no RDS yet)");
        // Starts at 1 because the status line above is the first of the kRdsLines.
        for (size_t i = 1; i < kRdsLines; ++i) lines.push_back("");
    }
    lines.push_back(" " + rule);
    lines.push_back(st.message.empty() ? "" : "  " + st.message);
    lines.push_back("  Up/k Down/j seek   +/- volume   m mute   q quit");
    // Cut last, when the texts are complete: a line wider than the terminal would wrap and push
    // down those below it.
    for (auto &l : lines) l = fit(l, width);
    return lines;
}

#if defined(_WIN32)
// The live view drives a POSIX terminal (raw mode, poll on standard input): not on Windows.
int runLive(const Options &) {
    std::fprintf(stderr, "fmradio: live needs a POSIX terminal (try listen or scan)\n");
    return kExitFailure;
}
#else
int runLive(const Options &options) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "fmradio: live needs a terminal (try listen or scan)\n");
        return kExitFailure;
    }
    // Done before the terminal is switched, so that Ctrl-C ends the loop and the session's
    // destructor still restores the screen.
    catchInterrupts();
    std::string error;
    auto radio = Radio::open(options, &error);
    if (!radio) {
        reportError(error);
        return kExitFailure;
    }
    // The receiver's bottom first, for seeks that go round its band (as the scan finds it);
    // then a frequency given is tuned, otherwise the first station up from 87.5 MHz.
    uint32_t bottom = 0;
    if (!radio->tuneBottom(&bottom, &error) ||
        !radio->tune(options.frequencyKHz.value_or(kStartKHz), &error) ||
        (!options.frequencyKHz && !radio->seek(true, &error))) {
        reportError(error);
        return kExitFailure;
    }
    // Declared after radio, so it is destroyed first: the terminal is restored before the radio
    // goes.
    TerminalSession terminal;
    LiveState st;
    // Shown on its step, as every later press sets it.
    st.volume =
        (std::min<uint32_t>(radio->volume(), 100) + kVolumeStep / 2) / kVolumeStep * kVolumeStep;
    st.signal = radio->signal();
    uint64_t seekGeneration = 0;
    bool wrapped = false;   // the seek under way has gone round the band once
    uint32_t seekFrom = 0;  // where it started
    // Starts a seek in the direction of st.seekUp. The generation is read before the call, since
    // an end that came quickly would otherwise already be counted and never be noticed. wrapped is
    // left to the callers: a key clears it, the wrap sets it.
    auto startSeek = [&] {
        seekGeneration = radio->frequencyGeneration();
        seekFrom = radio->lastFrequencyChange().frequencyKHz;
        const uint32_t result = radio->startSeek(st.seekUp);
        st.seeking = result == FM_ERROR_SUCCESS;
        if (!st.seeking)
            st.message = std::string("cannot seek ") + (st.seekUp ? "up: " : "down: ") +
                         describeError(RadioCall::Seek, result);
    };
    // A seek has ended: done, or round the band from its other edge, or why not.
    auto seekEnded = [&] {
        const FrequencyChange end = radio->lastFrequencyChange();
        const char *way = st.seekUp ? "up" : "down";
        switch (afterSeek(end, st.seekUp, seekFrom, bottom, wrapped)) {
            case SeekNext::Done:
                break;
            case SeekNext::WrapAround: {
                // Set before the new seek, so that reaching the edge again means NoStation and not
                // another round.
                wrapped = true;
                const uint32_t from = wrapStartKHz(st.seekUp, bottom);
                // A change of generation made by this tune is not mistaken for the seek's end,
                // because startSeek reads the generation afresh afterwards.
                if (!radio->tune(from, &error)) {
                    st.message = error;
                    break;
                }
                // A station right on the edge is where the seek would have stopped.
                const uint32_t level = radio->searchLevel();
                // No signal is below a level of 0, so without the first test such a level would
                // end every wrap at the edge, station or not.
                if (level == 0 || radio->signal() < level) startSeek();
                break;
            }
            case SeekNext::NoStation:
                st.message = std::string("no station found seeking ") + way + " through " +
                             formatMHz(bottom) + " to " + formatMHz(kTopKHz) + " MHz";
                break;
            case SeekNext::Failed:
                st.message = std::string("the seek ") + way + " failed at " +
                             formatMHz(end.frequencyKHz) + " MHz: the stack answered it as failed";
                break;
        }
    };
    auto lastSignal = std::chrono::steady_clock::now();
    std::string pending;
    bool quit = false;
    while (!quit && !interrupted()) {
        st.station = radio->snapshot();
        st.muted = radio->muted();
        if (st.seeking && radio->frequencyGeneration() != seekGeneration) {
            // Cleared before seekEnded, which may set it again; the other way round, a seek
            // restarted from the edge would be forgotten.
            st.seeking = false;
            seekEnded();  // may start the seek again from the band's other edge
            st.signal = radio->signal();
            lastSignal = std::chrono::steady_clock::now();
        }
        const auto now = std::chrono::steady_clock::now();
        if (!st.seeking && now - lastSignal >= kSignalRefresh) {
            st.signal = radio->signal();
            lastSignal = now;
        }
        std::string frame = kHome;
        for (const auto &line : renderScreen(st, terminalWidth()))
            frame += line + kClearLine + "\r\n";
        frame += kClearBelow;
        std::fputs(frame.c_str(), stdout);
        std::fflush(stdout);

        pollfd pfd{STDIN_FILENO, POLLIN, 0};
        // Paces the loop: without keys a pass comes about every 100 ms. A signal caught here makes
        // poll return -1, so the read is skipped and interrupted() is soon tested.
        if (poll(&pfd, 1, kPollMs) > 0) {
            char buf[64];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n > 0) pending.append(buf, static_cast<size_t>(n));
        }
        // One read can hold several keys, and all are handled before the next frame, even those
        // after a quit.
        while (!pending.empty()) {
            size_t used = 0;
            const KeyAction a = decodeKey(pending, &used);
            pending.erase(0, used);
            // Cleared before the key acts, so that a message from startSeek below survives.
            if (a != KeyAction::None) st.message.clear();
            switch (a) {
                case KeyAction::SeekUp:
                case KeyAction::SeekDown:
                    st.seekUp = a == KeyAction::SeekUp;
                    // A seek asked for by key gets its own trip round the band.
                    wrapped = false;
                    startSeek();
                    break;
                case KeyAction::VolumeUp:
                case KeyAction::VolumeDown:
                    // The volume shown is the one set: the value read back drifts from it.
                    st.volume = steppedVolume(st.volume, a == KeyAction::VolumeUp);
                    radio->setVolume(st.volume);
                    break;
                case KeyAction::Mute:
                    radio->setMuted(!radio->muted());
                    break;
                case KeyAction::Quit:
                    quit = true;
                    break;
                case KeyAction::None:
                    break;
            }
        }
    }
    return kExitSuccess;
}

#endif

}  // namespace fmradio
