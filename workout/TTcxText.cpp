#include "workout/TTcxText.h"

#include "workout/TUtcText.h"
#include "workout/TWorkoutTotals.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// `scaled` with its last `decimals` digits after the point ("12.345"), whatever the locale.
std::string Fixed(std::int64_t scaled, int decimals) {
    std::int64_t unit = 1;
    for (int i = 0; i < decimals; ++i) {
        unit *= 10;
    }
    char text[40];
    if (decimals == 0) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(scaled));
    } else {
        std::snprintf(text, sizeof text, "%lld.%0*lld", static_cast<long long>(scaled / unit),
                      decimals, static_cast<long long>(scaled % unit));
    }
    return text;
}

// Kilometres (four places) as metres with one place: exact.
std::string Meters(TCurrency strecke) {
    return Fixed(std::max<std::int64_t>(strecke.Raw, 0), 1);
}

// Kilometres an hour (four places) as metres a second with three places, rounded.
std::string MetersPerSecond(TCurrency tempo) {
    return Fixed((std::max<std::int64_t>(tempo.Raw, 0) + 18) / 36, 3);
}

// The format holds 1 to 255 beats a minute.
std::string HeartRate(const char* element, int puls) {
    const std::string value = std::to_string(std::clamp(puls, 1, 255));
    return std::string("<") + element + "><Value>" + value + "</Value></" + element + ">";
}

} // namespace

std::string TcxText(const TWorkout& workout) {
    const TWorkoutTotals totals = SummarizeWorkout(workout);
    const std::string start = UtcText(totals.Start);
    // Calories are a whole number of at most 65535 there.
    const std::int64_t calories =
        std::clamp<std::int64_t>((totals.Energie.Raw + 5'000) / 10'000, 0, 65'535);

    std::string text;
    text.reserve(400 + workout.Samples.size() * 140);
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<TrainingCenterDatabase "
            "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">\n"
            "  <Activities>\n"
            "    <Activity Sport=\"Other\">\n"
            "      <Id>" +
            start +
            "</Id>\n"
            "      <Lap StartTime=\"" +
            start + "\">\n";
    text += "        <TotalTimeSeconds>" + Fixed(std::max<std::int64_t>(totals.TrainingMs, 0), 3) +
            "</TotalTimeSeconds>\n";
    text += "        <DistanceMeters>" + Meters(totals.Strecke) + "</DistanceMeters>\n";
    text += "        <MaximumSpeed>" + MetersPerSecond(totals.MaximumTempo) + "</MaximumSpeed>\n";
    text += "        <Calories>" + std::to_string(calories) + "</Calories>\n";
    if (totals.AveragePuls > 0) {
        text += "        " + HeartRate("AverageHeartRateBpm", totals.AveragePuls) + "\n";
        text += "        " + HeartRate("MaximumHeartRateBpm", totals.MaximumPuls) + "\n";
    }
    text += "        <Intensity>Active</Intensity>\n"
            "        <TriggerMethod>Manual</TriggerMethod>\n"
            "        <Track>\n";
    for (const TWorkoutSample& sample : workout.Samples) {
        text += "          <Trackpoint><Time>" + UtcText(sample.Time) + "</Time><DistanceMeters>" +
                Meters(sample.Strecke) + "</DistanceMeters>";
        if (const int puls = WholePuls(sample.Puls); puls > 0) {
            text += HeartRate("HeartRateBpm", puls);
        }
        text += "</Trackpoint>\n";
    }
    text += "        </Track>\n"
            "      </Lap>\n"
            "    </Activity>\n"
            "  </Activities>\n"
            "</TrainingCenterDatabase>\n";
    return text;
}
