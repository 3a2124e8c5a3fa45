#pragma once

#include <stdint.h>

// What one cross-trainer and its rider are worth, and the timing rules of the sensors. The
// README's "Calibration" says how to measure the first two; the board has to be flashed again
// after a change.

// Distance counted for one pulse of the turn sensor.
constexpr uint32_t MillimetresPerTurn = 3000;
// The rider's body weight, for the energy estimate.
constexpr uint32_t BodyWeightKg = 75;

// Energy per hour of movement in tenths of a MET: 5.0 is the Compendium of Physical Activities'
// "elliptical trainer, moderate effort" (code 02048). The README names the limits.
constexpr uint32_t TrainingMetTenths = 50;

// A turn counts only after its line was released this long: reed contacts bounce for a few
// milliseconds on closing and on opening.
constexpr uint32_t TurnReleaseMs = 5;
// A turn line held active this long looks like a stuck contact or a short in the cable.
constexpr uint32_t TurnStuckMs = 10000;
// Speed is averaged over the turns of this span, and falls to 0 this long after the last turn;
// the training time runs only while the speed is above 0.
constexpr uint32_t SpeedWindowMs = 3000;

// Heartbeat intervals outside this range are no heartbeats: noise, or a beat that was missed.
constexpr uint32_t ShortestBeatMs = 250;
constexpr uint32_t LongestBeatMs = 2000;
// The pulse falls to 0 this long after the last good interval.
constexpr uint32_t PulseTimeoutMs = 5000;

// One record every this often, also while nobody trains.
constexpr uint32_t RecordIntervalMs = 500;

// The speed counts these turns at most, so that it takes fixed memory; from 10 turns a second
// on, the span they cover is shorter than SpeedWindowMs.
constexpr uint8_t SpeedTurnsKept = 32;

// Kept small enough that no product in the speed and energy arithmetic leaves 32 bits.
static_assert(MillimetresPerTurn > 0 && MillimetresPerTurn <= 10000, "1 mm to 10 m per turn");
static_assert(BodyWeightKg > 0 && BodyWeightKg <= 250, "1 to 250 kg");
static_assert(TrainingMetTenths > 0 && TrainingMetTenths <= 200, "0.1 to 20 MET");
