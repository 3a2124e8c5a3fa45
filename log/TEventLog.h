#pragma once

#include "log/TEventLogObserver.h"
#include "log/TLogLine.h"

#include <cstddef>
#include <deque>
#include <string>

// The operator's event log: the newest lines, oldest first, with an immediately repeated
// message folded into the newest line as a count. UI thread only.
class TEventLog {
public:
    static constexpr std::size_t MaxLines = 16;

    TEventLog() = default;
    TEventLog(const TEventLog&) = delete;
    TEventLog& operator=(const TEventLog&) = delete;
    ~TEventLog();

    // Adds `text` with the time stamp already formatted. A message equal byte for byte to the
    // newest one only updates that line's text, count and severity; any other message trims the
    // oldest lines and appends a new one.
    void Add(const std::string& timeStamp, const std::string& text, int severity);
    // The same as `times` calls of Add with this message, as the last of them leaves the log,
    // with at most one line appended and one changed; nothing when `times` is 0.
    void Add(const std::string& timeStamp, const std::string& text, int severity,
             std::size_t times);
    // Empties the log, so that the next message starts a new line whatever it is. The repeat
    // count is left alone: the next new line resets it.
    void Clear();

    const std::deque<TLogLine>& Lines() const { return FLines; }
    const std::string& LastLogText() const { return FLastLogText; }
    int RepeatCount() const { return FRepeatCount; }

    // At most one observer; nullptr detaches. The observer must detach before it dies.
    void SetObserver(TEventLogObserver* observer) { FObserver = observer; }
    TEventLogObserver* Observer() const { return FObserver; }

private:
    void AddLine(const std::string& timeStamp, const std::string& text, int severity);
    void RepeatLastLine(const std::string& timeStamp, const std::string& text, int severity,
                        std::size_t times);
    void RemoveOldestLines(std::size_t count);

    std::deque<TLogLine> FLines;
    std::string FLastLogText;
    int FRepeatCount = 0;
    TEventLogObserver* FObserver = nullptr;
};
