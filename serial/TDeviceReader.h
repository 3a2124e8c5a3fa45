#pragma once

#include "common/TFileHandle.h"
#include "serial/TDeviceLog.h"
#include "serial/TDeviceRecordReader.h"
#include "serial/TDeviceUserReader.h"
#include "serial/TDeviceValues.h"
#include "serial/TDroppedLineReport.h"
#include "serial/TSerialPort.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

// Reads the training values from a microcontroller on a serial device, on a thread of its own
// that waits in poll(), so that neither the window nor the server ever waits for the device.
// It opens the device exclusively, keeps trying while it is missing, opens it again after an
// unplug, and tells the operator every change of the link through `log`; when it opens the
// device and when the device falls silent it names the other programs that have it open too, since
// one that reads without a lock takes the records away. Knows nothing of Qt.
class TDeviceReader {
public:
    using TMoment = std::chrono::steady_clock::time_point;
    // How often a device that cannot be opened is tried again.
    static constexpr std::chrono::milliseconds RetryInterval{1500};

    TDeviceReader(std::string device, TDeviceLog log);
    // Ends and joins the thread, promptly whatever the device does.
    ~TDeviceReader();
    TDeviceReader(const TDeviceReader&) = delete;
    TDeviceReader& operator=(const TDeviceReader&) = delete;

    // Opens the device at `baudRate`, or again at that rate when it is open; the first call
    // starts the reading. Calls must not overlap (the UI thread makes them).
    void Open(int baudRate);
    // Thread safe: what the device has sent, from one record, never from two.
    TDeviceSnapshot Snapshot() const;
    const std::string& Device() const { return FDevice; }

private:
    struct TRequest {
        bool Stop = false;
        bool Reopen = false;
        int BaudRate = 0;
    };

    void Run();
    void Abandon(const std::string& reason);
    void ReadUntilStopped();
    TRequest TakeRequest();
    void Wake() const;
    void WaitForWork(TMoment now);
    void TryOpen(int baudRate, TMoment now);
    void ReadPort(short events, TMoment now);
    void Disconnect(TMoment now);
    void TakeBytes(const char* bytes, std::size_t count, TMoment now);
    void WatchSilence(TMoment now);
    void NameOtherUsers();
    std::string FailureText(const TSerialOpenResult& result, int baudRate) const;

    const std::string FDevice;
    const TDeviceLog FLog;
    TFileHandle FWake; // an eventfd: ends the wait in poll()

    mutable std::mutex FLock; // guards FSnapshot and FRequest; never held across I/O or logging
    TDeviceSnapshot FSnapshot;
    TRequest FRequest;

    // The reader thread's own.
    TSerialPortHandle FPort;
    TDeviceRecordReader FRecords;
    TDroppedLineReport FDropped;
    const TDeviceUserReader FUsers;
    std::string FLastFailure;
    TMoment FNextAttempt{};
    TMoment FHeardAt{};   // the open, or the last record since
    bool FSilent = false; // "sendet nicht" has been said

    std::thread FThread; // last: started once everything above exists
};
