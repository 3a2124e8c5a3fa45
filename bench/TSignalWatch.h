#pragma once

#include "common/TSignalFd.h"

#include <QObject>
#include <QSocketNotifier>

// Brings SIGTERM, SIGINT, SIGUSR1 and SIGUSR2 into the Qt event loop as the Qt signal Received,
// through a signalfd. UI thread only.
class TSignalWatch final : public QObject {
    Q_OBJECT

public:
    // Blocks the watched signals for the calling thread and every thread it starts afterwards.
    // Call first thing in main, before any thread exists, so that no thread takes them the
    // ordinary way.
    static void BlockWatchedSignals();

    // Throws std::system_error when the signalfd cannot be created.
    explicit TSignalWatch(QObject* parent = nullptr);
    ~TSignalWatch() override;

signals:
    void Received(int signalNumber);

private:
    void ReadSignals();

    TSignalFd FSignals;
    QSocketNotifier* FNotifier;
};
