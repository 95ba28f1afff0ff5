// The handset view's state: one static record, written by the pump thread (copies of the
// decoder's confirmed values, and the frequency) and read by the getters on any thread.
//
// Readers see a consistent state through a sequence counter: the one writer makes it odd
// before it changes fields and even again when it is done, and a reader retries until it saw
// the same even count before and after copying. The writer closes its section before every
// client callback and opens it again afterwards, so no reader ever waits for a callback and
// the callback reads (through the getters) exactly the state it is announced with. A reader
// therefore sees the state between two groups, or the state a callback is being given.
//
// Every field is an atomic so that the retried copies are free of data races. The writer
// stores with release order (on x86 a plain store), readers load with acquire order inside
// their retry loop; the writer reads its own fields with relaxed loads.
#pragma once

#include <tavrin.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <platform.hpp>
#include <thread>

namespace tavrin {

// Character stores: PS positions 0..8 and RT positions 0..64, the last always zero.
inline constexpr size_t kPsCapacity = RDS_PS_UNITS;
inline constexpr size_t kTextCapacity = RDS_TEXT_UNITS;
inline constexpr size_t kDecoderInfoFlags = 4;
// Characters of a whole name and of a whole text, without the terminator.
inline constexpr size_t kPsChars = kPsCapacity - 1;
inline constexpr size_t kTextChars = kTextCapacity - 1;

// One decoded value: written only by the decoder (inside a write section), read by anyone.
template <typename T>
class Field {
  public:
    // The writer's store, inside a write section.
    void set(T value) { value_.store(value, std::memory_order_release); }
    // The writer's own read of what it stored.
    T own() const { return value_.load(std::memory_order_relaxed); }
    // A reader's load, inside RdsState::read.
    T read() const { return value_.load(std::memory_order_acquire); }

  private:
    std::atomic<T> value_{};
};

using IntField = Field<int32_t>;
using CharField = Field<char16_t>;

struct RdsState {
    // --- fields in their documented order; the decoded ones are guarded by `sequence` ---
    IntField currentFrequency;
    std::atomic<void *> fmHandle{nullptr};                  // the FM session; null = closed
    std::atomic<platform::EventHandle> wakeEvent{nullptr};  // the pump's event; null = stop
    std::atomic<int32_t> lastKind{0};                       // kind of the last notification
    CharField radioText[kTextCapacity];
    std::atomic<RdsCallback> clientCallback{nullptr};
    CharField psName[kPsCapacity];
    IntField piCountry;
    IntField piArea;
    IntField piReference;
    IntField programType;
    IntField trafficFlags;
    IntField musicSpeech;
    IntField decoderInfo[kDecoderInfoFlags];
    IntField seen14A;
    IntField seen8A;
    IntField seen4A;
    IntField localOffset;
    IntField minute;
    IntField hour;
    IntField year;
    IntField month;
    IntField day;
    IntField weekday;
    IntField weekNumber;
    IntField weekYear;
    // 1 from a frequency change until the decoder has started the new station: the seen
    // group types read 0 until then.
    IntField stationPending;

    // Odd while the writer changes the Field members above.
    std::atomic<uint32_t> sequence{0};

    // Writer side (the pump thread only, one section at a time).
    void beginWrite() {
        sequence.store(sequence.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    void endWrite() {
        sequence.store(sequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    // Reader side: runs copy() until it saw no write section; copy() must only load Field
    // members with read() into the reader's own variables, and may run several times.
    template <typename Copy>
    void read(Copy copy) const {
        for (unsigned attempt = 1;; ++attempt) {
            const uint32_t before = sequence.load(std::memory_order_acquire);
            if ((before & 1u) == 0) {
                copy();
                // The acquire loads in copy() keep this load behind them.
                if (sequence.load(std::memory_order_relaxed) == before) return;
            }
            if (attempt % kSpinsBeforeYield == 0) std::this_thread::yield();
        }
    }

  private:
    // A write section lasts one group; a writer that lost its processor gets it back sooner
    // when readers stop spinning.
    static constexpr unsigned kSpinsBeforeYield = 64;
};

// The one state of the library: constant-initialised, so zero from load to unload with no
// construction order to care about.
inline constinit RdsState theRdsState;
inline RdsState &rdsState() {
    return theRdsState;
}

// A write section as a scope; pause() and resume() bracket a client callback.
class WriteSection {
  public:
    explicit WriteSection(RdsState &state) : state_(state) { state_.beginWrite(); }
    ~WriteSection() {
        if (open_) state_.endWrite();
    }
    WriteSection(const WriteSection &) = delete;
    WriteSection &operator=(const WriteSection &) = delete;

    void pause() {
        state_.endWrite();
        open_ = false;
    }
    void resume() {
        state_.beginWrite();
        open_ = true;
    }

  private:
    RdsState &state_;
    bool open_ = true;
};

// Calls the registered client callback, if any, with code; false when none is registered.
// The caller holds no write section open. An exception thrown by a C++ client's callback
// stops here, short of the decoder.
bool fireCallback(int32_t code) noexcept;

// Pauses the section around fireCallback, so that the callback may call every getter.
void fireCallback(WriteSection &section, int32_t code) noexcept;

// Back to the load-time zeros in every field of this state and the callback. Writer side.
void clearHandsetState();

// Forgets the station's clock time and date, as at load. Inside the caller's write section.
void forgetDate(RdsState &s);

// --- the pump's fields, any thread ---
void *sessionHandle();
void setSessionHandle(void *handle);
platform::EventHandle wakeEvent();
void setWakeEvent(platform::EventHandle event);
// Takes the wake event and leaves null in its place, in one step.
platform::EventHandle takeWakeEvent();

}  // namespace tavrin
