#include "workout/TWorkoutFileName.h"

#include <cstdio>

std::string WorkoutFileStem(const std::tm& local) {
    char stem[64];
    std::snprintf(stem, sizeof stem, "%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return stem;
}

std::string WorkoutFileStem(TUtcMoment start) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(start));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return WorkoutFileStem(local);
}

std::string NumberedStem(const std::string& stem, int number) {
    return number <= 1 ? stem : stem + "_" + std::to_string(number);
}

bool IsWorkoutFileName(std::string_view name, std::string_view extension) {
    static constexpr std::string_view Pattern = "dddd-dd-dd_dd-dd-dd";
    if (name.size() < Pattern.size() + extension.size() || !name.ends_with(extension)) {
        return false;
    }
    name.remove_suffix(extension.size());
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (Pattern[i] == 'd' ? !digit : name[i] != Pattern[i]) {
            return false;
        }
    }
    std::string_view number = name.substr(Pattern.size());
    if (number.empty()) {
        return true;
    }
    if (number.size() < 2 || number.size() > 6 || number[0] != '_' || number[1] == '0') {
        return false;
    }
    for (const char c : number.substr(1)) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}
