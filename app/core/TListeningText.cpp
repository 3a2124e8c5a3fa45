/*
 * Words the log line from the port really bound, testing for the system's choice first because
 * that wording also covers all addresses.
 */
#include "app/core/TListeningText.h"

#include "http/TPortText.h"

std::string ListeningText(bool allAddresses, const std::string& portText, std::uint16_t boundPort) {
    const std::string port = std::to_string(boundPort);
    const bool chosenBySystem = PortFromText(portText) == 0;
    if (chosenBySystem) {
        return (allAddresses ? "Alle Adressen, Port " : "Port ") + port + " vom System gewählt";
    }
    if (allAddresses) {
        return "Erreichbar auf allen Adressen, Port " + port;
    }
    // Compared as text, so "http" differs from "80".
    if (portText != port) {
        return "Erreichbar auf Port " + port;
    }
    return {};
}
