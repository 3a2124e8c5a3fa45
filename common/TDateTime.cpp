#include "common/TDateTime.h"

#include <ctime>

namespace {

constexpr std::int64_t MsPerDay = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * static_cast<unsigned>(month + (month > 2 ? -3 : 9)) + 2) / 5 +
                               static_cast<unsigned>(day) - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(std::int64_t days, TDateTimeFields& fields) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    fields.Day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    fields.Month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    fields.Year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 +
                                   (fields.Month <= 2 ? 1 : 0));
}

} // namespace

TDateTimeFields DecodeDateTime(TDateTime value) {
    std::int64_t days = value.LocalMs / MsPerDay;
    std::int64_t msOfDay = value.LocalMs % MsPerDay;
    if (msOfDay < 0) {
        msOfDay += MsPerDay;
        --days;
    }
    TDateTimeFields fields;
    CivilFromDays(days, fields);
    fields.Hour = static_cast<int>(msOfDay / 3'600'000);
    fields.Minute = static_cast<int>(msOfDay / 60'000 % 60);
    fields.Second = static_cast<int>(msOfDay / 1000 % 60);
    fields.Millisecond = static_cast<int>(msOfDay % 1000);
    return fields;
}

TDateTime EncodeDateTime(const TDateTimeFields& fields) {
    const std::int64_t days = DaysFromCivil(fields.Year, fields.Month, fields.Day);
    const std::int64_t msOfDay =
        ((static_cast<std::int64_t>(fields.Hour) * 60 + fields.Minute) * 60 + fields.Second) *
            1000 +
        fields.Millisecond;
    return TDateTime{days * MsPerDay + msOfDay};
}

namespace {

// The offset from UTC changes only from one second to the next, so each thread asks the time
// zone once a second: localtime_r takes a lock shared by all threads, and the server's workers
// read the clock for every request.
long UtcOffsetSeconds(time_t second) {
    thread_local time_t cachedSecond = -1;
    thread_local long cachedOffset = 0;
    if (second != cachedSecond) {
        tm local{};
        localtime_r(&second, &local);
        cachedOffset = local.tm_gmtoff;
        cachedSecond = second;
    }
    return cachedOffset;
}

} // namespace

TDateTime NowLocal() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t localSeconds =
        static_cast<std::int64_t>(now.tv_sec) + UtcOffsetSeconds(now.tv_sec);
    return TDateTime{localSeconds * 1000 + now.tv_nsec / 1'000'000};
}
