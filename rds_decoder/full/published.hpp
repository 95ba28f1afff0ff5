// One section of the full view, handed from the pump thread to readers on any thread without
// a lock: a sequence lock whose storage is atomic words.
//
// The one writer makes the sequence odd, stores the value's words and makes it even again;
// a reader copies the words out between two loads of the same even sequence and retries
// otherwise. Every access to the storage is atomic, so a copy torn by a concurrent write is
// merely discarded, never a data race. The orders keep the words inside their section: each
// word is stored with release order, so the odd sequence before it is seen first; each word
// is loaded with acquire order, so the second look at the sequence comes after them. (On x86
// both are plain moves; no fence is needed, and ThreadSanitizer follows every step.)
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

namespace tavrin {

template <typename T>
class Published {
    // Machine words: plain loads and stores on 32- and 64-bit targets alike.
    using Word = uintptr_t;

    static_assert(std::is_trivially_copyable_v<T>, "a section is copied word by word");

  public:
    // Writer side (one thread): publishes value.
    void publish(const T &value) {
        Word words[kWords] = {};
        std::memcpy(words, &value, sizeof(T));
        const uint32_t start = sequence_.load(std::memory_order_relaxed);
        sequence_.store(start + 1, std::memory_order_relaxed);
        for (size_t i = 0; i < kWords; ++i) words_[i].store(words[i], std::memory_order_release);
        sequence_.store(start + 2, std::memory_order_release);
    }

    // Any thread: the value as last published; all bytes zero before the first.
    T read() const {
        Word words[kWords];
        for (unsigned attempt = 1;; ++attempt) {
            const uint32_t before = sequence_.load(std::memory_order_acquire);
            if ((before & 1u) == 0) {
                for (size_t i = 0; i < kWords; ++i)
                    words[i] = words_[i].load(std::memory_order_acquire);
                if (sequence_.load(std::memory_order_relaxed) == before) break;
            }
            // A writer that lost its processor gets it back sooner when readers stop spinning.
            if (attempt % kSpinsBeforeYield == 0) std::this_thread::yield();
        }
        T value;
        std::memcpy(&value, words, sizeof(T));
        return value;
    }

  private:
    static constexpr size_t kWords = (sizeof(T) + sizeof(Word) - 1) / sizeof(Word);
    static constexpr unsigned kSpinsBeforeYield = 64;

    std::atomic<uint32_t> sequence_{0};
    std::atomic<Word> words_[kWords] = {};
};

}  // namespace tavrin
