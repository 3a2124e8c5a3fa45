#include "training/TTrainingResponse.h"

#include <charconv>

namespace {

constexpr std::string_view LineEnd = "\r\n";

// At least `width` digits, as "%0<width>d" writes them; a negative number gets its sign first.
void AppendPadded(std::string& text, std::int64_t value, int width) {
    char digits[24];
    char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    char* first = digits;
    if (value < 0) {
        text += '-';
        ++first;
        --width;
    }
    for (auto count = end - first; count < width; ++count) {
        text += '0';
    }
    text.append(first, end);
}

} // namespace

void AppendTrainingTime(std::string& text, std::uint64_t seconds, char timeSeparator) {
    AppendPadded(text, static_cast<std::int64_t>(seconds / 3600), 2);
    text += timeSeparator;
    AppendPadded(text, static_cast<std::int64_t>(seconds / 60 % 60), 2);
    text += timeSeparator;
    AppendPadded(text, static_cast<std::int64_t>(seconds % 60), 2);
}

// "dd.mm.yyyy hh:mm:ss", as "%02d.%02d.%04d %02d:%02d:%02d" writes it, without printf's locale
// and format parsing on every training data answer.
void AppendStatusDateTime(std::string& text, TDateTime value, char timeSeparator) {
    const TDateTimeFields fields = DecodeDateTime(value);
    AppendPadded(text, fields.Day, 2);
    text += '.';
    AppendPadded(text, fields.Month, 2);
    text += '.';
    AppendPadded(text, fields.Year, 4);
    text += ' ';
    AppendPadded(text, fields.Hour, 2);
    text += timeSeparator;
    AppendPadded(text, fields.Minute, 2);
    text += timeSeparator;
    AppendPadded(text, fields.Second, 2);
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
