#include "serial/TSystemErrorText.h"

#include <cerrno>

std::string SystemErrorText(int error) {
    switch (error) {
    case EIO:
        return "Ein-/Ausgabefehler";
    case ENOMEM:
        return "zu wenig Speicher";
    case EMFILE:
    case ENFILE:
        return "zu viele offene Dateien";
    case ELOOP:
        return "zu viele symbolische Verknüpfungen hintereinander";
    case ENAMETOOLONG:
        return "Name zu lang";
    case ENOTTY:
    case ENOTSUP:
        return "der Treiber nimmt 8N1 ohne Handshake nicht an";
    case ENOLCK:
        return "keine Sperre möglich";
    case EINTR:
    case EAGAIN:
        return "vorübergehend nicht möglich";
    default:
        // No text for it here: the number lets the operator look it up (errno -l).
        return "Systemfehler " + std::to_string(error);
    }
}
