// Points in time and their local calendar form.

#include "Time.h"

#include "ERRORS.h"
#include "String.h"
#include "SystemSeam.h"

#include <cstring>

namespace NObj {

namespace {

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// The local calendar time of a value; false when the C library cannot say.
bool LocalParts(int64_t value, struct tm& parts)
{
    const time_t seconds = static_cast<time_t>(FloorDiv(value - CTime::kUnixEpoch, CTime::kPerSecond));
    return localtime_r(&seconds, &parts) != nullptr;
}

// A C calendar record; the rule of the date decides summer time.
struct tm CalendarParts(int year, int month, int day, int hour, int minute, int second)
{
    struct tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return parts;
}

} // namespace

void CTime::set(int64_t value)
{
    if (!NOBJ_ASSERT(value >= 0))
        value = 0;
    m_value = value;
}

CTime::CTime(const SYSTEMTIME& st)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, 0)
{
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int milliseconds, int)
{
    const bool valid = year >= 1601 && year <= 30827 && month >= 1 && month <= 12 && day >= 1 &&
                       day <= DaysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
                       second >= 0 && second < 60 && milliseconds >= 0 && milliseconds < 1000;
    if (!NOBJ_ASSERT(valid))
        return;
    struct tm parts = CalendarParts(year, month, day, hour, minute, second);
    parts.tm_wday = -1; // mktime sets it on success
    const time_t seconds = mktime(&parts);
    if (!NOBJ_ASSERT(parts.tm_wday != -1))
        return;
    set(static_cast<int64_t>(seconds) * kPerSecond + kUnixEpoch + milliseconds * 10000LL);
}

CTime::CTime(const FILETIME& utc)
{
    set(static_cast<int64_t>((static_cast<uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime));
}

CTime CTime::FromValue(int64_t value)
{
    CTime t;
    t.set(value);
    return t;
}

CTime CTime::FromUnixTime(int64_t seconds, long nanoseconds)
{
    return FromValue(seconds * kPerSecond + kUnixEpoch + nanoseconds / 100);
}

CTime CTime::GetTickCount()
{
    return FromValue(SystemSeam::CurrentTime());
}

namespace {

void FillSystemTime(int64_t value, const struct tm& parts, SYSTEMTIME& st)
{
    st.wYear = static_cast<uint16_t>(parts.tm_year + 1900);
    st.wMonth = static_cast<uint16_t>(parts.tm_mon + 1);
    st.wDayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    st.wDay = static_cast<uint16_t>(parts.tm_mday);
    st.wHour = static_cast<uint16_t>(parts.tm_hour);
    st.wMinute = static_cast<uint16_t>(parts.tm_min);
    st.wSecond = static_cast<uint16_t>(parts.tm_sec);
    const int64_t sinceEpoch = value - CTime::kUnixEpoch;
    st.wMilliseconds = static_cast<uint16_t>((sinceEpoch - FloorDiv(sinceEpoch, CTime::kPerSecond) * CTime::kPerSecond) / 10000);
}

} // namespace

void CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm parts {};
    if (!NOBJ_ASSERT(LocalParts(m_value, parts))) {
        st = SYSTEMTIME{};
        return;
    }
    FillSystemTime(m_value, parts, st);
}

void CTime::GetAsUtcSystemTime(SYSTEMTIME& st) const
{
    struct tm parts {};
    const time_t seconds = static_cast<time_t>(FloorDiv(m_value - kUnixEpoch, kPerSecond));
    if (!NOBJ_ASSERT(gmtime_r(&seconds, &parts) != nullptr)) {
        st = SYSTEMTIME{};
        return;
    }
    FillSystemTime(m_value, parts, st);
}

FILETIME CTime::GetFileTime() const
{
    const uint64_t v = static_cast<uint64_t>(m_value);
    return FILETIME{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
}

FILETIME CTime::GetLocalFileTime() const
{
    struct tm parts {};
    NOBJ_ASSERT(LocalParts(m_value, parts));
    return FromValue(m_value + parts.tm_gmtoff * kPerSecond).GetFileTime();
}

struct timespec CTime::ToUnixTime() const
{
    const int64_t since = m_value - kUnixEpoch;
    const int64_t seconds = FloorDiv(since, kPerSecond);
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((since - seconds * kPerSecond) * 100);
    return ts;
}

CUnicodeString CTime::Format(const char16_t* format) const
{
    SYSTEMTIME st;
    GetAsSystemTime(st);
    struct tm parts = CalendarParts(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    parts.tm_wday = st.wDayOfWeek;
    const CString narrowFormat(format, 0);
    char buffer[512];
    const size_t n = narrowFormat.IsEmpty() ? 0 : strftime(buffer, sizeof buffer, narrowFormat.Ptr(), &parts);
    CUnicodeString text(CString(buffer, static_cast<int>(n)).CreateUnicodeString(0));
    if (!NOBJ_ASSERT(n > 0 && text.Length() > 0 && text.Length() <= 127))
        return CUnicodeString();
    return text;
}

} // namespace NObj
