/*
 * Compares the log's newest text and repeat count with a snapshot to tell how many entries were
 * added.
 */
#include "bench/TLogProgress.h"

void TLogProgress::Mark(const TEventLog& log) {
    FText = log.LastLogText();
    FRepeatCount = log.RepeatCount();
}

long long TLogProgress::AppliedSince(const TEventLog& log) const {
    if (log.LastLogText() == FText) {
        return log.RepeatCount() - FRepeatCount;
    }
    return log.RepeatCount() + 1LL;
}
