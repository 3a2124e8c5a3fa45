#include "log/TLogDispatcher.h"

#include "log/TLogTimeStamp.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

TLogDispatcher::TLogDispatcher(TEventLog& log, TRegionalSettings settings,
                               std::function<void()> scheduleDrain,
                               std::function<bool()> onUiThread)
    : FLog(log), FSettings(std::move(settings)), FScheduleDrain(std::move(scheduleDrain)),
      FOnUiThread(std::move(onUiThread)) {}

TLogDispatcher::~TLogDispatcher() {
    Close();
}

void TLogDispatcher::AddLogEntry(std::string text, int severity, TDateTime stamp) {
    if (!FOnUiThread()) {
        HandOver(std::move(text), severity, stamp);
        return;
    }
    if (IsClosed()) {
        return;
    }
    Drain();
    Apply(TLogEntry{stamp, std::move(text), severity});
}

void TLogDispatcher::Drain() {
    const std::vector<TLogEntry> entries = FHandOver.TakeAll();
    // A run of the same message ends as one line with a count, showing the time and severity of
    // its last entry, so each run is applied at once: under load most entries are repeats, and
    // formatting and showing every one of them was most of the UI thread's work.
    for (auto first = entries.begin(); first != entries.end();) {
        const auto end = std::find_if(first + 1, entries.end(), [&](const TLogEntry& entry) {
            return entry.Text != first->Text;
        });
        const TLogEntry& last = *(end - 1);
        FLog.Add(FormatLogTimeStamp(last.Stamp, FSettings), last.Text, last.Severity,
                 static_cast<std::size_t>(end - first));
        first = end;
    }
}

void TLogDispatcher::Close() {
    FHandOver.Close();
    std::unique_lock lock(FScheduleMutex);
    FClosed = true;
    FScheduleIdle.wait(lock, [this] { return FSchedulesInFlight == 0; });
}

void TLogDispatcher::HandOver(std::string text, int severity, TDateTime stamp) {
    if (!FHandOver.Push(TLogEntry{stamp, std::move(text), severity})) {
        return;
    }
    {
        const std::lock_guard lock(FScheduleMutex);
        if (FClosed) {
            return;
        }
        ++FSchedulesInFlight;
    }
    // Count the call as finished even when scheduling throws, or Close would wait forever.
    struct TScheduleDone {
        TLogDispatcher& Dispatcher;
        ~TScheduleDone() {
            const std::lock_guard lock(Dispatcher.FScheduleMutex);
            if (--Dispatcher.FSchedulesInFlight == 0) {
                Dispatcher.FScheduleIdle.notify_all();
            }
        }
    } done{*this};
    FScheduleDrain();
}

void TLogDispatcher::Apply(const TLogEntry& entry) {
    FLog.Add(FormatLogTimeStamp(entry.Stamp, FSettings), entry.Text, entry.Severity);
}

bool TLogDispatcher::IsClosed() {
    const std::lock_guard lock(FScheduleMutex);
    return FClosed;
}
