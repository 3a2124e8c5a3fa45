#pragma once

#include <stdint.h>

// Milliseconds since the board started, from timer 0; they wrap around after 49 days, which the
// core's arithmetic allows for. Its interrupt also wakes the main loop every millisecond.
void StartBoardClock();
uint32_t BoardMs();
// For interrupt handlers, which run with interrupts off.
uint32_t BoardMsInInterrupt();
