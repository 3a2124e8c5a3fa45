#pragma once

#include "log/TEventLog.h"

#include <string>

// Counts the entries the event log has applied since a mark, for a load that logs one and the
// same text per request ("Pfad: " and the path): the log folds those into its newest line and
// counts the repeats. UI thread only, like the log.
class TLogProgress {
public:
    void Mark(const TEventLog& log);
    // The growth of the repeat count; when the newest text has changed since the mark, the new
    // line plus its repeats.
    long long AppliedSince(const TEventLog& log) const;

private:
    std::string FText;
    long long FRepeatCount = 0;
};
