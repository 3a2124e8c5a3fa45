#pragma once

#include <stddef.h>

// The USB serial line, 115200 baud 8N1, sending only. A text is written into SerialText() while
// the line is idle and sent by the data-register-empty interrupt, so that the main loop never
// waits for the line.
void StartSerialOut();
bool SerialIdle();
// Room for one text of SerialCapacity bytes; written only while SerialIdle().
char* SerialText();
constexpr size_t SerialCapacity = 160;
// Sends the first `length` bytes of SerialText(); nothing for 0.
void SerialSend(size_t length);
