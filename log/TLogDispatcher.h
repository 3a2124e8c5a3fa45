#pragma once

#include "common/TCallGate.h"
#include "common/TDateTime.h"
#include "common/TRegionalSettings.h"
#include "log/TEventLog.h"
#include "log/TLogHandOver.h"

#include <functional>
#include <string>

// Brings log messages from any thread into a TEventLog, which only the UI thread may touch.
// A message from another thread is handed over and applied later, in hand-over order, by Drain
// on the UI thread; a message on the UI thread first applies everything handed over before it.
class TLogDispatcher {
public:
    // `scheduleDrain` must arrange one later call of Drain on the UI thread (a queued call) and
    // return at once; it is called on worker threads, at most once per batch of entries.
    // `onUiThread` tells whether the calling thread is the UI thread. Both must be thread safe.
    TLogDispatcher(TEventLog& log, TRegionalSettings settings, std::function<void()> scheduleDrain,
                   std::function<bool()> onUiThread);
    TLogDispatcher(const TLogDispatcher&) = delete;
    TLogDispatcher& operator=(const TLogDispatcher&) = delete;
    ~TLogDispatcher();

    // Thread safe. `stamp` is the moment of the report; it is formatted on the UI thread. `times`
    // reports the message that many times at once, as one line with its repeat count.
    void AddLogEntry(std::string text, int severity, TDateTime stamp, std::size_t times = 1);
    // UI thread only. Applies every entry handed over so far, oldest first.
    void Drain();
    // Thread safe. From now on entries are dropped and the log is left alone. Returns once no
    // thread is inside `scheduleDrain` any more, so its target may go away afterwards.
    void Close();

private:
    void HandOver(TLogEntry entry);
    void Apply(const TLogEntry& entry);

    TEventLog& FLog;
    const TRegionalSettings FSettings;
    const std::function<void()> FScheduleDrain;
    const std::function<bool()> FOnUiThread;
    TLogHandOver FHandOver;
    // Every call of `scheduleDrain` and every entry applied on the UI thread passes it, so that
    // Close can wait for them.
    TCallGate FGate;
};
