#pragma once

#include <stdint.h>

// The turn sensor's line, cleaned of contact bounce: a turn is the line becoming active after it
// was released for at least TurnReleaseMs. That one rule covers both ends of a pulse: the bounces
// as the contact closes come while it is active, and those as it opens come before it has been
// released for long. Times are milliseconds of a clock that may wrap around.
class TTurnSignal {
public:
    // The line as it is when the board starts. A line that starts active gives no turn until it
    // has been released.
    TTurnSignal(bool active, uint32_t nowMs);

    // The line's level after an edge; the same level twice is no edge. True when this is a turn.
    bool Change(bool active, uint32_t nowMs);
    // Active for TurnStuckMs without a break: a contact that never opens, or a short.
    bool Stuck(uint32_t nowMs) const;

private:
    bool FActive;
    // When the line last became active, respectively released.
    uint32_t FSinceMs;
};
