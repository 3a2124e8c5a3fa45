#include "firmware/board/SerialOut.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <util/atomic.h>

namespace {

char Text[SerialCapacity];
volatile uint8_t Length = 0;
volatile uint8_t Sent = 0;

} // namespace

ISR(USART_UDRE_vect) {
    UDR0 = static_cast<uint8_t>(Text[Sent]);
    Sent = static_cast<uint8_t>(Sent + 1);
    if (Sent == Length) {
        UCSR0B &= static_cast<uint8_t>(~_BV(UDRIE0));
    }
}

void StartSerialOut() {
    // 115200 baud at 16 MHz with double speed: 16 MHz / 8 / (16 + 1) = 117,647 baud, 2.1 % fast,
    // as the Arduino core sets it too; the Uno's USB chip takes that.
    static_assert(F_CPU == 16000000UL, "the baud divider is worked out for 16 MHz");
    UCSR0A = _BV(U2X0);
    UBRR0 = 16;
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
    UCSR0B = _BV(TXEN0);
}

bool SerialIdle() {
    bool idle = false;
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
        idle = Sent == Length;
    }
    return idle;
}

char* SerialText() {
    return Text;
}

void SerialSend(size_t length) {
    if (length == 0 || length > SerialCapacity) {
        return;
    }
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
        Sent = 0;
        Length = static_cast<uint8_t>(length);
        UCSR0B |= _BV(UDRIE0);
    }
}
