#include "app/core/TFailedStartText.h"

#include "http/ESocketOpenError.h"

#include <cerrno>
#include <netdb.h>

namespace {

// Ports below this one need root or cap_net_bind_service on Linux.
constexpr std::uint16_t FirstUnprivilegedPort = 1024;

bool IsSystemError(const std::error_code& cause, int error) {
    return cause.category() == std::generic_category() && cause.value() == error;
}

// The resolver found no IPv4 address for the name, as opposed to failing to ask (no memory, a
// name server that did not answer), which keeps the resolver's own text.
bool IsUnknownName(const std::error_code& cause) {
    if (cause.category() != ResolverCategory()) {
        return false;
    }
    switch (cause.value()) {
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
    case EAI_FAIL:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string FailedStartText(const std::error_code& cause, const std::string& host,
                            std::uint16_t port, TPortRightHelp help) {
    const std::string portText = std::to_string(port);
    if (IsSystemError(cause, EADDRINUSE) && port != 0) {
        return "Port " + portText + " belegt: andere Service-Nr. wählen";
    }
    if (IsSystemError(cause, EACCES) && port != 0 && port < FirstUnprivilegedPort) {
        return "Kein Recht für Port " + portText +
               (help == TPortRightHelp::ManualPage ? ": siehe man quorvane"
                                                   : ": siehe README, Port 80");
    }
    if (IsSystemError(cause, EADDRNOTAVAIL) && !host.empty()) {
        return "IP " + host + " fehlt hier: andere wählen";
    }
    if (IsUnknownName(cause)) {
        return "Name " + host + " unbekannt: IP-Adresse wählen";
    }
    return "Nicht gestartet: " + cause.message();
}
