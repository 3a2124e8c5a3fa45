#include "serial/TDeviceTrainingResponse.h"

#include "training/TTrainingResponse.h"

#include <algorithm>
#include <string_view>

namespace {

struct TStatusLine {
    std::string_view Key;
    std::string_view Text;
};

std::int64_t TrainingTimeMs(const TDeviceSnapshot& snapshot) {
    if (snapshot.Values.TrainingzeitMs) {
        return *snapshot.Values.TrainingzeitMs;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(snapshot.CountedTrainingTime)
        .count();
}

// Its texts are views into `snapshot`.
TStatusLine SecondStatusLine(const TDeviceSnapshot& snapshot, TDeviceSnapshot::TMoment now) {
    if (!snapshot.LastRecordAt || now - *snapshot.LastRecordAt >= DeviceSilenceLimit) {
        return {"Stz2F", "Keine Daten vom Gerät"};
    }
    if (!snapshot.Values.Stz2F.empty()) {
        return {"Stz2F", snapshot.Values.Stz2F};
    }
    if (!snapshot.Values.Stz2S.empty()) {
        return {"Stz2S", snapshot.Values.Stz2S};
    }
    return {"Stz2", " "};
}

} // namespace

void AppendDeviceTrainingResponse(std::string& answer, const TDeviceSnapshot& snapshot,
                                  TDeviceSnapshot::TMoment now, TDateTime wallNow,
                                  const TRegionalSettings& settings) {
    const TDeviceValues& values = snapshot.Values;
    TTrainingResponseValues response;
    // A device may count more than a day: the hours are shown in full, and the dashboard reads
    // any number of hour digits.
    response.TrainingSeconds =
        static_cast<std::uint64_t>(std::max<std::int64_t>(TrainingTimeMs(snapshot), 0) / 1000);
    response.Strecke = values.Strecke;
    response.Tempo = values.Tempo;
    response.Energie = values.Energie;
    response.Puls = values.Puls;
    response.Statuszeile1 = wallNow;
    const TStatusLine second = SecondStatusLine(snapshot, now);
    response.Stz2Key = second.Key;
    response.Stz2Text = second.Text;
    AppendTrainingResponse(answer, response, settings);
}
