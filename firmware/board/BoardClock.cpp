#include "firmware/board/BoardClock.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <util/atomic.h>

namespace {

volatile uint32_t Milliseconds = 0;

} // namespace

ISR(TIMER0_COMPA_vect) {
    Milliseconds = Milliseconds + 1;
}

void StartBoardClock() {
    // 16 MHz / 64 / 250 = 1 kHz, counting up to OCR0A and starting again.
    static_assert(F_CPU == 16000000UL, "the clock's divider is worked out for 16 MHz");
    TCCR0A = _BV(WGM01);
    OCR0A = 249;
    TCCR0B = _BV(CS01) | _BV(CS00);
    TIMSK0 = _BV(OCIE0A);
}

uint32_t BoardMs() {
    uint32_t now = 0;
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
        now = Milliseconds;
    }
    return now;
}

uint32_t BoardMsInInterrupt() {
    return Milliseconds;
}
