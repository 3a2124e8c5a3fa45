/*
 * Turns samples into lines of semicolon-separated integers and back. ReadJournal cuts the text at
 * its newlines and ReadLine accepts or refuses each line as a whole, so a damaged one does not
 * affect its neighbours. The order of the values in JournalLine and ReadLine must stay the same.
 */
#include "workout/TWorkoutJournalText.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// Must match the values JournalLine writes; with another number, journals already on disk would
// have their lines refused.
constexpr std::size_t Fields = 6;

// Sets `sample` after the checks have passed, so a refused line leaves it untouched.
bool ReadLine(std::string_view line, TWorkoutSample& sample) {
    std::array<std::int64_t, Fields> values{};
    std::size_t field = 0;
    const char* at = line.data();
    const char* const end = line.data() + line.size();
    while (field < Fields) {
        // An empty field, a leading space or a number too large for 64 bits ends in an error here.
        const auto [next, error] = std::from_chars(at, end, values[field]);
        if (error != std::errc() || next == at) {
            return false;
        }
        ++field;
        at = next;
        // The sixth value takes no semicolon, so one after it, or a seventh value, fails the `at
        // != end` check below.
        if (field < Fields) {
            if (at == end || *at != ';') {
                return false;
            }
            ++at;
        }
    }
    // Nothing negative, and a moment a calendar can name, whatever a damaged file holds.
    constexpr std::int64_t LastMs = 253'402'300'799'999; // 9999-12-31T23:59:59.999Z
    if (at != end || values[0] > LastMs ||
        std::any_of(values.begin(), values.end(), [](std::int64_t value) { return value < 0; })) {
        return false;
    }
    sample.Time = TUtcMoment{std::chrono::milliseconds{values[0]}};
    sample.TrainingMs = values[1];
    sample.Strecke.Raw = values[2];
    sample.Tempo.Raw = values[3];
    sample.Energie.Raw = values[4];
    sample.Puls.Raw = values[5];
    return true;
}

} // namespace

std::string JournalLine(const TWorkoutSample& sample) {
    std::string line;
    for (const std::int64_t value :
         {static_cast<std::int64_t>(sample.Time.time_since_epoch().count()), sample.TrainingMs,
          sample.Strecke.Raw, sample.Tempo.Raw, sample.Energie.Raw, sample.Puls.Raw}) {
        if (!line.empty()) {
            line += ';';
        }
        line += std::to_string(value);
    }
    // Marks the line as whole; ReadJournal passes over a last line without it.
    line += '\n';
    return line;
}

TWorkout ReadJournal(std::string_view text) {
    TWorkout workout;
    std::size_t begin = 0;
    // Text after the last newline is not looked at: "1;2;3;4;5;6\n7;8" gives one sample.
    for (std::size_t end = text.find('\n'); end != std::string_view::npos;
         begin = end + 1, end = text.find('\n', begin)) {
        TWorkoutSample sample;
        if (ReadLine(text.substr(begin, end - begin), sample)) {
            workout.Samples.push_back(sample);
        }
    }
    return workout;
}
