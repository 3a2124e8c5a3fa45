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
        FMessage = MessageFor(line);
        FLastMessageAt = now;
        FLog(FMessage, 0, times);
        return;
    }
    FPending += times;
}

void TDroppedLineReport::Flush(TMoment now) {
    if (FPending == 0 || now - FLastMessageAt < Interval) {
        return;
    }
    FLog(FMessage, 0, FPending);
    FPending = 0;
    FLastMessageAt = now;
}

std::optional<TDroppedLineReport::TMoment> TDroppedLineReport::NextFlush() const {
    if (FPending == 0) {
        return std::nullopt;
    }
    return FLastMessageAt + Interval;
}
