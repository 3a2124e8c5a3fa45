#pragma once

#include <cstdint>
#include <functional>

// A local wall-clock date and time to the millisecond, counted from 1970-01-01 00:00:00.000 local
// time. Keeping local milliseconds as an integer makes differences exact and lets tests build any
// moment without touching the machine's time zone.
struct TDateTime {
    std::int64_t LocalMs = 0;

    friend bool operator==(TDateTime, TDateTime) = default;
};

struct TDateTimeFields {
    int Year = 1970;
    int Month = 1; // 1..12
    int Day = 1;   // 1..31
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

// Thread safe: both are pure functions.
TDateTimeFields DecodeDateTime(TDateTime value);
TDateTime EncodeDateTime(const TDateTimeFields& fields);

// The local wall clock now. Thread safe.
TDateTime NowLocal();

// The clock that code reading "now" is given, so that tests can fix it.
using TClock = std::function<TDateTime()>;
