#include "training/TTrainingResponse.h"

#include <cstdio>

namespace {

constexpr std::uint64_t MsPerDay = 86'400'000;
constexpr const char* LineEnd = "\r\n";

// The second status line, chosen by the units digit of the seconds: present three seconds in ten.
std::string SecondStatusLine(TDateTime reading) {
    switch (DecodeDateTime(reading).Second % 10) {
    case 0:
        return "Stz2S;Statusinformation";
    case 3:
        return "Stz2F;Fehlermeldung";
    case 6:
        return "Stz2; ";
    default:
        return {};
    }
}

} // namespace

std::string FormatElapsed(std::int64_t elapsedMs, char timeSeparator) {
    // Unsigned magnitude, so that the most negative count has one too.
    const std::uint64_t magnitude = elapsedMs < 0 ? ~static_cast<std::uint64_t>(elapsedMs) + 1
                                                  : static_cast<std::uint64_t>(elapsedMs);
    const std::uint64_t seconds = magnitude % MsPerDay / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02u%c%02u%c%02u", static_cast<unsigned>(seconds / 3600),
                  timeSeparator, static_cast<unsigned>(seconds / 60 % 60), timeSeparator,
                  static_cast<unsigned>(seconds % 60));
    return text;
}

std::string FormatStatusDateTime(TDateTime value, char timeSeparator) {
    const TDateTimeFields fields = DecodeDateTime(value);
    char text[96];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d%c%02d%c%02d", fields.Day, fields.Month,
                  fields.Year, fields.Hour, timeSeparator, fields.Minute, timeSeparator,
                  fields.Second);
    return text;
}

std::string BuildTrainingResponse(const TTrainingValues& values, TMonotonicMoment trainingNow,
                                  const TClock& clock, const TRegionalSettings& settings) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(trainingNow - values.FTrainingStart);
    std::string text = "Trainingzeit;";
    text += FormatElapsed(elapsed.count(), settings.TimeSeparator);
    text += LineEnd;
    text += "Strecke;" + FormatCurrency(values.FStrecke, 2, settings.DecimalSeparator) + LineEnd;
    // Speed and pulse are fixed, with a comma whatever the locale.
    text += "Tempo;7,1";
    text += LineEnd;
    text += "Energie;" + FormatCurrency(values.FEnergie, 1, settings.DecimalSeparator) + LineEnd;
    text += "Puls;92";
    text += LineEnd;

    const TDateTime statusReading = clock();
    text += "Statuszeile1;" + FormatStatusDateTime(statusReading, settings.TimeSeparator) + LineEnd;

    const std::string secondStatus = SecondStatusLine(clock());
    if (!secondStatus.empty()) {
        text += secondStatus + LineEnd;
    }
    return text;
}
