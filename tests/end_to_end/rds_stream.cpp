/*
 * Builds RDS groups as the stack's raw bytes, feeds them to a tavrin session and logs what the
 * client callback sees. Tests compose groups, encode them, optionally cut the bytes into chunks
 * and pass them to deliver, which posts them on the stack's thread. Results appear asynchronously,
 * so tests poll with waitFor, and callbacks from the pump thread land in one mutex-guarded log.
 * SetUp maps the stack's module before open starts tavrin, and open settles the decoder before it
 * registers the callback.
 */
#include "rds_stream.hpp"

#include <fms_api.h>
#include <tavrin_extended.h>

#include <lib_file.hpp>
#include <thread>

namespace end_to_end {
namespace {

constexpr uint8_t kBlockStatus[4] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C,
                                     FMS_RDS_BLOCK_D};
constexpr uint8_t kErroredBit = FMS_RDS_BLOCK_ERROR;

// Packs two characters with the first in the high byte: "AB" gives 0x4142. The casts to uint8_t
// matter above 0x7F: where char is signed, a second character 0xE4 would spread its sign bits over
// the first.
uint16_t chars(const char *two) {
    return static_cast<uint16_t>((static_cast<uint8_t>(two[0]) << 8) |
                                 static_cast<uint8_t>(two[1]));
}

struct CallbackLog {
    std::mutex lock;
    std::vector<CallbackRecord> records;  // guarded by lock
    std::function<void(int32_t)> hook;    // guarded by lock
};

CallbackLog &callbackLog() {
    static CallbackLog log;
    return log;
}

}  // namespace

// Each group adds 12 bytes, block A first. With erroredBlocks 0b1010, blocks B and D get the error
// bit on top of their identifier.
void appendGroup(std::vector<uint8_t> &stream, const Group &group, unsigned erroredBlocks) {
    for (unsigned k = 0; k < 4; ++k) {
        stream.push_back(static_cast<uint8_t>(group[k] >> 8));
        stream.push_back(static_cast<uint8_t>(group[k] & 0xFF));
        uint8_t status = kBlockStatus[k];
        if ((erroredBlocks >> k) & 1u) status = static_cast<uint8_t>(status | kErroredBit);
        stream.push_back(status);
    }
}

std::vector<uint8_t> encode(const std::vector<Group> &groups) {
    std::vector<uint8_t> stream;
    for (const auto &g : groups) appendGroup(stream, g);
    return stream;
}

Group psGroup(uint16_t pi, unsigned segment, const char *twoChars, uint16_t flags) {
    return {pi, static_cast<uint16_t>(0x0000 | flags | (segment & 3)), 0xE0CD, chars(twoChars)};
}

// name must hold at least eight characters, since segment 3 reads name[6] and name[7] without a
// length check.
std::vector<Group> psCycles(uint16_t pi, const char *name, int cycles) {
    std::vector<Group> groups;
    for (int cycle = 0; cycle < cycles; ++cycle)
        for (unsigned s = 0; s < 4; ++s) groups.push_back(psGroup(pi, s, name + 2 * s));
    return groups;
}

Group radiotextGroup(uint16_t pi, unsigned segment, bool abFlag, const char *fourChars) {
    uint16_t b = static_cast<uint16_t>(0x2000 | (abFlag ? 0x10 : 0) | (segment & 0xF));
    return {pi, b, chars(fourChars), chars(fourChars + 2)};
}

// The day number takes 17 bits: two in block B, fifteen in C above the hour's top bit. For 45218,
// 12:30 and 4 half hours, B is 0x4001, C 0x6144 and D 0xC784. A negative offset is sent as its
// magnitude plus sign bit 0x20.
Group clockGroup(uint16_t pi, uint32_t mjd, unsigned hour, unsigned minute, int halfHours) {
    uint16_t b = static_cast<uint16_t>(0x4000 | ((mjd >> 15) & 3));
    uint16_t c = static_cast<uint16_t>(((mjd & 0x7FFF) << 1) | ((hour >> 4) & 1));
    unsigned offset = static_cast<unsigned>(halfHours < 0 ? -halfHours : halfHours) & 0x1F;
    uint16_t d = static_cast<uint16_t>(((hour & 0xF) << 12) | ((minute & 0x3F) << 6) |
                                       (halfHours < 0 ? 0x20 : 0) | offset);
    return {pi, b, c, d};
}

Group typeOnlyGroup(uint16_t pi, unsigned type, bool versionB) {
    uint16_t b = static_cast<uint16_t>(((type & 0xF) << 12) | (versionB ? 0x0800 : 0));
    return {pi, b, versionB ? pi : uint16_t{0x1234}, 0x5678};
}

// Ten bytes with sizes {1, 7} give chunks of 1, 7, 1 and 1: the last is cut to what is left. sizes
// needs at least one nonzero entry, since the loop ends by advancing through the bytes.
std::vector<std::vector<uint8_t>> chunk(const std::vector<uint8_t> &bytes,
                                        const std::vector<size_t> &sizes) {
    std::vector<std::vector<uint8_t>> chunks;
    size_t at = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
        size_t n = std::min(sizes[i % sizes.size()], bytes.size() - at);
        chunks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    return chunks;
}

// done() is tested before the deadline is looked at, so a condition that already holds succeeds
// even with a limit of zero.
bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::u16string psName() {
    char16_t buffer[RDS_PS_UNITS];
    RdsGetPSname(buffer);
    return buffer;
}

std::u16string radioText() {
    char16_t buffer[RDS_TEXT_UNITS];
    RdsGetTxt(buffer);
    return buffer;
}

void Callbacks::record(int32_t code) {
    CallbackRecord r{code, RdsGetFrequency(), psName(), radioText()};
    std::function<void(int32_t)> hook;
    {
        CallbackLog &log = callbackLog();
        std::lock_guard<std::mutex> guard(log.lock);
        log.records.push_back(r);
        hook = log.hook;
    }
    // Called on a copy after the lock is released: a hook may block here for long while the test
    // thread still reads or clears the log, and clear() cannot destroy the function while it runs.
    if (hook) hook(code);
}

std::vector<CallbackRecord> Callbacks::taken() {
    CallbackLog &log = callbackLog();
    std::lock_guard<std::mutex> guard(log.lock);
    return log.records;
}

std::vector<int32_t> Callbacks::codes() {
    std::vector<int32_t> codes;
    for (const auto &r : taken()) codes.push_back(r.code);
    return codes;
}

void Callbacks::clear() {
    CallbackLog &log = callbackLog();
    std::lock_guard<std::mutex> guard(log.lock);
    log.records.clear();
    log.hook = nullptr;
}

void Callbacks::setHook(std::function<void(int32_t)> hook) {
    CallbackLog &log = callbackLog();
    std::lock_guard<std::mutex> guard(log.lock);
    log.hook = std::move(hook);
}

void ChainTest::SetUp() {
    RdsExForgetStations();  // each test its own stations
    fm_test_stack::reset();
    platform::hooks::clearModulePaths();
    platform::hooks::setModulePath(u"FMS_API.dll", std::string(FM_LIB_FILE("fm_test_stack")));
    platform::hooks::registryReset();
    Callbacks::clear();
}

void ChainTest::TearDown() {
    RdsExit();
    handle_ = nullptr;
    Callbacks::clear();
    platform::hooks::setDebugSink(nullptr);
    fm_test_stack::reset();
    platform::hooks::clearModulePaths();
}

FmHandle ChainTest::open() {
    handle_ = RdsInit();
    EXPECT_NE(handle_, nullptr);
    if (handle_ != nullptr) settle();
    RdsRegisterCallback(&Callbacks::record);
    return handle_;
}

void ChainTest::settle() {
    // The decoder's state outlives sessions by design; bring what the tests depend on to a
    // known point (radiotext flag A, counters at zero) whatever ran before in this process.
    constexpr uint16_t kSettlePi = 0x0FFF;
    deliverFrequency(kSettleFrequency);
    EXPECT_TRUE(waitFor([] { return RdsGetFrequency() == kSettleFrequency; }));
    deliver({encode({radiotextGroup(kSettlePi, 1, false, "    "),
                     radiotextGroup(kSettlePi, 2, false, "    "),
                     radiotextGroup(kSettlePi, 3, false, "    ")})});
    EXPECT_TRUE(waitFor([] { return RdsDebug() == static_cast<int32_t>(FmNotifyRdsGroups); }));
    // 100 kHz away from the first change on purpose: waiting for a frequency that is already
    // readable would pass before the pump had handled this event.
    deliverFrequency(kSettleFrequency + 100);
    EXPECT_TRUE(waitFor([] { return RdsGetFrequency() == kSettleFrequency + 100; }));
}

// Returning means that the stack's thread is idle, not that the pump has decoded the data, so
// callers still wait for the effect they check.
void ChainTest::deliver(const std::vector<std::vector<uint8_t>> &chunks) {
    for (const auto &c : chunks) fm_test_stack::deliverOnStackThread(fm_test_stack::rdsData(c));
    fm_test_stack::waitStackIdle();
}

void ChainTest::deliverFrequency(uint32_t kHz) {
    fm_test_stack::deliverOnStackThread(fm_test_stack::frequencyEvent(kHz));
    fm_test_stack::waitStackIdle();
}

}  // namespace end_to_end
