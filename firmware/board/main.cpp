// The cross-trainer board: counts the turn sensor and the heartbeats, and sends a record of the
// training every RecordIntervalMs over the USB serial line (docs/device-protocol.md).

#include "firmware/board/BoardClock.h"
#include "firmware/board/SensorLines.h"
#include "firmware/board/SerialOut.h"
#include "firmware/core/TBoardSettings.h"
#include "firmware/core/TRecordText.h"
#include "firmware/core/TWorkout.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <avr/wdt.h>

static_assert(SerialCapacity >= RecordCapacity, "a whole record fits into the serial buffer");

// A watchdog reset leaves the watchdog running with its shortest time; it is stopped before
// anything else runs, or the board would reset again and again.
void StopWatchdogAtStart() __attribute__((naked, used, section(".init3")));
void StopWatchdogAtStart() {
    MCUSR = 0;
    wdt_disable();
}

int main() {
    StartBoardClock();
    StartSensorLines();
    StartSerialOut();
    // Should the loop ever hang, the board starts again, and the program sees it as a restart.
    wdt_enable(WDTO_1S);
    set_sleep_mode(SLEEP_MODE_IDLE);
    sei();

    TWorkout workout(TurnLineActive(), BoardMs());
    // A reset can cut the line the board was sending; a line end first closes that line, so
    // that the first line of the new start is not read as its tail.
    SerialText()[0] = '\r';
    SerialText()[1] = '\n';
    SerialSend(2);

    uint32_t nextRecordMs = BoardMs();
    for (;;) {
        wdt_reset();
        uint32_t atMs = 0;
        bool active = false;
        while (TakeTurnEdge(atMs, active)) {
            workout.TurnLine(active, atMs);
        }
        while (TakeBeat(atMs)) {
            workout.Beat(atMs);
        }
        const uint32_t nowMs = BoardMs();
        if (static_cast<int32_t>(nowMs - nextRecordMs) >= 0 && SerialIdle()) {
            nextRecordMs += RecordIntervalMs;
            // After a stall, carry on from now rather than sending the missed records at once.
            if (static_cast<int32_t>(nowMs - nextRecordMs) >= 0) {
                nextRecordMs = nowMs + RecordIntervalMs;
            }
            SerialSend(WriteRecord(workout.Values(nowMs), SerialText(), SerialCapacity));
        }
        // The clock's interrupt wakes the loop again within a millisecond.
        sleep_mode();
    }
}
