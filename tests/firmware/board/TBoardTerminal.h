#pragma once

#include "TBoardRecord.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

// The simulated board's serial port, opened as a program opens a board's: raw, so that the
// bytes arrive as sent. Closed when the object goes away.
class TBoardTerminal {
public:
    explicit TBoardTerminal(const std::string& path)
        : FPort(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        termios raw{};
        if (FPort >= 0 && ::tcgetattr(FPort, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(FPort, TCSANOW, &raw);
        }
    }

    ~TBoardTerminal() {
        if (FPort >= 0) {
            ::close(FPort);
        }
    }

    TBoardTerminal(const TBoardTerminal&) = delete;
    TBoardTerminal& operator=(const TBoardTerminal&) = delete;

    bool Opened() const { return FPort >= 0; }

    // The next `count` records, or fewer when nothing came for `quiet`; the reading may run
    // past them, into records that are then left out.
    std::vector<TBoardRecord> ReadRecords(std::size_t count, std::chrono::milliseconds quiet) {
        std::vector<TBoardRecord> records;
        std::string pending;
        while (records.size() < count) {
            pollfd watched{FPort, POLLIN, 0};
            if (::poll(&watched, 1, static_cast<int>(quiet.count())) <= 0) {
                break;
            }
            char chunk[4096];
            const ssize_t got = ::read(FPort, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            FRaw.append(chunk, static_cast<std::size_t>(got));
            pending.append(chunk, static_cast<std::size_t>(got));
            for (TBoardRecord& record : SplitRecords(pending)) {
                if (records.size() < count) {
                    records.push_back(std::move(record));
                }
            }
        }
        return records;
    }

    // Every byte read so far.
    const std::string& Raw() const { return FRaw; }

private:
    int FPort;
    std::string FRaw;
};
