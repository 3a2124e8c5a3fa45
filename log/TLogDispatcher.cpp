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

void TLogDispatcher::AddLogEntry(std::string text, int severity, TDateTime stamp,
                                 std::size_t times) {
    TLogEntry entry{stamp, std::move(text), severity, times};
    if (!FOnUiThread()) {
        HandOver(std::move(entry));
        return;
    }
    FGate.Pass([&] {
        Drain();
        Apply(entry);
    });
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
        std::size_t times = 0;
        for (auto entry = first; entry != end; ++entry) {
            times += entry->Times;
        }
        FLog.Add(FormatLogTimeStamp(last.Stamp, FSettings), last.Text, last.Severity, times);
        first = end;
    }
}

void TLogDispatcher::Close() {
    FHandOver.Close();
    FGate.Close();
}

void TLogDispatcher::HandOver(TLogEntry entry) {
    if (!FHandOver.Push(std::move(entry))) {
        return;
    }
    FGate.Pass(FScheduleDrain);
}

void TLogDispatcher::Apply(const TLogEntry& entry) {
    FLog.Add(FormatLogTimeStamp(entry.Stamp, FSettings), entry.Text, entry.Severity, entry.Times);
}
