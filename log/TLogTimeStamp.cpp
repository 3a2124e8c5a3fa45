#include "log/TLogTimeStamp.h"

#include <ctime>
#include <vector>

namespace {

constexpr std::int64_t MsPerDay = 86'400'000;

std::int64_t DayNumber(const TDateTimeFields& fields) {
    TDateTimeFields midnight = fields;
    midnight.Hour = midnight.Minute = midnight.Second = midnight.Millisecond = 0;
    return EncodeDateTime(midnight).LocalMs / MsPerDay;
}

tm BrokenDown(const TDateTimeFields& fields) {
    tm result{};
    result.tm_year = fields.Year - 1900;
    result.tm_mon = fields.Month - 1;
    result.tm_mday = fields.Day;
    result.tm_hour = fields.Hour;
    result.tm_min = fields.Minute;
    result.tm_sec = fields.Second;
    // Formats may name the weekday or the day of the year, so fill those in too.
    const std::int64_t day = DayNumber(fields);
    result.tm_wday = static_cast<int>(((day + 4) % 7 + 7) % 7); // 1970-01-01 was a Thursday
    const std::int64_t firstOfYear = DayNumber(TDateTimeFields{fields.Year, 1, 1});
    result.tm_yday = static_cast<int>(day - firstOfYear);
    result.tm_isdst = -1;
    return result;
}

std::string Expand(const std::string& format, const tm& moment) {
    if (format.empty()) {
        return {};
    }
    // strftime reports both "too small" and "empty result" as 0; a trailing blank in the format
    // keeps the result from ever being empty, so 0 means only that the buffer must grow.
    const std::string padded = format + " ";
    std::vector<char> buffer(64);
    while (buffer.size() <= 64 * 1024) {
        const std::size_t length = strftime(buffer.data(), buffer.size(), padded.c_str(), &moment);
        if (length > 0) {
            return std::string(buffer.data(), length - 1);
        }
        buffer.resize(buffer.size() * 4);
    }
    return {};
}

} // namespace

std::string FormatLogTimeStamp(TDateTime stamp, const TRegionalSettings& settings) {
    const TDateTimeFields fields = DecodeDateTime(stamp);
    const tm moment = BrokenDown(fields);
    std::string text = Expand(settings.ShortDateFormat, moment);
    if (fields.Hour != 0 || fields.Minute != 0 || fields.Second != 0) {
        text += ' ';
        text += Expand(settings.LongTimeFormat, moment);
    }
    return text;
}
