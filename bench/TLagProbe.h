#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <vector>

// Measures how late the UI thread's event loop runs a short timer: while the loop is busy
// (applying handed-over log entries, repainting), queued work waits just as long. Runs only
// between Start and Stop, so that it costs nothing while the program idles. UI thread only.
class TLagProbe final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds Interval{5};

    explicit TLagProbe(QObject* parent = nullptr);

    // Forgets earlier figures and starts measuring.
    void Start();
    void Stop();

    std::chrono::microseconds MaxLag() const;
    // The 99th percentile of the lateness of the ticks since Start.
    std::chrono::microseconds P99Lag() const;

private:
    void Tick();

    QTimer FTimer;
    std::chrono::steady_clock::time_point FLastTick;
    std::vector<std::chrono::microseconds> FLags;
};
