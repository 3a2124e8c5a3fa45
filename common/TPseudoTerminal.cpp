#include "common/TPseudoTerminal.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <termios.h>

namespace {

[[noreturn]] void ThrowSystemError(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

TFileHandle OpenSlave(const std::string& name) {
    return TFileHandle(::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
}

} // namespace

TPseudoTerminal::TPseudoTerminal()
    : FMaster(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    if (!FMaster.Valid()) {
        ThrowSystemError("posix_openpt");
    }
    if (::grantpt(FMaster.Handle()) != 0 || ::unlockpt(FMaster.Handle()) != 0) {
        ThrowSystemError("unlockpt");
    }
    std::array<char, 128> name{};
    if (const int error = ::ptsname_r(FMaster.Handle(), name.data(), name.size()); error != 0) {
        throw std::system_error(error, std::generic_category(), "ptsname_r");
    }
    FSlaveName = name.data();

    // Opened and closed once before anyone else may, for two reasons: the line is made raw on
    // the slave, and the master only reports a missing reader (POLLHUP) once the slave has been
    // closed; before that it would look as if a reader were there.
    const TFileHandle slave = OpenSlave(FSlaveName);
    if (!slave.Valid()) {
        ThrowSystemError("open pseudo-terminal slave");
    }
    termios line{};
    if (::tcgetattr(slave.Handle(), &line) != 0) {
        ThrowSystemError("tcgetattr");
    }
    ::cfmakeraw(&line);
    ::cfsetspeed(&line, B115200);
    if (::tcsetattr(slave.Handle(), TCSANOW, &line) != 0) {
        ThrowSystemError("tcsetattr");
    }
}

bool TPseudoTerminal::ReaderAttached() const {
    // POLLHUP is reported whatever is asked for, so nothing is asked.
    pollfd master{FMaster.Handle(), 0, 0};
    return ::poll(&master, 1, 0) >= 0 && (master.revents & POLLHUP) == 0;
}

std::size_t TPseudoTerminal::WriteWhatFits(std::string_view bytes) {
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        const ssize_t written =
            ::write(FMaster.Handle(), bytes.data() + taken, bytes.size() - taken);
        if (written > 0) {
            taken += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            // EAGAIN: the reader's buffer is full. Anything else: the reader is gone.
            break;
        }
    }
    return taken;
}

void TPseudoTerminal::DiscardReaderInput() {
    std::array<char, 4096> ignored{};
    while (::read(FMaster.Handle(), ignored.data(), ignored.size()) > 0) {
    }
}

void TPseudoTerminal::DiscardUnreadOutput() {
    // A reader that has just come may hold the slave exclusively; then it takes what is there.
    const TFileHandle slave = OpenSlave(FSlaveName);
    if (slave.Valid()) {
        ::tcflush(slave.Handle(), TCIFLUSH);
    }
}
