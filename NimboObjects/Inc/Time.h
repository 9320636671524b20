#pragma once
// CTime: a point in time, kept in UTC as 100-nanosecond intervals since
// 1 January 1601 (the scale of stored file times), built from and shown as
// local calendar time in the process's time zone (TZ).

#include "UnicodeString.h"

#include <compare>
#include <cstdint>
#include <ctime>

namespace NObj {

// The date record of stored data: eight 16-bit fields; all zero is no date.
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth; // 1 to 12
    uint16_t wDayOfWeek; // 0 Sunday
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// A time split in two 32-bit halves, low first.
struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

class CTime {
public:
    // 100-ns intervals from 1601-01-01 to 1970-01-01.
    static constexpr int64_t kUnixEpoch = 116444736000000000LL;
    static constexpr int64_t kPerSecond = 10000000LL;

    CTime() = default;
    // Local calendar time; fields out of range are an internal error.
    explicit CTime(const SYSTEMTIME& local);
    // Local calendar time; callers pass 0 for the last two (milliseconds, unused).
    CTime(int year, int month, int day, int hour, int minute, int second, int milliseconds, int);
    // A UTC time as it is.
    explicit CTime(const FILETIME& utc);
    static CTime FromValue(int64_t value);
    static CTime FromUnixTime(int64_t seconds, long nanoseconds);

    // Now (through the clock of SystemSeam.h).
    static CTime GetTickCount();

    void GetAsSystemTime(SYSTEMTIME& local) const;
    void GetAsUtcSystemTime(SYSTEMTIME& utc) const;
    FILETIME GetFileTime() const;
    FILETIME GetLocalFileTime() const;
    int64_t Value() const { return m_value; }
    bool IsSet() const { return m_value != 0; }
    // Seconds and nanoseconds since 1970.
    struct timespec ToUnixTime() const;

    // strftime conventions, in the local time; a result that is empty or
    // longer than 127 characters is an internal error.
    CUnicodeString Format(const char16_t* format) const;

    friend bool operator==(const CTime&, const CTime&) = default;
    friend auto operator<=>(const CTime&, const CTime&) = default;

private:
    void set(int64_t value);
    int64_t m_value = 0;
};

} // namespace NObj
