#pragma once

#include <cstddef>

// Told about every change of a TEventLog's lines, before and after, so that a list model can
// announce exactly the rows that change. Called on the UI thread, from inside TEventLog.
class TEventLogObserver {
public:
    virtual ~TEventLogObserver() = default;

    // Lines first..last (inclusive) are about to go; afterwards LinesRemoved.
    virtual void LinesAboutToBeRemoved(std::size_t first, std::size_t last) = 0;
    virtual void LinesRemoved() = 0;
    // A line is about to be appended at `index`; afterwards LineAppended.
    virtual void LineAboutToBeAppended(std::size_t index) = 0;
    virtual void LineAppended() = 0;
    // The text and severity of line `index` have been replaced.
    virtual void LineChanged(std::size_t index) = 0;
    // The log is being destroyed; the observer must not touch it any more.
    virtual void EventLogDestroyed() = 0;
};
