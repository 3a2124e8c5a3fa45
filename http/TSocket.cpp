/*
 * Shuts the connection down, doing nothing without a valid descriptor.
 */
#include "http/TSocket.h"

#include <sys/socket.h>

void TSocket::Shutdown(int how) const noexcept {
    if (Valid()) {
        ::shutdown(Handle(), how);
    }
}
