/*
 * Runs a thread that calls the tavrin getters with a pause of a millisecond between rounds and
 * counts the rounds in which some value lies outside its bounds. The constructor starts the
 * thread, and stop ends its loop and joins it. The two counters are atomic, so another thread may
 * read them while the loop is still running.
 */
#include "getter_reader.hpp"

#include <tavrin.h>

#include <chrono>

namespace long_run {
namespace {

constexpr auto kPause = std::chrono::milliseconds(1);

template <size_t Units>
bool terminated(const RdsChar (&text)[Units]) {
    for (RdsChar c : text)
        if (c == 0) return true;
    return false;
}

bool within(int32_t v, int32_t low, int32_t high) {
    return v >= low && v <= high;
}

}  // namespace

// The thread may run before the constructor returns; thread_ is the last member declared, so the
// stop signal and both counters exist by then.
GetterReader::GetterReader() : thread_([this] { run(); }) {}

GetterReader::~GetterReader() {
    stop();
}

// The joinable test lets the destructor call this again after an explicit stop.
void GetterReader::stop() {
    stop_.stop();
    if (thread_.joinable()) thread_.join();
}

void GetterReader::run() {
    while (!stop_.sleepFor(kPause)) readOnce();
}

void GetterReader::readOnce() {
    // Filled with a mark, so that a copy without its terminator shows.
    RdsChar ps[RDS_PS_UNITS];
    RdsChar text[RDS_TEXT_UNITS];
    for (RdsChar &c : ps) c = 0xFFFF;
    for (RdsChar &c : text) c = 0xFFFF;
    bool bad =
        RdsGetPSname(ps) != 0 || RdsGetTxt(text) != 0 || !terminated(ps) || !terminated(text);

    int32_t country = 0, area = 0, reference = 0, traffic = 0, pty = 0, ms = 0;
    RdsGetPI(&country, &area, &reference, &traffic, &pty, &ms);
    bad = bad || !within(country, 0, 15) || !within(area, 0, 15) || !within(reference, 0, 255) ||
          !within(traffic, 0, 3) || !within(pty, 0, 31) || !within(ms, 0, 1);

    int32_t d[4] = {};
    RdsGetDI(&d[0], &d[1], &d[2], &d[3]);
    int32_t seen8A = 0, seen14A = 0, seen4A = 0;
    RdsGetGroupInfo(&seen8A, &seen14A, &seen4A);
    for (int32_t v : {d[0], d[1], d[2], d[3], seen8A, seen14A, seen4A})
        bad = bad || !within(v, 0, 1);

    int32_t offset = 0, hour = 0, minute = 0, year = 0, month = 0, day = 0, weekday = 0, week = 0,
            weekYear = 0;
    RdsGetDate(&offset, &hour, &minute, &year, &month, &day, &weekday, &week, &weekYear);
    bad = bad || !within(hour, 0, 23) || !within(minute, 0, 59);

    const int32_t kHz = RdsGetFrequency();
    // Zero is accepted beside the range of 76000 to 108000 kHz.
    bad = bad || !(kHz == 0 || within(kHz, 76000, 108000));
    const int32_t kind = RdsDebug();
    bad = bad || !within(kind, 0, 1);

    rounds_.fetch_add(1, std::memory_order_relaxed);
    // A round counts once, however many of its values were bad.
    if (bad) badViews_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace long_run
