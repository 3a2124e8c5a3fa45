#pragma once

#include <stdint.h>

// The energy of the training in kcal times 1000, rounded down: TrainingMetTenths MET for every
// hour of movement, at BodyWeightKg, with 1 MET taken as 1 kcal per kg and hour as the
// Compendium of Physical Activities does. The sensor sees neither resistance nor effort, so the
// pace does not change the rate; the README names the limits.
uint32_t EnergyMilliKcal(uint32_t movingMs);
