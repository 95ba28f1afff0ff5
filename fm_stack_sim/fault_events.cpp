#include "fault_events.hpp"

#include <cstring>
#include <rds_charset.hpp>

#include "rds_groups.hpp"
#include "rds_stream.hpp"
#include "sim_constants.hpp"

namespace fmsim {
namespace {

// What the events carry: a frequency inside both bands' overlap (a band-limit seek status
// there is carried over into the other band by a client in its combined range), and a
// station of its own.
constexpr uint32_t kFaultFrequencyKHz = 88000;
constexpr uint16_t kFaultPi = 0xF0A1;
constexpr const char *kFaultPs = "FAULT FM";
constexpr uint32_t kFaultSignal = 40;
constexpr uint8_t kUnknownEventType = 0;
constexpr uint8_t kByteEventValue = 1;
constexpr uint32_t kRdsSeed = 1;
constexpr unsigned kPsGroups = 9;

}  // namespace

FaultEvents::FaultEvents() {
    // Two whole PS cycles and a group cut short: the chunk ends inside a group, as the chip's
    // FIFO chunks do.
    RdsEncoder encoder(StreamFaults{}, kRdsSeed);
    const GroupHeader header{kFaultPi, false, 0};
    const std::string ps = tavrin::rds::encodeText(kFaultPs);
    for (unsigned n = 0; n < kPsGroups; ++n)
        encoder.encode(group0A(header, false, true, 0, n % 4, ps), &rdsBytes_);
    rdsBytes_.resize(rdsBytes_.size() - FMS_RDS_BYTES_PER_BLOCK);

    const auto status = [&](uint8_t command, uint8_t code, uint32_t value) {
        const FmStackCommandStatusEvent e = fmstack::commandStatusEvent(command, code, value);
        Record r;
        std::memcpy(r.bytes, &e, sizeof e);
        records_.push_back(r);
    };
    const auto raw = [&](const void *event, size_t size) {
        Record r;
        std::memcpy(r.bytes, event, size);
        records_.push_back(r);
    };

    status(FMS_CMD_POWER_ON, FMS_SUCCESSED, 0);
    status(FMS_CMD_TUNE, FMS_SUCCESSED, kFaultFrequencyKHz);
    FmStackFrequencyEvent frequency{};
    frequency.type = FMS_EVENT_FREQUENCY;
    frequency.frequency = kFaultFrequencyKHz;
    raw(&frequency, sizeof frequency);
    FmStackRdsEvent rds{};
    rds.type = FMS_EVENT_RDS_DATA;
    rds.count = static_cast<uint16_t>(rdsBytes_.size());
    rds.data = rdsBytes_.data();
    raw(&rds, sizeof rds);
    status(FMS_CMD_GET_RSSI, FMS_SUCCESSED, kFaultSignal);
    status(FMS_CMD_GET_MOST, FMS_SUCCESSED, 0);
    FmStackFrequencyReportEvent report{};
    report.type = FMS_EVENT_FREQUENCY_REPORT;
    report.frequency = kFaultFrequencyKHz;
    raw(&report, sizeof report);
    status(FMS_CMD_SEEK, FMS_SEEK_SUCCESSED, kFaultFrequencyKHz);
    status(FMS_CMD_SEEK, FMS_SEEK_REACHED_BAND_LIMIT, kFaultFrequencyKHz);
    FmStackByteEvent byte{};
    byte.type = FMS_EVENT_TYPE7;
    byte.value = kByteEventValue;
    raw(&byte, sizeof byte);
    const uint8_t unknown[4] = {kUnknownEventType, 0, 0, 0};
    raw(unknown, sizeof unknown);
    status(FMS_CMD_POWER_OFF, FMS_SUCCESSED, 0);
}

void FaultEvents::deliver(size_t i, FmStackCallback callback) const {
    callback(records_[i].bytes);
}

void FaultEvents::deliverAll(FmStackCallback callback) const {
    for (size_t i = 0; i < records_.size(); ++i) deliver(i, callback);
}

}  // namespace fmsim
