#pragma once

#include <string>
#include <vector>

// The choices that the window offers for the serial link to the microcontroller. Nothing applies
// them to a port: the link is offered, not used. Thread safe.

// "1" to "40": a fixed list, not the ports this machine has, so that the choice looks the same
// on every machine.
std::vector<std::string> ComPortNumbers();
inline constexpr int DefaultComPortIndex = 7; // "8"

const std::vector<std::string>& BaudRates();
inline constexpr int DefaultBaudRateIndex = 11; // "115200"

// Shown beside the choices as it has always been written, spelling included.
inline constexpr const char* SerialFrameText = "1 Startbit, 8 Datenbits, kein Pararity, 1 Stoppbit";
