// The stack's raw RDS byte stream for test groups, the fixture that binds tavrin to the
// scriptable stack, and what the client callback saw.
#pragma once

#include <gtest/gtest.h>
#include <selvor.h>
#include <tavrin.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <platform.hpp>
#include <random>
#include <string>
#include <test_hooks.hpp>
#include <test_stack.hpp>
#include <vector>

namespace end_to_end {

using Group = std::array<uint16_t, 4>;

// Three bytes per block: data high, data low, status (block identifier, +0x08 errored).
// erroredBlocks: bit k marks block k (A..D) as received with errors; its data stays intact.
void appendGroup(std::vector<uint8_t> &stream, const Group &group, unsigned erroredBlocks = 0);
std::vector<uint8_t> encode(const std::vector<Group> &groups);

// Group builders for a station with programme identification pi.
Group psGroup(uint16_t pi, unsigned segment, const char *twoChars, uint16_t flags = 0);
// Segments 0 to 3 of an eight-character name, cycles times over. tavrin announces a name at
// the end of its second whole cycle: two cycles and a segment 0 bring the first code 2.
std::vector<Group> psCycles(uint16_t pi, const char *name, int cycles);
Group radiotextGroup(uint16_t pi, unsigned segment, bool abFlag, const char *fourChars);
Group clockGroup(uint16_t pi, uint32_t mjd, unsigned hour, unsigned minute, int halfHours);
Group typeOnlyGroup(uint16_t pi, unsigned type, bool versionB);

// Splits bytes into chunks of the given sizes, cycling through them.
std::vector<std::vector<uint8_t>> chunk(const std::vector<uint8_t> &bytes,
                                        const std::vector<size_t> &sizes);

// Waits until done() holds, at most the given time; the result says which.
bool waitFor(const std::function<bool()> &done,
             std::chrono::milliseconds limit = std::chrono::seconds(10));

std::u16string psName();
std::u16string radioText();

// Codes the client callback received, with the frequency and PS readable at that moment.
struct CallbackRecord {
    int32_t code;
    int32_t frequency;
    std::u16string ps;
    std::u16string text;
};

class Callbacks {
  public:
    static void record(int32_t code);
    static std::vector<CallbackRecord> taken();
    static std::vector<int32_t> codes();
    static void clear();
    // Runs on the pump thread inside the callback, after the record was stored.
    static void setHook(std::function<void(int32_t)> hook);
};

// tavrin opened on the scriptable stack, RDS delivered as the stack's RDS-data events.
class ChainTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    FmHandle open();
    void settle();
    static constexpr int32_t kSettleFrequency = 76000;
    // Each chunk as one RDS-data event on the stack's thread, in order.
    void deliver(const std::vector<std::vector<uint8_t>> &chunks);
    void deliverFrequency(uint32_t kHz);  // the stack's frequency event: reason 0

    FmHandle handle_ = nullptr;
};

}  // namespace end_to_end
