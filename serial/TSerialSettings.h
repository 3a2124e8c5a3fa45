#pragma once

#include <string>
#include <vector>

// The choices that the window offers for the serial link to the microcontroller. With `--serial`
// the device is opened at the chosen baud rate, with the frame shown beside it; the port number is
// only offered, since `--serial` names the device by its path. Without `--serial` nothing applies
// them. Thread safe.

// "1" to "40": a fixed list, not the ports this machine has, so that the choice looks the same
// on every machine.
std::vector<std::string> ComPortNumbers();
inline constexpr int DefaultComPortIndex = 7; // "8"

const std::vector<std::string>& BaudRates();
inline constexpr int DefaultBaudRateIndex = 11; // "115200"

// Shown beside the choices as it has always been written, spelling included.
inline constexpr const char* SerialFrameText = "1 Startbit, 8 Datenbits, kein Pararity, 1 Stoppbit";
