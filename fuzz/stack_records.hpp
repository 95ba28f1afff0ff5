// Event records as a stack hands them to selvor's callback.
#pragma once

#include <fms_api.h>

#include <cstdint>
#include <cstring>

namespace fuzz {

struct StackRecord {
    alignas(8) uint8_t bytes[24] = {};
};

// Type 8: count bytes at data, which the caller keeps alive for the call.
inline StackRecord rdsRecord(const uint8_t *data, uint16_t count) {
    StackRecord record;
    auto *event = reinterpret_cast<FmStackRdsEvent *>(record.bytes);
    event->type = FMS_EVENT_RDS_DATA;
    event->count = count;
    event->data = data;
    return record;
}

// Type 2 (a tune's frequency) or 5 (a frequency report).
inline StackRecord frequencyRecord(uint8_t type, uint32_t kHz) {
    StackRecord record;
    record.bytes[0] = type;
    const size_t at = type == FMS_EVENT_FREQUENCY_REPORT
                          ? offsetof(FmStackFrequencyReportEvent, frequency)
                          : offsetof(FmStackFrequencyEvent, frequency);
    std::memcpy(record.bytes + at, &kHz, sizeof kHz);
    return record;
}

}  // namespace fuzz
