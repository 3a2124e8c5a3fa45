#include "serial/TDeviceTrainingResponse.h"

#include "training/TTrainingResponse.h"

namespace {

constexpr const char* LineEnd = "\r\n";

std::int64_t TrainingTimeMs(const TDeviceSnapshot& snapshot, TDeviceSnapshot::TMoment now) {
    if (snapshot.Values.TrainingzeitMs) {
        return *snapshot.Values.TrainingzeitMs;
    }
    if (!snapshot.FirstRecordAt) {
        return 0;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - *snapshot.FirstRecordAt)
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
    text += FormatElapsed(TrainingTimeMs(snapshot, now), settings.TimeSeparator);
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
