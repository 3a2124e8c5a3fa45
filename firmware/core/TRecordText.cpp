#include "firmware/core/TRecordText.h"

#include "firmware/core/TTextBuffer.h"

namespace {

constexpr uint32_t FastestMilliKmh = 99900;
constexpr uint32_t LongestTrainingSeconds = 9999UL * 3600 + 59 * 60 + 59;

uint32_t AtMost(uint32_t value, uint32_t limit) {
    return value < limit ? value : limit;
}

void EndLine(TTextBuffer& text) {
    text.Append("\r\n");
}

void AppendStatus(TTextBuffer& text, TBoardStatus status) {
    switch (status) {
    case TBoardStatus::Ready:
        text.Append("Stz2S;Bereit");
        break;
    case TBoardStatus::Pause:
        text.Append("Stz2S;Pause");
        break;
    case TBoardStatus::TurnSensorStuck:
        text.Append("Stz2F;Drehsensor klemmt");
        break;
    case TBoardStatus::Training:
        return;
    }
    EndLine(text);
}

} // namespace

size_t WriteRecord(const TRecordValues& values, char* out, size_t capacity) {
    TTextBuffer text(out, capacity);
    text.Append("Strecke;");
    text.AppendDecimal(values.DistanceMm, 6, 2);
    EndLine(text);
    text.Append("Tempo;");
    text.AppendDecimal(AtMost(values.SpeedMilliKmh, FastestMilliKmh), 3, 1);
    EndLine(text);
    text.Append("Energie;");
    text.AppendDecimal(values.EnergyMilliKcal, 3, 1);
    EndLine(text);
    text.Append("Puls;");
    text.AppendUnsigned(AtMost(values.PulseBpm, 250));
    EndLine(text);
    text.Append("Trainingzeit;");
    text.AppendClock(AtMost(values.TrainingSeconds, LongestTrainingSeconds));
    EndLine(text);
    text.Append("Umdrehungen;");
    text.AppendUnsigned(values.Turns);
    EndLine(text);
    AppendStatus(text, values.Status);
    EndLine(text);
    return text.Overflowed() ? 0 : text.Length();
}
