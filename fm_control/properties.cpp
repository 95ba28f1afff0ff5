// FMSetProp and FMGetProp: most properties are recorded in FmSettings and handed to the stack;
// the queried ones ask the stack and wait for its report.
#include "properties.hpp"

#include <selvor.h>

#include <export_guard.hpp>

#include "command_sync.hpp"
#include "library_state.hpp"
#include "mute_codes.hpp"
#include "session.hpp"
#include "stack_binding.hpp"
#include "volume.hpp"

namespace selvor {
namespace {

// Property identifiers without a name: never supported.
constexpr uint32_t kUnsupportedProperty = 11;

// The stack status record that FM_GetCurrentStatus fills.
constexpr size_t kStatusRecordWords = 3;
constexpr size_t kStatusWordOfStatus = 1;
constexpr size_t kStatusWordOfAudioPath = 2;

uint32_t setterResult(uint32_t stackResult) {
    return stackAccepted(stackResult) ? FM_ERROR_SUCCESS : FM_ERROR_INVALID_PARAMETER;
}

bool poweredOn() {
    return library().poweredOn.load() != 0;
}

// Records the value before the stack call, so that a report the call brings (a tune's, from
// inside the entry or on the stack's thread) is not overwritten by it afterwards. A setting the
// stack refused never took effect: the recorded value goes back to what it was, unless a
// report replaced it meanwhile. Returns the stack's result.
template <typename SetInStack>
uint32_t recordWhileSetting(std::atomic<uint32_t> &recorded, uint32_t value, SetInStack set) {
    const uint32_t before = recorded.exchange(value);
    const uint32_t result = set();
    if (!stackAccepted(result)) {
        uint32_t expected = value;
        recorded.compare_exchange_strong(expected, before);
    }
    return result;
}

// Frequencies on the other side of the band switch need the other stack band first.
void followFrequencyWithBand(FmSession &session, uint32_t kHz) {
    const int32_t band = session.stackBand();
    if (band == kStackBandLow && kHz > kBandSwitchKHz) {
        session.setStackBand(kStackBandHigh);
    } else if (band == kStackBandHigh && kHz < kBandSwitchKHz) {
        session.setStackBand(kStackBandLow);
    }
}

uint32_t readStatusRecord(FmSession &session, size_t word, uint32_t *value) {
    uint32_t record[kStatusRecordWords] = {0, 0, 0};
    if (!stackAccepted(session.entries().FM_GetCurrentStatus(session.stackHandle(), record))) {
        return FM_ERROR_GEN_FAILURE;
    }
    *value = record[word];
    return FM_ERROR_SUCCESS;
}

// Asks the stack for a value and waits for the report of that query, and of no earlier one.
// Only a "successed" report carries a value; a refusal, a failure or no report in time gives
// FM_ERROR_GEN_FAILURE.
uint32_t queryReported(FmSession &session, uint32_t (*query)(FmStackHandle), uint8_t command,
                       uint32_t *value) {
    CommandReport report;
    const RequestOutcome outcome = session.commands().request(
        CompletionForm::Polling, command, [&] { return query(session.stackHandle()); }, &report);
    if (outcome != RequestOutcome::Answered) return FM_ERROR_GEN_FAILURE;
    if (report.status != FMS_SUCCESSED) return FM_ERROR_GEN_FAILURE;
    *value = report.value;
    return FM_ERROR_SUCCESS;
}

// The signal strength as reported, whatever the report's status.
uint32_t querySignalStrength(FmSession &session, uint32_t *value) {
    CommandReport report;
    const RequestOutcome outcome = session.commands().request(
        CompletionForm::Polling, FMS_CMD_GET_RSSI,
        [&] { return session.entries().FM_RssiGet(session.stackHandle()); }, &report);
    if (outcome == RequestOutcome::Refused) return FM_ERROR_INVALID_PARAMETER;
    if (outcome != RequestOutcome::Answered) return FM_ERROR_GEN_FAILURE;
    *value = report.value;
    return FM_ERROR_SUCCESS;
}

}  // namespace

void restartRds(FmSession &session) {
    if (poweredOn()) session.entries().FM_SetRDS(session.stackHandle(), 1);
}

uint32_t setProperty(FmSession &session, uint32_t property, uint32_t value) {
    FmSettings &s = session.settings();
    const FmStackEntries &stack = session.entries();
    const FmStackHandle h = session.stackHandle();
    switch (property) {
        case FM_PROP_AUDIO_PATH:
            return setterResult(stack.FM_SetAudioPath(h, value));
        case FM_PROP_VOLUME:
            setVolume(session, value);
            return FM_ERROR_SUCCESS;
        case FM_PROP_STATUS:
            return FM_ERROR_INVALID_PARAMETER;
        default:
            break;
    }
    if (!poweredOn()) return FM_ERROR_NOT_READY;
    switch (property) {
        case FM_PROP_AF: {
            const uint32_t result =
                recordWhileSetting(s.af, value, [&] { return stack.FM_SetAF(h, value); });
            if (!stackAccepted(result)) return FM_ERROR_INVALID_PARAMETER;
            restartRds(session);
            return FM_ERROR_SUCCESS;
        }
        case FM_PROP_BAND:
            return setterResult(recordWhileSetting(s.band, value, [&] {
                return session.setStackBand(value == kBandCombined ? kStackBandLow
                                                                   : static_cast<int32_t>(value));
            }));
        case FM_PROP_DEEMPHASIS:
            return setterResult(recordWhileSetting(s.deemphasis, value, [&] {
                return stack.FM_SetDeemphasisMode(h, static_cast<uint8_t>(value));
            }));
        case FM_PROP_FREQUENCY:
            return setterResult(recordWhileSetting(s.frequency, value, [&] {
                followFrequencyWithBand(session, value);
                return stack.FM_Tune(h, value);
            }));
        case FM_PROP_SEARCH_LEVEL:
            return setterResult(recordWhileSetting(
                s.searchLevel, value, [&] { return stack.FM_RssiSearchLevel(h, value); }));
        case FM_PROP_MONO_STEREO:
            return setterResult(recordWhileSetting(s.monoStereo, value,
                                                   [&] { return stack.FM_SetMoSt(h, value); }));
        case FM_PROP_MUTE:
            return setterResult(recordWhileSetting(
                s.mute, value, [&] { return stack.FM_MuteRadio(h, muteCodeFor(value)); }));
        case FM_PROP_RSSI:
            return FM_ERROR_INVALID_PARAMETER;
        case FM_PROP_STEREO_BLEND:
            return setterResult(recordWhileSetting(
                s.stereoBlend, value, [&] { return stack.FM_SetStereoBlend(h, value); }));
        case kUnsupportedProperty:
        default:
            return FM_ERROR_NOT_SUPPORTED;
    }
}

uint32_t getProperty(FmSession &session, uint32_t property, uint32_t *value) {
    FmSettings &s = session.settings();
    const FmStackEntries &stack = session.entries();
    switch (property) {
        case FM_PROP_AUDIO_PATH:
            return readStatusRecord(session, kStatusWordOfAudioPath, value);
        case FM_PROP_STATUS:
            return readStatusRecord(session, kStatusWordOfStatus, value);
        case FM_PROP_VOLUME:
            *value = percentFromVolumeWord(readVolumeWord());
            return FM_ERROR_SUCCESS;
        default:
            break;
    }
    if (!poweredOn()) return FM_ERROR_NOT_READY;
    switch (property) {
        case FM_PROP_AF:
            *value = s.af.load();
            return FM_ERROR_SUCCESS;
        case FM_PROP_BAND:
            *value = s.band.load();
            return FM_ERROR_SUCCESS;
        case FM_PROP_FREQUENCY:
            *value = s.frequency.load();
            return FM_ERROR_SUCCESS;
        case FM_PROP_DEEMPHASIS:
            return queryReported(session, stack.FM_GetDemphMode, FMS_CMD_GET_DEEMPHASIS_MODE,
                                 value);
        case FM_PROP_SEARCH_LEVEL:
            return queryReported(session, stack.FM_GetRSSISearchLevel,
                                 FMS_CMD_GET_RSSI_SEARCH_LEVEL, value);
        case FM_PROP_MONO_STEREO:
            return queryReported(session, stack.FM_GetMoSt, FMS_CMD_GET_MOST, value);
        case FM_PROP_MUTE:
            return queryReported(session, stack.FM_GetMuteMode, FMS_CMD_GET_MUTE_MODE, value);
        case FM_PROP_STEREO_BLEND:
            return queryReported(session, stack.FM_GetMostBlend, FMS_CMD_GET_MOST_BLEND, value);
        case FM_PROP_RSSI:
            return querySignalStrength(session, value);
        case kUnsupportedProperty:
        default:
            return FM_ERROR_NOT_SUPPORTED;
    }
}

}  // namespace selvor

extern "C" {

SELVOR_API uint32_t FMSetProp(FmHandle h, uint32_t property, uint32_t value) {
    return fmexport::guarded(FM_ERROR_GEN_FAILURE, [&]() -> uint32_t {
        selvor::FmSession *session = selvor::sessionFromHandle(h);
        if (session == nullptr) return FM_ERROR_INVALID_PARAMETER;
        return selvor::setProperty(*session, property, value);
    });
}

SELVOR_API uint32_t FMGetProp(FmHandle h, uint32_t property, uint32_t *value) {
    return fmexport::guarded(FM_ERROR_GEN_FAILURE, [&]() -> uint32_t {
        selvor::FmSession *session = selvor::sessionFromHandle(h);
        if (session == nullptr || value == nullptr) return FM_ERROR_INVALID_PARAMETER;
        return selvor::getProperty(*session, property, value);
    });
}

}  // extern "C"
