#include "serial/TDeviceReader.h"

#include "serial/TSerialPort.h"
#include "serial/TSystemErrorText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <new>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace {

// What one pass reads at most before it looks at its other work again.
constexpr std::size_t ReadChunk = 4096;
constexpr int ReadsPerPass = 16;

int PollTimeout(std::optional<TDeviceReader::TMoment> until, TDeviceReader::TMoment now) {
    if (!until) {
        return -1;
    }
    if (*until <= now) {
        return 0;
    }
    // Rounded up, so that the wait never ends just before its moment.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
    return static_cast<int>(std::min<std::int64_t>(wait, 60'000));
}

void Earliest(std::optional<TDeviceReader::TMoment>& current, TDeviceReader::TMoment candidate) {
    if (!current || candidate < *current) {
        current = candidate;
    }
}

} // namespace

TDeviceReader::TDeviceReader(std::string device, TDeviceLog log)
    : FDevice(std::move(device)), FLog(std::move(log)),
      FWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), FDropped(FLog) {
    if (!FWake.Valid()) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

TDeviceReader::~TDeviceReader() {
    {
        const std::lock_guard lock(FLock);
        FRequest.Stop = true;
    }
    Wake();
    if (FThread.joinable()) {
        FThread.join();
    }
}

void TDeviceReader::Open(int baudRate) {
    {
        const std::lock_guard lock(FLock);
        FRequest.BaudRate = baudRate;
        FRequest.Reopen = true;
    }
    if (!FThread.joinable()) {
        FThread = std::thread([this] { Run(); });
        return;
    }
    Wake();
}

TDeviceSnapshot TDeviceReader::Snapshot() const {
    const std::lock_guard lock(FLock);
    return FSnapshot;
}

void TDeviceReader::Wake() const {
    const std::uint64_t one = 1;
    // A full counter already wakes the reader, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(FWake.Handle(), &one, sizeof one);
}

TDeviceReader::TRequest TDeviceReader::TakeRequest() {
    const std::lock_guard lock(FLock);
    TRequest request = FRequest;
    FRequest.Reopen = false;
    return request;
}

void TDeviceReader::Run() {
    try {
        ReadUntilStopped();
    } catch (const std::bad_alloc&) {
        // Nothing here is meant to throw (memory aside); if it does, the program goes on with
        // the values it has, and the operator learns why they stay, in German.
        Abandon("zu wenig Speicher");
    } catch (const std::exception&) {
        Abandon("interner Fehler");
    }
}

void TDeviceReader::Abandon(const std::string& reason) {
    FPort.Close();
    FLog("Gerät " + FDevice + ": Lesen beendet: " + reason, DeviceErrorSeverity, 1);
}

void TDeviceReader::ReadUntilStopped() {
    int baudRate = 0;
    for (;;) {
        const TRequest request = TakeRequest();
        if (request.Stop) {
            return;
        }
        const TMoment now = std::chrono::steady_clock::now();
        if (request.Reopen) {
            baudRate = request.BaudRate;
            FPort.Close();
            FNextAttempt = now;
        }
        if (!FPort.Valid() && now >= FNextAttempt) {
            TryOpen(baudRate, now);
        }
        WatchSilence(now);
        FDropped.Flush(now);
        WaitForWork(now);
    }
}

void TDeviceReader::WaitForWork(TMoment now) {
    std::optional<TMoment> until = FDropped.NextFlush();
    if (!FPort.Valid() && FNextAttempt != TMoment::max()) {
        Earliest(until, FNextAttempt);
    } else if (!FSilent) {
        Earliest(until, FHeardAt + DeviceSilenceLimit);
    }
    std::array<pollfd, 2> watched{{{FWake.Handle(), POLLIN, 0}, {FPort.Handle(), POLLIN, 0}}};
    const nfds_t count = FPort.Valid() ? 2 : 1;
    if (::poll(watched.data(), count, PollTimeout(until, now)) <= 0) {
        return;
    }
    if (watched[0].revents != 0) {
        std::uint64_t wakes = 0;
        [[maybe_unused]] const ssize_t taken = ::read(FWake.Handle(), &wakes, sizeof wakes);
    }
    if (count == 2 && watched[1].revents != 0) {
        ReadPort(watched[1].revents, std::chrono::steady_clock::now());
    }
}

void TDeviceReader::ReadPort(short events, TMoment now) {
    std::array<char, ReadChunk> buffer{};
    for (int pass = 0; pass < ReadsPerPass; ++pass) {
        const ssize_t count = ::read(FPort.Handle(), buffer.data(), buffer.size());
        if (count > 0) {
            TakeBytes(buffer.data(), static_cast<std::size_t>(count), now);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Nothing left to read; a hang-up without data still ends the link.
            if ((events & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                Disconnect(now);
            }
            return;
        }
        // End of file or EIO: the device is gone.
        Disconnect(now);
        return;
    }
}

void TDeviceReader::TakeBytes(const char* bytes, std::size_t count, TMoment now) {
    TDeviceRecordReader::TResult result;
    FRecords.Feed(std::string_view(bytes, count), result);
    for (const TDeviceRecordReader::TDroppedLine& line : result.DroppedLines) {
        FDropped.Add(line.Text, now, line.Lines);
    }
    if (result.Records.empty()) {
        return;
    }
    {
        const std::lock_guard lock(FLock);
        for (const TDeviceRecord& record : result.Records) {
            FSnapshot.Values.Apply(record);
        }
        FSnapshot.RecordsArrived(now);
    }
    FHeardAt = now;
    if (FSilent) {
        FSilent = false;
        FLog("Gerät sendet wieder", 0, 1);
    }
}

void TDeviceReader::WatchSilence(TMoment now) {
    if (!FPort.Valid() || FSilent || now - FHeardAt < DeviceSilenceLimit) {
        return;
    }
    FSilent = true;
    FLog("Gerät " + FDevice + " sendet nicht", DeviceErrorSeverity, 1);
    // A program that reads the port unseen takes the records away: the device is not to blame.
    NameOtherUsers();
}

void TDeviceReader::TryOpen(int baudRate, TMoment now) {
    TSerialOpenResult result = OpenSerialPort(FDevice, baudRate);
    if (result.Error != TSerialOpenError::None) {
        // What is no serial port, or refuses the rate, stays so: opening it again and again
        // would only restart an Arduino every time. Another rate chosen tries again.
        const bool lasting = result.Error == TSerialOpenError::NotSerial ||
                             result.Error == TSerialOpenError::RateRefused;
        FNextAttempt = lasting ? TMoment::max() : now + RetryInterval;
        const std::string text = FailureText(result, baudRate);
        // Said once; the retries that fail the same way are quiet.
        if (text != FLastFailure) {
            FLastFailure = text;
            FLog(text, DeviceErrorSeverity, 1);
        }
        return;
    }
    FPort = std::move(result.Port);
    FRecords.Restart();
    FHeardAt = now;
    FSilent = false;
    FLastFailure.clear();
    FLog("Gerät " + FDevice + " verbunden, " + std::to_string(baudRate) + " Baud", 0, 1);
    NameOtherUsers();
}

void TDeviceReader::NameOtherUsers() {
    const std::vector<TDeviceUser> users = FUsers.Read(FDevice);
    if (!users.empty()) {
        FLog(DeviceUsersText(FDevice, users), DeviceErrorSeverity, 1);
    }
}

void TDeviceReader::Disconnect(TMoment now) {
    FPort.Close();
    FSilent = false;
    FNextAttempt = now + RetryInterval;
    FLog("Gerät " + FDevice + " getrennt", DeviceErrorSeverity, 1);
    // Missing is what an unplugged device is until it is back: "getrennt" has said it.
    TSerialOpenResult missing;
    missing.Error = TSerialOpenError::NotFound;
    FLastFailure = FailureText(missing, 0);
}

std::string TDeviceReader::FailureText(const TSerialOpenResult& result, int baudRate) const {
    switch (result.Error) {
    case TSerialOpenError::NotFound:
        return "Gerät " + FDevice + " nicht gefunden";
    case TSerialOpenError::NoPermission:
        return "Kein Recht für " + FDevice + ": Benutzer in die Gruppe dialout aufnehmen";
    case TSerialOpenError::Busy:
        return FDevice + " wird von einem anderen Programm benutzt";
    case TSerialOpenError::NotSerial:
        return FDevice + " ist keine serielle Schnittstelle";
    case TSerialOpenError::RateRefused:
        return "Gerät " + FDevice + " nimmt " + std::to_string(baudRate) + " Baud nicht an";
    case TSerialOpenError::None:
    case TSerialOpenError::Other:
        break;
    }
    return "Gerät " + FDevice + " nicht zu öffnen: " + SystemErrorText(result.SystemError);
}
