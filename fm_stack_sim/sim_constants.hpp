// Numbers of the simulated receiver, in one place.
#pragma once

#include <fms_api.h>

#include <cstdint>

#include "stack_stream.hpp"

namespace fmsim {

// The stack's two bands, in kHz.
constexpr uint32_t kBand0Low = fmstack::kBand0.low;
constexpr uint32_t kBand0High = fmstack::kBand0.high;
constexpr uint32_t kBand1Low = fmstack::kBand1.low;
constexpr uint32_t kBand1High = fmstack::kBand1.high;
constexpr uint32_t kSeekStepKHz = 100;
constexpr uint32_t kPowerOnFrequency = 87500;
// A station is heard within this distance of its carrier.
constexpr uint32_t kCaptureKHz = 50;

// Signal strength scale of this stack: 0 (nothing) to 100 (very strong).
constexpr uint32_t kMaxSignal = 100;
constexpr uint32_t kDefaultSearchLevel = 30;
constexpr uint32_t kNoiseFloorMax = 12;  // between stations the level wanders below this

// RDS: 1187.5 bit/s; 26 bits per 16-bit block (16 data + 10 check bits); our stream carries
// FMS_RDS_BYTES_PER_BLOCK bytes per block.
constexpr double kRdsBitRate = 1187.5;
constexpr double kRdsBitsPerBlock = 26.0;
constexpr double kRdsBitsPerGroup = FMS_RDS_BLOCKS_PER_GROUP * kRdsBitsPerBlock;
constexpr double kRdsBytesPerSecond = kRdsBitRate / kRdsBitsPerBlock * FMS_RDS_BYTES_PER_BLOCK;
constexpr double kMaxSpeed = 1000.0;

// Chunks handed to the client: the chip's FIFO fills to a varying level before it reports.
constexpr uint32_t kChunkMinBytes = 7;
constexpr uint32_t kChunkMaxBytes = 61;
constexpr uint32_t kChunkMaxLimit = 4096;

// Answer delays, in milliseconds: a real chip answers within a few milliseconds over its
// serial link, tunes in a few tens and powers up in a little more.
constexpr uint32_t kAnswerDelayMinMs = 2;
constexpr uint32_t kAnswerDelayMaxMs = 8;
constexpr uint32_t kTuneDelayMs = 15;
constexpr uint32_t kPowerOnDelayMs = 40;
constexpr uint32_t kSeekStepMs = 4;

// The session handle the stack hands out (any non-zero value would do).
constexpr uint32_t kStackHandle = 0x5EED0001u;

// Mute codes as this stack reads them: 0 muted, 1 and 2 sound on (both handset models).
constexpr uint32_t kDefaultMuteCode = 0;

// Words of FM_GetCurrentStatus: frequency, flags, audio path. Flag bits of word 1:
using fmstack::kStatusFlagPowered;
using fmstack::kStatusFlagRds;
using fmstack::kStatusFlagRdsSync;
using fmstack::kStatusFlagSeeking;
using fmstack::kStatusFlagStereo;

}  // namespace fmsim
