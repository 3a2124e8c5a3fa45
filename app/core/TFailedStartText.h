#pragma once

#include "app/core/TPortRightHelp.h"

#include <cstdint>
#include <string>
#include <system_error>

// The event log's line for a start of the server that the system refused. The list does not
// scroll sideways, so the line names the cause and the port or address first, and says in a few
// words what the operator can do, short enough to be read at the list's width:
//   port in use                        "Port 29017 belegt: andere Service-Nr. wählen"
//   port below 1024 without the right  "Kein Recht für Port 80: siehe man quorvane"
//                                      or "Kein Recht für Port 80: siehe README, Port 80"
//   address not on this machine        "IP 192.168.1.5 fehlt hier: andere wählen"
//   name that does not resolve         "Name localhost unbekannt: IP-Adresse wählen"
//   anything else                      "Nicht gestartet: " and the system's text
// `cause` is ESocketOpenError's code, `host` the bind address text, `port` the port number tried,
// `help` where the operator reads how to allow a port below 1024.
std::string FailedStartText(const std::error_code& cause, const std::string& host,
                            std::uint16_t port, TPortRightHelp help);
