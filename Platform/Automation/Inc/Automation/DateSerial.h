#pragma once
// OLE day numbers: 0 is 1899-12-30, the fraction is the time of day.

#include <functional>

namespace Automation {

struct SDateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

// False when the parts are out of range (years 100..9999).
bool DateFromParts(const SDateParts& parts, double& dayNumber);
// The day number's parts, rounded to the second.
SDateParts PartsFromDate(double dayNumber);
bool IsValidDayNumber(double dayNumber);

// Day numbers before the epoch keep their time as a positive fraction of a
// negative day; the linear form runs evenly through the epoch instead.
double ToLinearDays(double dayNumber);
double FromLinearDays(double linear);

// The day's weekday, 1 = Sunday ... 7 = Saturday.
int WeekdayOf(double dayNumber);
int DaysInMonth(int year, int month);

// The clock scripts read: the local date and time as a day number. Tests
// replace it; an empty function restores the system clock.
double Now();
// Seconds since midnight, with their fraction.
double SecondsSinceMidnight();
void SetClock(std::function<double()> clock);

} // namespace Automation
