#pragma once

#include <cstdint>
#include <string>

// The event log's line after "Server gestartet" that says where the server really listens, for
// the cases the service URL cannot show: the URL carries the selected address and the port text
// as typed, so it names no host when the server listens on every address (no item selected) and
// no usable port when the system chose one or the text is a service name. Empty when the URL
// shows both. Short enough for the list's width:
//   every address                  "Erreichbar auf allen Adressen, Port 29017"
//   port chosen by the system      "Port 40351 vom System gewählt"
//   both                           "Alle Adressen, Port 40351 vom System gewählt"
//   service name or other spelling "Erreichbar auf Port 80"
// `allAddresses`: bound to 0.0.0.0; `portText`: the port text the server was opened with, which
// Open has accepted; `boundPort`: the port the listening socket is bound to.
std::string ListeningText(bool allAddresses, const std::string& portText, std::uint16_t boundPort);
