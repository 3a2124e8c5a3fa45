#pragma once

#include "firmware/core/TRecordValues.h"

#include <stddef.h>

// Room for the longest record WriteRecord writes, its empty line included.
constexpr size_t RecordCapacity = 160;

// The record of docs/device-protocol.md: "Strecke" in km with 2 places, "Tempo" in km/h and
// "Energie" in kcal with 1 (the places the program shows, so that it rounds nothing again),
// "Puls", "Trainingzeit" as h:mm:ss, the raw turn count as "Umdrehungen" (which the program
// ignores; it is there for calibrating), then the status line, each line ended by CR LF, and the
// empty line. Values beyond what the protocol accepts are held at its limits. Returns the
// length written into `out`, or 0 when the record does not fit into `capacity`.
size_t WriteRecord(const TRecordValues& values, char* out, size_t capacity);
