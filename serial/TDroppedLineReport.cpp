#include "serial/TDroppedLineReport.h"

#include "serial/TDeviceValueText.h"

std::string TDroppedLineReport::MessageFor(const std::string& line) {
    return "Gerät: Zeile verworfen: „" + PrintableExcerpt(line, ExcerptCharacters) + "“";
}

void TDroppedLineReport::Add(const std::string& line, TMoment now, std::size_t times) {
    if (FNamed > 0 && now - FLastDropAt >= Interval) {
        // A new run of dropped lines: what the last one counted is told first.
        Flush(now);
        FNamed = 0;
    }
    FLastDropAt = now;
    if (FNamed < NamedInARow) {
        ++FNamed;
        FNamedLine = line;
        FLastMessageAt = now;
        FLog(MessageFor(line), 0, times);
        return;
    }
    // An entry for several lines (the rest of a cut record) is never the one line named.
    const bool namedLine = times == 1 && line == FNamedLine;
    FPendingAreNamedLine = (FPending == 0 || FPendingAreNamedLine) && namedLine;
    FPending += times;
}

void TDroppedLineReport::Flush(TMoment now) {
    if (FPending == 0 || now - FLastMessageAt < Interval) {
        return;
    }
    FLog(FPendingAreNamedLine ? MessageFor(FNamedLine) : std::string(OthersMessage), 0, FPending);
    FPending = 0;
    FLastMessageAt = now;
}

std::optional<TDroppedLineReport::TMoment> TDroppedLineReport::NextFlush() const {
    if (FPending == 0) {
        return std::nullopt;
    }
    return FLastMessageAt + Interval;
}
