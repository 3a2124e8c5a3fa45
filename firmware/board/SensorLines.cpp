#include "firmware/board/SensorLines.h"

#include "firmware/board/BoardClock.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <util/atomic.h>

namespace {

// Powers of two, so that the indexes wrap by masking. A bouncing contact can give more edges
// than the main loop takes in one round; when the queue is full the newest entry is replaced,
// which keeps the first edge of the burst and the level the line ends at.
constexpr uint8_t TurnSlots = 16;
constexpr uint8_t BeatSlots = 8;

volatile uint32_t TurnTimes[TurnSlots];
volatile bool TurnLevels[TurnSlots];
volatile uint8_t TurnHead = 0;
volatile uint8_t TurnTail = 0;

volatile uint32_t BeatTimes[BeatSlots];
volatile uint8_t BeatHead = 0;
volatile uint8_t BeatTail = 0;

// The index to write to, with the head moved on unless the queue is full.
uint8_t Claim(volatile uint8_t& head, uint8_t tail, uint8_t slots) {
    const uint8_t mask = static_cast<uint8_t>(slots - 1);
    const uint8_t next = static_cast<uint8_t>((head + 1) & mask);
    if (next == tail) {
        return static_cast<uint8_t>((head - 1) & mask);
    }
    const uint8_t slot = head;
    head = next;
    return slot;
}

} // namespace

ISR(INT0_vect) {
    const uint8_t slot = Claim(TurnHead, TurnTail, TurnSlots);
    TurnTimes[slot] = BoardMsInInterrupt();
    TurnLevels[slot] = TurnLineActive();
}

ISR(INT1_vect) {
    const uint8_t slot = Claim(BeatHead, BeatTail, BeatSlots);
    BeatTimes[slot] = BoardMsInInterrupt();
}

void StartSensorLines() {
    DDRD &= static_cast<uint8_t>(~(_BV(DDD2) | _BV(DDD3)));
    PORTD |= _BV(PORTD2) | _BV(PORTD3);
    // INT0 on every change, INT1 on rising edges.
    EICRA = _BV(ISC00) | _BV(ISC11) | _BV(ISC10);
    EIFR = _BV(INTF0) | _BV(INTF1);
    EIMSK = _BV(INT0) | _BV(INT1);
}

bool TurnLineActive() {
    return (PIND & _BV(PIND2)) == 0;
}

bool TakeTurnEdge(uint32_t& atMs, bool& active) {
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
        if (TurnTail == TurnHead) {
            return false;
        }
        atMs = TurnTimes[TurnTail];
        active = TurnLevels[TurnTail];
        TurnTail = static_cast<uint8_t>((TurnTail + 1) & (TurnSlots - 1));
    }
    return true;
}

bool TakeBeat(uint32_t& atMs) {
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
        if (BeatTail == BeatHead) {
            return false;
        }
        atMs = BeatTimes[BeatTail];
        BeatTail = static_cast<uint8_t>((BeatTail + 1) & (BeatSlots - 1));
    }
    return true;
}
