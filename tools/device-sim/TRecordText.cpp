#include "tools/device-sim/TRecordText.h"

#include "common/TCurrency.h"

#include <string_view>

namespace {

constexpr std::string_view LineEnd = "\r\n";

// Fixed places, rounded exactly, whatever the locale says about decimal points.
std::string Number(double value, int places) {
    return FormatCurrency(AddReal(TCurrency{}, value), places, ".");
}

void AddLine(std::string& record, std::string_view key, std::string_view value) {
    record.append(key).append(";").append(value).append(LineEnd);
}

// Appended rather than prefixed: GCC 12 at -O3 takes `"0" + std::string` for an overlapping
// copy and stops the Release build with a -Wrestrict error.
std::string TwoDigits(std::int64_t value) {
    std::string text = value < 10 ? "0" : "";
    text += std::to_string(value);
    return text;
}

} // namespace

std::string TrainingTimeText(std::int64_t seconds) {
    return std::to_string(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
           TwoDigits(seconds % 60);
}

std::string RecordText(const TWorkoutValues& values) {
    std::string record;
    AddLine(record, "Strecke", Number(values.FStreckeKm, 3));
    AddLine(record, "Tempo", Number(values.FTempoKmh, 1));
    AddLine(record, "Energie", Number(values.FEnergieKcal, 1));
    AddLine(record, "Puls", std::to_string(values.FPuls));
    AddLine(record, "Trainingzeit", TrainingTimeText(values.FTrainingSeconds));
    AddLine(record, "Stz2S", values.FStatus);
    if (!values.FFault.empty()) {
        AddLine(record, "Stz2F", values.FFault);
    }
    record.append(LineEnd);
    return record;
}
