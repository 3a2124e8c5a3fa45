#include "serial/TDeviceTrainingResponse.h"

#include "training/TTrainingResponse.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* LineEnd = "\r\n";

// "hh:nn:ss" as the simulation writes it, but the hours in full: a device may count more than a
// day, and the dashboard reads any number of hour digits.
std::string FormatTrainingTime(std::int64_t milliseconds, char timeSeparator) {
    const std::int64_t seconds = std::max<std::int64_t>(milliseconds, 0) / 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld%c%02d%c%02d", static_cast<long long>(seconds / 3600),
                  timeSeparator, static_cast<int>(seconds / 60 % 60), timeSeparator,
                  static_cast<int>(seconds % 60));
    return text;
}

std::int64_t TrainingTimeMs(const TDeviceSnapshot& snapshot) {
    if (snapshot.Values.TrainingzeitMs) {
        return *snapshot.Values.TrainingzeitMs;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(snapshot.CountedTrainingTime)
        .count();
}

std::string SecondStatusLine(const TDeviceSnapshot& snapshot, TDeviceSnapshot::TMoment now) {
    if (!snapshot.LastRecordAt || now - *snapshot.LastRecordAt >= DeviceSilenceLimit) {
        return "Stz2F;Keine Daten vom Gerät";
    }
    if (!snapshot.Values.Stz2F.empty()) {
        return "Stz2F;" + snapshot.Values.Stz2F;
    }
    if (!snapshot.Values.Stz2S.empty()) {
        return "Stz2S;" + snapshot.Values.Stz2S;
    }
    return "Stz2; ";
}

} // namespace

std::string BuildDeviceTrainingResponse(const TDeviceSnapshot& snapshot,
                                        TDeviceSnapshot::TMoment now, TDateTime wallNow,
                                        const TRegionalSettings& settings) {
    const TDeviceValues& values = snapshot.Values;
    std::string text = "Trainingzeit;";
    text += FormatTrainingTime(TrainingTimeMs(snapshot), settings.TimeSeparator);
    text += LineEnd;
    text += "Strecke;" + FormatCurrency(values.Strecke, 2, settings.DecimalSeparator) + LineEnd;
    // Speed with a comma whatever the locale, as the dashboard has always been sent it.
    text += "Tempo;" + FormatCurrency(values.Tempo, 1, ",") + LineEnd;
    text += "Energie;" + FormatCurrency(values.Energie, 1, settings.DecimalSeparator) + LineEnd;
    text += "Puls;" + FormatCurrency(values.Puls, 0, "") + LineEnd;
    text += "Statuszeile1;" + FormatStatusDateTime(wallNow, settings.TimeSeparator) + LineEnd;
    text += SecondStatusLine(snapshot, now) + LineEnd;
    return text;
}
