#pragma once

#include <stdint.h>

// The two sensor lines, each on an external interrupt with the pin's pull-up on, so that an
// unplugged sensor is a quiet line:
// - pin 2 (PD2, INT0): the turn sensor, a reed contact or an open-collector Hall sensor that
//   pulls the line to ground while the magnet passes; every edge is kept with its time;
// - pin 3 (PD3, INT1): the chest-strap receiver's output, one high pulse per heartbeat; the
//   time of every rising edge is kept.
// The interrupt handlers only take the time; the main loop takes the edges in order.
void StartSensorLines();
bool TurnLineActive();
// The oldest edge not yet taken; false when there is none.
bool TakeTurnEdge(uint32_t& atMs, bool& active);
bool TakeBeat(uint32_t& atMs);
