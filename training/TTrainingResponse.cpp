#include "training/TTrainingResponse.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr std::string_view LineEnd = "\r\n";

// At least two digits, as "%02" writes them.
void AppendTwoDigits(std::string& text, std::uint64_t value) {
    if (value < 10) {
        text += '0';
    }
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

} // namespace

void AppendTrainingTime(std::string& text, std::uint64_t seconds, char timeSeparator) {
    AppendTwoDigits(text, seconds / 3600);
    text += timeSeparator;
    AppendTwoDigits(text, seconds / 60 % 60);
    text += timeSeparator;
    AppendTwoDigits(text, seconds % 60);
}

void AppendStatusDateTime(std::string& text, TDateTime value, char timeSeparator) {
    const TDateTimeFields fields = DecodeDateTime(value);
    char date[32];
    const int length = std::snprintf(date, sizeof date, "%02d.%02d.%04d %02d%c%02d%c%02d",
                                     fields.Day, fields.Month, fields.Year, fields.Hour,
                                     timeSeparator, fields.Minute, timeSeparator, fields.Second);
    text.append(date, static_cast<std::size_t>(length));
}

void AppendTrainingResponse(std::string& answer, const TTrainingResponseValues& values,
                            const TRegionalSettings& settings) {
    answer += "Trainingzeit;";
    AppendTrainingTime(answer, values.TrainingSeconds, settings.TimeSeparator);
    answer += LineEnd;
    answer += "Strecke;";
    AppendCurrency(answer, values.Strecke, 2, settings.DecimalSeparator);
    answer += LineEnd;
    answer += "Tempo;";
    AppendCurrency(answer, values.Tempo, 1, ",");
    answer += LineEnd;
    answer += "Energie;";
    AppendCurrency(answer, values.Energie, 1, settings.DecimalSeparator);
    answer += LineEnd;
    answer += "Puls;";
    AppendCurrency(answer, values.Puls, 0, "");
    answer += LineEnd;
    answer += "Statuszeile1;";
    AppendStatusDateTime(answer, values.Statuszeile1, settings.TimeSeparator);
    answer += LineEnd;
    if (!values.Stz2Key.empty()) {
        answer += values.Stz2Key;
        answer += ';';
        answer += values.Stz2Text;
        answer += LineEnd;
    }
    // The empty line that ends the answer.
    answer += LineEnd;
}
