#pragma once

#include "devicesim/TDeadline.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

// A program reading the device as a real one reads a serial port: it opens the path (following
// the link) without making it its controlling terminal, sets the line raw and never blocks.
// Closed when the object goes. One thread only.
class TTerminalReader {
public:
    explicit TTerminalReader(const std::string& path)
        : FFd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        termios line{};
        if (FFd >= 0 && ::tcgetattr(FFd, &line) == 0) {
            ::cfmakeraw(&line);
            ::tcsetattr(FFd, TCSANOW, &line);
        }
    }
    ~TTerminalReader() {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }
    TTerminalReader(const TTerminalReader&) = delete;
    TTerminalReader& operator=(const TTerminalReader&) = delete;

    bool Opened() const { return FFd >= 0; }
    bool HungUp() const { return FHungUp; }
    int Handle() const { return FFd; }

    // The next line without its LF (a CR before it is kept), or nothing at the deadline or when
    // the terminal hangs up first.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = Generous) {
        const TDeadline deadline(timeout);
        while (true) {
            if (const std::size_t end = FBuffer.find('\n'); end != std::string::npos) {
                std::string line = FBuffer.substr(0, end);
                FBuffer.erase(0, end + 1);
                return line;
            }
            if (!Fill(deadline)) {
                return std::nullopt;
            }
        }
    }

    // The lines of the next record, without the empty line that ends it.
    std::optional<std::vector<std::string>>
    ReadRecord(std::chrono::milliseconds timeout = Generous) {
        const TDeadline deadline(timeout);
        std::vector<std::string> lines;
        while (std::optional<std::string> line = ReadLine(Left(deadline))) {
            if (IsEmptyLine(*line)) {
                return lines;
            }
            lines.push_back(std::move(*line));
        }
        return std::nullopt;
    }

    // Reads through the end of a record, so that what follows is whole: the first bytes after
    // opening may start inside a record.
    bool SkipToRecordStart(std::chrono::milliseconds timeout = Generous) {
        return ReadRecord(timeout).has_value();
    }

    // True once the terminal hangs up; what still comes before that is thrown away.
    bool WaitForHangUp(std::chrono::milliseconds timeout = Generous) {
        const TDeadline deadline(timeout);
        while (Fill(deadline)) {
            FBuffer.clear();
        }
        return FHungUp;
    }

    // Takes everything that has arrived by now; returns how many bytes that was.
    std::size_t Drain() {
        std::size_t bytes = FBuffer.size();
        FBuffer.clear();
        while (Fill(TDeadline(std::chrono::milliseconds(0)))) {
            bytes += FBuffer.size();
            FBuffer.clear();
        }
        return bytes;
    }

    static bool IsEmptyLine(const std::string& line) { return line.empty() || line == "\r"; }

private:
    static std::chrono::milliseconds Left(const TDeadline& deadline) {
        return std::chrono::milliseconds(deadline.PollTimeout());
    }

    // Adds the bytes that arrive by the deadline; false at the deadline or the hang-up.
    bool Fill(const TDeadline& deadline) {
        if (FFd < 0 || FHungUp) {
            return false;
        }
        pollfd terminal{FFd, POLLIN, 0};
        if (::poll(&terminal, 1, deadline.PollTimeout()) != 1) {
            return false;
        }
        char buffer[4096];
        const ssize_t count = ::read(FFd, buffer, sizeof buffer);
        if (count > 0) {
            FBuffer.append(buffer, static_cast<std::size_t>(count));
            return true;
        }
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            // Readable, yet nothing to read: a hang-up announced without data.
            if ((terminal.revents & POLLHUP) == 0) {
                return !deadline.Passed();
            }
        }
        // 0 bytes or EIO: the other side has gone.
        FHungUp = true;
        return false;
    }

    int FFd;
    std::string FBuffer;
    bool FHungUp = false;
};
