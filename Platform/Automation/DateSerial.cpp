#include "Automation/DateSerial.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <ctime>

namespace Automation {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

std::function<double()> g_clock;

} // namespace

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return days[m - 1];
}

double ToLinearDays(double d) {
    if (d >= 0)
        return d;
    double whole = std::trunc(d);
    return whole - (d - whole);
}

double FromLinearDays(double linear) {
    if (linear >= 0)
        return linear;
    double whole = std::floor(linear);
    double fraction = linear - whole;
    return fraction == 0 ? whole : whole - fraction;
}

int WeekdayOf(double dayNumber) {
    int64_t day = static_cast<int64_t>(std::floor(ToLinearDays(dayNumber)));
    return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

double Now() {
    if (g_clock)
        return g_clock();
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    SDateParts p{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                 std::min(local.tm_sec, 59)};
    double day = 0;
    DateFromParts(p, day);
    return day;
}

double SecondsSinceMidnight() {
    if (g_clock) {
        double now = g_clock();
        return (now - std::floor(now)) * 86400.0;
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
}

void SetClock(std::function<double()> clock) { g_clock = std::move(clock); }

bool IsValidDayNumber(double dayNumber) {
    return std::isfinite(dayNumber) && dayNumber >= -657434.0 && dayNumber < 2958466.0;
}

bool DateFromParts(const SDateParts& p, double& dayNumber) {
    if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 ||
        p.second < 0 || p.second > 59)
        return false;
    double days = static_cast<double>(DaysFromCivil(p.year, p.month, p.day) - kEpochOffset);
    double time = (p.hour * 3600 + p.minute * 60 + p.second) / 86400.0;
    // Before the epoch the fraction counts away from zero.
    dayNumber = days >= 0 ? days + time : days - time;
    return true;
}

SDateParts PartsFromDate(double dayNumber) {
    double whole = std::trunc(dayNumber);
    double fraction = std::fabs(dayNumber - whole);
    int64_t seconds = static_cast<int64_t>(std::llround(fraction * 86400.0));
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += dayNumber >= 0 ? 1 : -1;
    }
    SDateParts p;
    CivilFromDays(static_cast<int64_t>(whole) + kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    return p;
}

} // namespace Automation
