#include "training/TSimulatedTraining.h"

#include "training/TTrainingResponse.h"

#include <string_view>

namespace {

constexpr std::uint64_t MsPerDay = 86'400'000;

// Speed and pulse of the simulation.
constexpr TCurrency Tempo{71'000};
constexpr TCurrency Puls{920'000};

struct TStatusLine {
    std::string_view Key;
    std::string_view Text;
};

// The second status line, chosen by the units digit of the seconds: present three seconds in ten.
TStatusLine SecondStatusLine(TDateTime reading) {
    switch (DecodeDateTime(reading).Second % 10) {
    case 0:
        return {"Stz2S", "Statusinformation"};
    case 3:
        return {"Stz2F", "Fehlermeldung"};
    case 6:
        return {"Stz2", " "};
    default:
        return {};
    }
}

} // namespace

void TSimulatedTraining::AppendTrainingResponse(std::string& answer) const {
    // The snapshot first: a training clock read before it could lag behind a reset it shows.
    const TTrainingValues values = FState.Snapshot();
    AppendSimulatedTrainingResponse(answer, values, FTrainingClock(), FClock, FSettings);
}

std::uint64_t SimulatedTrainingSeconds(std::int64_t elapsedMs) {
    // Unsigned magnitude, so that the most negative count has one too.
    const std::uint64_t magnitude = elapsedMs < 0 ? ~static_cast<std::uint64_t>(elapsedMs) + 1
                                                  : static_cast<std::uint64_t>(elapsedMs);
    return magnitude % MsPerDay / 1000;
}

void AppendSimulatedTrainingResponse(std::string& answer, const TTrainingValues& values,
                                     TMonotonicMoment trainingNow, const TClock& clock,
                                     const TRegionalSettings& settings) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(trainingNow - values.FTrainingStart);
    TTrainingResponseValues response;
    response.TrainingSeconds = SimulatedTrainingSeconds(elapsed.count());
    response.Strecke = values.FStrecke;
    response.Tempo = Tempo;
    response.Energie = values.FEnergie;
    response.Puls = Puls;
    response.Statuszeile1 = clock();
    const TStatusLine second = SecondStatusLine(clock());
    response.Stz2Key = second.Key;
    response.Stz2Text = second.Text;
    AppendTrainingResponse(answer, response, settings);
}
