#pragma once

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal in place of a serial device: what the test writes to its master arrives at
// the terminal the reader opens by name. The slave stays open here too, raw, so that nothing is
// echoed and the terminal lives until Hangup, as a plugged-in device does.
class PseudoTerminal {
public:
    PseudoTerminal() {
        char name[128] = {};
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&FMaster, &FSlave, name, &raw, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        FSlaveName = name;
    }
    ~PseudoTerminal() { Hangup(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlaveName() const { return FSlaveName; }

    void Write(std::string_view bytes) const {
        while (!bytes.empty()) {
            const ssize_t written = ::write(FMaster, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                throw std::runtime_error("write to the pseudo-terminal failed");
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    // Writes what fits without waiting, as a device's UART does when nobody reads; false when
    // nothing fitted.
    bool WriteWhatFits(std::string_view bytes) const {
        pollfd ready{FMaster, POLLOUT, 0};
        if (::poll(&ready, 1, 10) != 1 || (ready.revents & POLLOUT) == 0) {
            return false;
        }
        const int flags = ::fcntl(FMaster, F_GETFL);
        ::fcntl(FMaster, F_SETFL, flags | O_NONBLOCK);
        const ssize_t written = ::write(FMaster, bytes.data(), bytes.size());
        ::fcntl(FMaster, F_SETFL, flags);
        return written > 0;
    }

    // As an unplugged device: the reader's terminal hangs up.
    void Hangup() {
        if (FSlave >= 0) {
            ::close(FSlave);
            FSlave = -1;
        }
        if (FMaster >= 0) {
            ::close(FMaster);
            FMaster = -1;
        }
    }

private:
    int FMaster = -1;
    int FSlave = -1;
    std::string FSlaveName;
};

// A symbolic link that names a terminal, as /dev/serial/by-id/… does, and can be pointed at
// another one the way udev does when a device comes back.
inline void PointLinkAt(const std::filesystem::path& link, const std::string& target) {
    const std::filesystem::path staged = link.string() + ".new";
    std::filesystem::remove(staged);
    std::filesystem::create_symlink(target, staged);
    std::filesystem::rename(staged, link);
}
