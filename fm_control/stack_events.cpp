// Dispatch of the stack's events and the session's handlers: command statuses answer the
// command synchroniser and record what they report, frequency reports and RDS data go to the
// notifier.
#include "stack_events.hpp"

#include <fms_api.h>

#include <cstddef>
#include <cstring>
#include <platform.hpp>
#include <utf16_format.hpp>

#include "client_debug.hpp"
#include "command_names.hpp"
#include "command_sync.hpp"
#include "library_state.hpp"
#include "mute_codes.hpp"
#include "session.hpp"
#include "stack_binding.hpp"

namespace selvor {
namespace {

// Types outside this range are invalid; inside it, those without a handler are ignored.
constexpr uint8_t kFirstEventType = FMS_EVENT_COMMAND_STATUS;
constexpr uint8_t kLastEventType = FMS_EVENT_RDS_DATA;

// Payload offsets of the events' fields, from the records' layout.
constexpr size_t payloadOffset(size_t recordOffset) {
    // Handlers receive a pointer just past the record's header, while offsetof counts from the
    // start of the record, so the header's size is taken off once here.
    return recordOffset - FMS_EVENT_PAYLOAD_OFFSET;
}
constexpr size_t kStatusCommandAt = payloadOffset(offsetof(FmStackCommandStatusEvent, command));
constexpr size_t kStatusCodeAt = payloadOffset(offsetof(FmStackCommandStatusEvent, status));
constexpr size_t kStatusValueAt = payloadOffset(offsetof(FmStackCommandStatusEvent, value));
constexpr size_t kFrequencyEventAt = payloadOffset(offsetof(FmStackFrequencyEvent, frequency));
constexpr size_t kFrequencyReportAt =
    payloadOffset(offsetof(FmStackFrequencyReportEvent, frequency));
constexpr size_t kByteEventAt = payloadOffset(offsetof(FmStackByteEvent, value));
// Pins the layout the handlers read. If a record in fms_api.h changed shape, the build would stop
// here instead of the handlers reading the wrong bytes.
static_assert(kStatusCommandAt == 0 && kStatusCodeAt == 1 && kStatusValueAt == 4 &&
              kFrequencyEventAt == 4 && kFrequencyReportAt == 8 && kByteEventAt == 0);

// The stack writes its multi-byte values in the machine's byte order, as the record's types
// hold them; the payload need not be aligned for them.
uint32_t readWord(const uint8_t *at) {
    uint32_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

void writeInvalidEventLine(uint8_t type) {
    // Loaded once into a local so that the null check and the call below use the same pointer,
    // even if the function is replaced in between.
    FmDebugFunction function = library().debugFunction.load();
    if (function == nullptr) return;
    char16_t line[kInvalidEventLineUnits] = {};
    platform::format(line, kInvalidEventLineUnits, u"Invalid event type: %d \r\n",
                     static_cast<int32_t>(type));
    function(line);
}

// A seek that stopped at the edge of one stack band inside the combined range goes on in the
// other band; the intermediate tune is not reported. False when the stack refused a step: the
// seek then goes no further.
bool continueSeekInOtherBand(FmSession &session, uint32_t frequency) {
    const int32_t band = session.stackBand() == kStackBandLow ? kStackBandHigh : kStackBandLow;
    if (!stackAccepted(session.setStackBand(band))) return false;
    if (!stackAccepted(session.tuneUnreported(frequency))) return false;
    const uint32_t upward = band == kStackBandHigh ? 1 : 0;
    return stackAccepted(session.entries().FM_Seek(session.stackHandle(), 0, upward));
}

// The answers that end a seek where it stopped; the band limit aside, every other status is
// a failure.
bool seekEnded(uint8_t status) {
    return status == FMS_SEEK_SUCCESSED || status == FMS_SEEK_STOPPED || status == FMS_STOP_SEEK ||
           status == FMS_SUCCESSED;
}

void onSeekStatus(FmSession &session, uint8_t status, uint32_t frequency) {
    if (status == FMS_SEEK_REACHED_BAND_LIMIT) {
        const bool carriesOver = session.settings().band.load() == kBandCombined &&
                                 frequency >= kHighBandBottomKHz && frequency <= kBandSwitchKHz;
        if (!carriesOver) {
            session.publishFrequencyChange(frequency, FM_REASON_SEEK_BAND_LIMIT);
        } else if (!continueSeekInOtherBand(session, frequency)) {
            // The receiver stays at the edge, in whichever band the stack took.
            session.publishFrequencyChange(frequency, FM_REASON_SEEK_FAILED);
        }
        return;
    }
    if (seekEnded(status)) {
        session.publishFrequencyChange(frequency, FM_REASON_SEEK_ENDED);
        return;
    }
    // A failure's value is no frequency: the receiver is where it was last known to be.
    session.publishFrequencyChange(session.settings().frequency.load(), FM_REASON_SEEK_FAILED);
}

}  // namespace

uint32_t onStackEvent(const void *event) {
    if (event == nullptr) return 0;
    try {
        // The pin stays in scope until the handler has returned, and the session pointer taken
        // from it must not be used beyond this block.
        ActiveSessionPin pin;
        FmSession *session = pin.session();
        if (session == nullptr) return 0;
        const auto *record = static_cast<const uint8_t *>(event);
        const uint8_t type = record[0];
        if (type < kFirstEventType || type > kLastEventType) {
            writeInvalidEventLine(type);
            return 0;
        }
        const uint8_t *payload = record + FMS_EVENT_PAYLOAD_OFFSET;
        switch (type) {
            case FMS_EVENT_COMMAND_STATUS:
                session->onCommandStatus(payload);
                break;
            case FMS_EVENT_FREQUENCY:
                session->onEventType2(payload);
                break;
            case FMS_EVENT_FREQUENCY_REPORT:
                session->onEventType5(payload);
                break;
            case FMS_EVENT_TYPE7:
                session->onEventType7(payload[kByteEventAt]);
                break;
            case FMS_EVENT_RDS_DATA:
                session->onRdsData(payload);
                break;
            default:
                break;  // types 3, 4 and 6 carry nothing the library uses
        }
    } catch (...) {
        // Nothing may unwind into the stack.
    }
    return 0;
}

uint32_t FmSession::onCommandStatus(const uint8_t *payload) {
    const uint8_t command = payload[kStatusCommandAt];
    const uint8_t status = payload[kStatusCodeAt];
    const uint32_t value = readWord(payload + kStatusValueAt);
    FmSettings &s = settings();
    const bool succeeded = status == FMS_SUCCESSED;

    const auto answer = [&](uint32_t reported) {
        commands_.signal(CommandReport{command, status, reported});
    };
    switch (command) {
        case FMS_CMD_POWER_ON:
            if (succeeded || status == FMS_FM_ALREADY_ON) library().poweredOn.store(1);
            answer(value);
            break;
        case FMS_CMD_POWER_OFF:
            library().poweredOn.store(0);
            answer(value);
            break;
        case FMS_CMD_TUNE:
            // The answer to a tune of the library's own is swallowed once, whatever its status;
            // a failed tune changed no frequency, so it is never published.
            if (!takeTuneReport()) break;
            if (succeeded) publishFrequencyChange(value, FM_REASON_TUNED);
            break;
        case FMS_CMD_GET_RSSI:
            s.rssi.store(value);
            answer(value);
            break;
        case FMS_CMD_SEEK:
            onSeekStatus(*this, status, value);
            break;
        case FMS_CMD_GET_MOST:
            if (succeeded) s.monoStereo.store(value);
            answer(value);
            break;
        case FMS_CMD_GET_DEEMPHASIS_MODE:
            if (succeeded) s.deemphasis.store(value);
            answer(value);
            break;
        case FMS_CMD_GET_MUTE_MODE:
            if (succeeded) s.mute.store(mutedFromCode(value));
            answer(mutedFromCode(value));
            break;
        case FMS_CMD_GET_RSSI_SEARCH_LEVEL:
            s.searchLevel.store(succeeded ? value : 0);
            answer(value);
            break;
        case FMS_CMD_GET_MOST_BLEND:
            if (succeeded) s.stereoBlend.store(value);
            answer(value);
            break;
        default:
            break;
    }

    if (command <= kLastCommandCode && status <= kLastStatusCode) {
        clientDebugPrint(u"Status: cmd: %s, status: %s, value: %d .\r\n", commandName(command),
                         statusName(status), static_cast<int32_t>(value));
    } else {
        clientDebugPrint(u"Invalid cmd: %d, status: %d, value: %d .\r\n",
                         static_cast<uint32_t>(command), static_cast<uint32_t>(status),
                         static_cast<int32_t>(value));
    }
    return 0;
}

uint32_t FmSession::onEventType2(const uint8_t *payload) {
    // This event does not consult reportNextTune, so it neither uses up the swallowed answer nor
    // is held back by it.
    publishFrequencyChange(readWord(payload + kFrequencyEventAt), FM_REASON_TUNED);
    return 0;
}

uint32_t FmSession::onEventType5(const uint8_t *payload) {
    publishFrequencyChange(readWord(payload + kFrequencyReportAt), FM_REASON_STACK_REPORT);
    return 0;
}

uint32_t FmSession::onEventType7(uint8_t) {
    return 0;
}

uint32_t FmSession::onRdsData(const uint8_t *payload) {
    notifier_.onRdsData(payload);
    return 0;
}

}  // namespace selvor
