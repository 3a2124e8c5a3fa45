/*
 * Gets the totals of past workouts out of TCX text by plain string search, without an XML parser,
 * and gives them out as JSON. ReadWorkoutFolder passes each fitting file to ReadWorkoutEntry; the
 * entries then go through HistoryArray, which sorts them, for both JSON functions. WorkoutEntryOf
 * makes the same kind of entry from a workout in memory, with the same units and limits, so the
 * two can be compared. Times and distances stay scaled integers from reading to printing, so no
 * floating-point rounding comes in.
 */
#include "workout/TWorkoutHistory.h"

#include "workout/TUtcText.h"
#include "workout/TWorkoutFileName.h"
#include "workout/TWorkoutFiles.h"
#include "workout/TWorkoutTotals.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace {

// The text of the first `element` after `from`, for elements without attributes or children.
std::optional<std::string_view> ElementText(std::string_view tcx, std::string_view element,
                                            std::size_t from = 0) {
    // The closing bracket is part of the search, so "Id" does not match a longer tag that begins
    // the same way.
    const std::string open = "<" + std::string(element) + ">";
    const std::string close = "</" + std::string(element) + ">";
    const std::size_t begin = tcx.find(open, from);
    if (begin == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t textBegin = begin + open.size();
    const std::size_t end = tcx.find(close, textBegin);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return tcx.substr(textBegin, end - textBegin);
}

// A decimal "123" or "123.4567" scaled by 10^places, digits beyond them dropped.
std::optional<std::int64_t> Scaled(std::string_view text, int places) {
    const std::size_t point = text.find('.');
    // Without a point, find gives npos and substr takes the whole text.
    const std::string_view whole = text.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), value);
    // from_chars stops at the first character that is no digit, so "12a" is caught by the end
    // check. ".5" is refused as well, for its empty whole part.
    if (error != std::errc() || end != whole.data() + whole.size() || whole.empty() || value < 0) {
        return std::nullopt;
    }
    // Appends one digit a round, zeros once the fraction runs out: "123.4567" with 3 places goes
    // 1234, 12345, 123456, and "5.2" becomes 5200. Digits beyond `places` are not even checked.
    for (int i = 0; i < places; ++i) {
        int digit = 0;
        if (static_cast<std::size_t>(i) < fraction.size()) {
            if (fraction[i] < '0' || fraction[i] > '9') {
                return std::nullopt;
            }
            digit = fraction[i] - '0';
        }
        value = value * 10 + digit;
    }
    return value;
}

// The way back from Scaled, for values not negative and at least one place. The remainder loses
// its leading zeros and is padded again: 1834050 with 3 places splits into 1834 and "50", giving
// "1834.050".
std::string Fixed(std::int64_t scaled, int places) {
    std::int64_t unit = 1;
    for (int i = 0; i < places; ++i) {
        unit *= 10;
    }
    std::string fraction = std::to_string(scaled % unit);
    fraction.insert(0, static_cast<std::size_t>(places) - fraction.size(), '0');
    return std::to_string(scaled / unit) + "." + fraction;
}

// Escapes what JSON forbids inside a string: quotes, backslashes and control characters. Other
// bytes, UTF-8 sequences among them, pass unchanged.
std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

} // namespace

std::optional<TWorkoutEntry> ReadWorkoutEntry(std::string name, std::string_view tcx) {
    // The lap's tag carries attributes, hence the search for "<Lap " with a space instead of
    // ElementText. The totals are looked for from here on, so the first lap's count.
    const std::size_t lap = tcx.find("<Lap ");
    if (lap == std::string_view::npos) {
        return std::nullopt;
    }
    const auto id = ElementText(tcx, "Id");
    const auto seconds = ElementText(tcx, "TotalTimeSeconds", lap);
    const auto meters = ElementText(tcx, "DistanceMeters", lap);
    const auto calories = ElementText(tcx, "Calories", lap);
    if (!id || !seconds || !meters || !calories) {
        return std::nullopt;
    }
    // Brings the texts to the entry's units: "1834.5" seconds become 1834500 ms, "5210.3" metres
    // become 52103 decimetres. One value that cannot be read refuses the whole file.
    const auto start = ParseUtcText(*id);
    const auto trainingMs = Scaled(*seconds, 3);
    const auto decimeters = Scaled(*meters, 1);
    const auto kcal = Scaled(*calories, 0);
    if (!start || !trainingMs || !decimeters || !kcal) {
        return std::nullopt;
    }
    TWorkoutEntry entry;
    entry.Name = std::move(name);
    entry.Start = *start;
    entry.TrainingMs = *trainingMs;
    entry.DistanceDecimeters = *decimeters;
    // Limited before the cast, while the value still has 64 bits; WorkoutEntryOf has the same
    // upper limit.
    entry.Calories = static_cast<int>(std::min<std::int64_t>(*kcal, 65'535));
    // The lap's average comes before its track, whose points carry heart rates of their own.
    const std::size_t track = tcx.find("<Track>", lap);
    const std::size_t average = tcx.find("<AverageHeartRateBpm>", lap);
    // Without a track, `track` is npos, the largest value, so an average that was found still
    // counts.
    if (average != std::string_view::npos && average < track) {
        if (const auto value = ElementText(tcx, "Value", average)) {
            // An unreadable pulse becomes 0, as if there were none, and does not cost the entry.
            entry.AveragePuls = static_cast<int>(Scaled(*value, 0).value_or(0));
        }
    }
    return entry;
}

namespace {

// Every field of an entry but its name, without the braces.
std::string EntryFields(const TWorkoutEntry& entry) {
    // The scaled integers keep their fixed number of decimals: 1834500 is printed as 1834.500 and
    // 52103 as 5210.3.
    return "\"start\":\"" + UtcText(entry.Start) + "\",\"seconds\":" + Fixed(entry.TrainingMs, 3) +
           ",\"meters\":" + Fixed(entry.DistanceDecimeters, 1) +
           ",\"kcal\":" + std::to_string(entry.Calories) +
           ",\"pulse\":" + std::to_string(entry.AveragePuls);
}

// The history newest first, each entry on a line of its own after `lineBreak`.
std::string HistoryArray(std::vector<TWorkoutEntry> entries, std::string_view lineBreak) {
    // The name decides between equal starts, so the result does not hang on the folder's order. As
    // '_' sorts after '.', "x_2.tcx" comes before "x.tcx" here.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.Start != b.Start ? a.Start > b.Start : a.Name > b.Name;
    });
    std::string json = "[";
    for (const TWorkoutEntry& entry : entries) {
        // More than the opening bracket means that an entry is already there and needs a comma
        // after it.
        if (json.size() > 1) {
            json += ",";
        }
        json += lineBreak;
        json += "{\"name\":" + JsonString(entry.Name) + "," + EntryFields(entry) + "}";
    }
    // Written for an empty history too, which gives "[]" or, with a newline as `lineBreak`, the
    // brackets on two lines.
    json += lineBreak;
    json += "]";
    return json;
}

} // namespace

std::string WorkoutHistoryJson(std::vector<TWorkoutEntry> entries) {
    return HistoryArray(std::move(entries), "\n") + "\n";
}

TWorkoutEntry WorkoutEntryOf(const TWorkout& workout, std::string name) {
    const TWorkoutTotals totals = SummarizeWorkout(workout);
    TWorkoutEntry entry;
    entry.Name = std::move(name);
    entry.Start = totals.Start;
    // As the TCX file's lap has them: metres to a tenth, whole calories rounded.
    entry.TrainingMs = std::max<std::int64_t>(totals.TrainingMs, 0);
    // The raw distance is taken over as decimetres, one to one.
    entry.DistanceDecimeters = std::max<std::int64_t>(totals.Strecke.Raw, 0);
    // Adding half of 10'000 before the division rounds to the nearest: 3'124'999 gives 312 and
    // 3'125'000 gives 313. The clamp comes before the cast so that the value fits.
    entry.Calories = static_cast<int>(
        std::clamp<std::int64_t>((totals.Energie.Raw + 5'000) / 10'000, 0, 65'535));
    // 0 is kept for "no pulse"; a real one stays within 1 to 255.
    entry.AveragePuls = totals.AveragePuls > 0 ? std::clamp(totals.AveragePuls, 1, 255) : 0;
    return entry;
}

std::string WorkoutListJson(const std::optional<TWorkoutEntry>& current,
                            std::vector<TWorkoutEntry> entries) {
    const std::string inProgress = current ? "{" + EntryFields(*current) + "}" : "null";
    return "{\"current\":" + inProgress + ",\"workouts\":" + HistoryArray(std::move(entries), "") +
           "}";
}

std::vector<TWorkoutEntry> ReadWorkoutFolder(const std::filesystem::path& folder) {
    std::vector<TWorkoutEntry> entries;
    std::error_code error;
    // With an error code the iterator does not throw on a folder it cannot open or go on reading;
    // the loop ends and what was gathered so far is returned.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!IsWorkoutFileName(name, TcxExtension)) {
            continue;
        }
        std::string tcx;
        // A returned value is the reason for a failure, so true here means that the file was not
        // read.
        if (WorkoutFiles::ReadWholeFile(entry->path(), tcx)) {
            continue;
        }
        if (auto read = ReadWorkoutEntry(name, tcx)) {
            entries.push_back(std::move(*read));
        }
    }
    return entries;
}
