#include "log/TEventLog.h"

#include <limits>

TEventLog::~TEventLog() {
    if (FObserver != nullptr) {
        FObserver->EventLogDestroyed();
    }
}

void TEventLog::Add(const std::string& timeStamp, const std::string& text, int severity) {
    Add(timeStamp, text, severity, 1);
}

void TEventLog::Add(const std::string& timeStamp, const std::string& text, int severity,
                    std::size_t times) {
    if (times == 0) {
        return;
    }
    if (text != FLastLogText) {
        // With repeats after it, the repeat's text replaces this one's, time stamp and all.
        AddLine(timeStamp, text, severity);
        --times;
    }
    if (times > 0) {
        RepeatLastLine(timeStamp, text, severity, times);
    }
}

void TEventLog::Clear() {
    if (!FLines.empty()) {
        RemoveOldestLines(FLines.size());
    }
    FLastLogText.clear();
}

void TEventLog::AddLine(const std::string& timeStamp, const std::string& text, int severity) {
    if (FLines.size() > MaxLines - 1) {
        RemoveOldestLines(FLines.size() - (MaxLines - 1));
    }
    if (FObserver != nullptr) {
        FObserver->LineAboutToBeAppended(FLines.size());
    }
    FLines.push_back(TLogLine{timeStamp + "  " + text, severity});
    if (FObserver != nullptr) {
        FObserver->LineAppended();
    }
    FLastLogText = text;
    FRepeatCount = 0;
}

void TEventLog::RepeatLastLine(const std::string& timeStamp, const std::string& text, int severity,
                               std::size_t times) {
    // Counting on past two thousand million repeats would overflow; the count stays at the top.
    constexpr int MaxCount = std::numeric_limits<int>::max();
    const auto room = static_cast<std::size_t>(MaxCount - FRepeatCount);
    FRepeatCount = times >= room ? MaxCount : FRepeatCount + static_cast<int>(times);
    if (FLines.empty()) {
        return;
    }
    TLogLine& last = FLines.back();
    last.Text = timeStamp + "  " + text + "  (" + std::to_string(FRepeatCount) + ")";
    last.Severity = severity;
    if (FObserver != nullptr) {
        FObserver->LineChanged(FLines.size() - 1);
    }
}

void TEventLog::RemoveOldestLines(std::size_t count) {
    if (FObserver != nullptr) {
        FObserver->LinesAboutToBeRemoved(0, count - 1);
    }
    FLines.erase(FLines.begin(), FLines.begin() + static_cast<std::ptrdiff_t>(count));
    if (FObserver != nullptr) {
        FObserver->LinesRemoved();
    }
}
