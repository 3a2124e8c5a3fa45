#pragma once

#include "log/TLogEntry.h"

#include <mutex>
#include <vector>

// Carries log entries from worker threads to the UI thread in the order they were handed over.
// The first entry of a batch tells its caller to wake the UI thread; the later ones ride along,
// so a burst costs one wake-up rather than one per entry. Thread safe.
class TLogHandOver {
public:
    // Queues `entry`. True when the queue was empty before: the caller then schedules one drain
    // on the UI thread. After Close the entry is dropped and the result is false.
    bool Push(TLogEntry entry);
    // Everything handed over so far, oldest first; the queue is empty afterwards.
    std::vector<TLogEntry> TakeAll();
    // Drops what is queued and every later entry: nobody is left to show them.
    void Close();

private:
    std::mutex FMutex;
    std::vector<TLogEntry> FEntries;
    bool FClosed = false;
};
