// Built-in date functions over OLE day numbers, one table row each.

#include "Builtins.h"

#include <Automation/Conversion.h>
#include <Automation/DateSerial.h>
#include <Automation/Dispatch.h>
#include <Automation/Errors.h>

#include <cmath>

namespace VBScript {

using namespace Automation;

namespace {

CVariant DateResult(double day) {
    if (!IsValidDayNumber(day))
        BadArgument();
    return CVariant::Date(day);
}

CVariant NowFn(CRuntime&, TArgs) { return CVariant::Date(Now()); }
CVariant DateFn(CRuntime&, TArgs) { return CVariant::Date(std::floor(Now())); }
CVariant TimeFn(CRuntime&, TArgs) {
    double now = Now();
    return CVariant::Date(now - std::floor(now));
}

enum EPart { pYear, pMonth, pDay, pHour, pMinute, pSecond };

template <EPart Part>
CVariant PartFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        return CVariant::Null();
    SDateParts p = PartsFromDate(ToDate(a[0]));
    int values[] = {p.year, p.month, p.day, p.hour, p.minute, p.second};
    return CVariant(static_cast<int16_t>(values[Part]));
}

// The first day of the week argument: 0 is the system's (Sunday), 1..7.
int FirstDay(TArgs a, size_t i) {
    int f = Given(a, i) ? ToLong(a[i]) : 1;
    if (f < 0 || f > 7)
        BadArgument();
    return f == 0 ? 1 : f;
}

int WeekdayFrom(double day, int firstDay) { return (WeekdayOf(day) - firstDay + 7) % 7 + 1; }

CVariant WeekdayFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        return CVariant::Null();
    return CVariant(static_cast<int16_t>(WeekdayFrom(ToDate(a[0]), FirstDay(a, 1))));
}

std::u16string Abbreviated(const std::u16string& name, bool abbreviate) { return abbreviate ? name.substr(0, 3) : name; }

CVariant WeekdayNameFn(CRuntime&, TArgs a) {
    int n = ToLong(a[0]);
    bool abbreviate = Given(a, 1) && ToBoolean(a[1]);
    int first = FirstDay(a, 2);
    if (n < 1 || n > 7)
        BadArgument();
    return CVariant(Abbreviated(GetLocale().dayNames[static_cast<size_t>((n - 1 + first - 1) % 7)], abbreviate));
}

CVariant MonthNameFn(CRuntime&, TArgs a) {
    int n = ToLong(a[0]);
    if (n < 1 || n > 12)
        BadArgument();
    return CVariant(Abbreviated(GetLocale().monthNames[static_cast<size_t>(n - 1)], Given(a, 1) && ToBoolean(a[1])));
}

// A year, month and day that may run over (month 13, day 0), as DateSerial allows.
double SerialDay(int64_t year, int64_t month, int64_t day) {
    if (year >= 0 && year < 30)
        year += 2000;
    else if (year >= 30 && year < 100)
        year += 1900;
    year += (month - 1 >= 0 ? (month - 1) / 12 : -((12 - month) / 12));
    month = ((month - 1) % 12 + 12) % 12 + 1;
    double first;
    if (year < 100 || year > 9999 || !DateFromParts({static_cast<int>(year), static_cast<int>(month), 1}, first))
        BadArgument();
    return first + static_cast<double>(day - 1);
}

CVariant DateSerialFn(CRuntime&, TArgs a) {
    for (size_t i = 0; i < 3; ++i)
        if (a[i].IsNull())
            ThrowScriptError(errInvalidUseOfNull);
    return DateResult(FromLinearDays(SerialDay(ToLong(a[0]), ToLong(a[1]), ToLong(a[2]))));
}

CVariant TimeSerialFn(CRuntime&, TArgs a) {
    for (size_t i = 0; i < 3; ++i)
        if (a[i].IsNull())
            ThrowScriptError(errInvalidUseOfNull);
    double seconds = ToLong(a[0]) * 3600.0 + ToLong(a[1]) * 60.0 + ToLong(a[2]);
    return DateResult(FromLinearDays(seconds / 86400.0));
}

double TextDate(const CVariant& v) {
    if (v.IsNull())
        ThrowScriptError(errInvalidUseOfNull);
    if (v.IsString()) {
        auto d = ParseDate(v.String(), GetLocale().dateOrder);
        if (!d)
            ThrowScriptError(errTypeMismatch);
        return *d;
    }
    return ToDate(v);
}

CVariant DateValueFn(CRuntime&, TArgs a) {
    double d = TextDate(a[0]);
    return CVariant::Date(std::trunc(d));
}

CVariant TimeValueFn(CRuntime&, TArgs a) {
    double d = TextDate(a[0]);
    return CVariant::Date(std::fabs(d - std::trunc(d)));
}

enum class EInterval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

EInterval IntervalOf(const CVariant& v) {
    std::u16string s = ToString(v);
    struct SName {
        const char16_t* name;
        EInterval interval;
    } names[] = {{u"yyyy", EInterval::Year}, {u"q", EInterval::Quarter},   {u"m", EInterval::Month},
                 {u"y", EInterval::DayOfYear}, {u"d", EInterval::Day},   {u"w", EInterval::Weekday},
                 {u"ww", EInterval::Week},    {u"h", EInterval::Hour},     {u"n", EInterval::Minute},
                 {u"s", EInterval::Second}};
    for (const auto& n : names)
        if (NamesEqual(s, n.name))
            return n.interval;
    BadArgument();
}

// Adds whole months, keeping the day within the new month (Jan 31 + 1 = Feb 28).
double AddMonths(double day, int64_t months) {
    SDateParts p = PartsFromDate(day);
    int64_t total = int64_t(p.year) * 12 + (p.month - 1) + months;
    int64_t year = total / 12, month = total % 12 + 1;
    if (year < 100 || year > 9999)
        BadArgument();
    p.year = static_cast<int>(year);
    p.month = static_cast<int>(month);
    p.day = std::min(p.day, DaysInMonth(p.year, p.month));
    double result;
    DateFromParts(p, result);
    return result;
}

CVariant DateAddFn(CRuntime&, TArgs a) {
    EInterval interval = IntervalOf(a[0]);
    if (a[1].IsNull() || a[2].IsNull())
        ThrowScriptError(errInvalidUseOfNull);
    // A fractional count is rounded to the nearest whole one, halves to even.
    double number = std::nearbyint(ToDouble(a[1]));
    if (std::fabs(number) > 1e10)
        BadArgument();
    double day = ToDate(a[2]);
    double linear = ToLinearDays(day);
    switch (interval) {
    case EInterval::Year: return DateResult(AddMonths(day, static_cast<int64_t>(number) * 12));
    case EInterval::Quarter: return DateResult(AddMonths(day, static_cast<int64_t>(number) * 3));
    case EInterval::Month: return DateResult(AddMonths(day, static_cast<int64_t>(number)));
    case EInterval::Week: return DateResult(FromLinearDays(linear + number * 7));
    case EInterval::Hour: return DateResult(FromLinearDays(linear + number / 24));
    case EInterval::Minute: return DateResult(FromLinearDays(linear + number / 1440));
    case EInterval::Second: return DateResult(FromLinearDays(linear + number / 86400));
    default: return DateResult(FromLinearDays(linear + number));
    }
}

int64_t WholeDays(double day) { return static_cast<int64_t>(std::floor(ToLinearDays(day))); }
int64_t Seconds(double day) { return static_cast<int64_t>(std::llround(ToLinearDays(day) * 86400.0)); }

CVariant DateDiffFn(CRuntime&, TArgs a) {
    EInterval interval = IntervalOf(a[0]);
    if (a[1].IsNull() || a[2].IsNull())
        return CVariant::Null();
    double d1 = ToDate(a[1]), d2 = ToDate(a[2]);
    int first = FirstDay(a, 3);
    SDateParts p1 = PartsFromDate(d1), p2 = PartsFromDate(d2);
    int64_t r = 0;
    switch (interval) {
    case EInterval::Year: r = p2.year - p1.year; break;
    case EInterval::Quarter: r = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3); break;
    case EInterval::Month: r = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month); break;
    case EInterval::DayOfYear:
    case EInterval::Day: r = WholeDays(d2) - WholeDays(d1); break;
    case EInterval::Weekday: r = (WholeDays(d2) - WholeDays(d1)) / 7; break;
    case EInterval::Week: {
        // Calendar weeks: the first days of the week crossed.
        auto weekStart = [&](double d) { return WholeDays(d) - (WeekdayFrom(d, first) - 1); };
        r = (weekStart(d2) - weekStart(d1)) / 7;
        break;
    }
    case EInterval::Hour: r = Seconds(d2) / 3600 - Seconds(d1) / 3600; break;
    case EInterval::Minute: r = Seconds(d2) / 60 - Seconds(d1) / 60; break;
    case EInterval::Second: r = Seconds(d2) - Seconds(d1); break;
    }
    if (r < INT32_MIN || r > INT32_MAX)
        ThrowScriptError(errOverflow);
    return CVariant(static_cast<int32_t>(r));
}

// The week of the year: week 1 holds January 1st (vbFirstJan1), or is the
// first with four days of the year (vbFirstFourDays) or the first whole
// one (vbFirstFullWeek); days before it are in the last week of the year before.
int WeekOfYear(double d, int firstDay, int firstWeek) {
    SDateParts p = PartsFromDate(d);
    double jan1;
    DateFromParts({p.year, 1, 1}, jan1);
    int dayOfYear = static_cast<int>(WholeDays(d) - WholeDays(jan1)) + 1;
    int offset = WeekdayFrom(jan1, firstDay) - 1;  // days of the week before January 1st
    bool jan1Week = firstWeek == 1 || (firstWeek == 2 && offset <= 3) || (firstWeek == 3 && offset == 0);
    int week = (dayOfYear - 1 + offset) / 7 + (jan1Week ? 1 : 0);
    if (week == 0 && p.year > 100) {
        double dec31;
        DateFromParts({p.year - 1, 12, 31}, dec31);
        return WeekOfYear(dec31, firstDay, firstWeek);
    }
    return week;
}

CVariant DatePartFn(CRuntime&, TArgs a) {
    EInterval interval = IntervalOf(a[0]);
    if (a[1].IsNull())
        return CVariant::Null();
    double d = ToDate(a[1]);
    int first = FirstDay(a, 2);
    SDateParts p = PartsFromDate(d);
    double jan1;
    DateFromParts({p.year, 1, 1}, jan1);
    int dayOfYear = static_cast<int>(WholeDays(d) - WholeDays(jan1)) + 1;
    int r = 0;
    switch (interval) {
    case EInterval::Year: r = p.year; break;
    case EInterval::Quarter: r = (p.month - 1) / 3 + 1; break;
    case EInterval::Month: r = p.month; break;
    case EInterval::DayOfYear: r = dayOfYear; break;
    case EInterval::Day: r = p.day; break;
    case EInterval::Weekday: r = WeekdayFrom(d, first); break;
    case EInterval::Week: {
        int firstWeek = Given(a, 3) ? ToLong(a[3]) : 1;
        if (firstWeek < 0 || firstWeek > 3)
            BadArgument();
        r = WeekOfYear(d, first, firstWeek == 0 ? 1 : firstWeek);
        break;
    }
    case EInterval::Hour: r = p.hour; break;
    case EInterval::Minute: r = p.minute; break;
    case EInterval::Second: r = p.second; break;
    }
    return CVariant(static_cast<int32_t>(r));
}

constexpr SBuiltin kDates[] = {
    {u"Now", 0, 0, NowFn},
    {u"Date", 0, 0, DateFn},
    {u"Time", 0, 0, TimeFn},
    {u"Year", 1, 1, PartFn<pYear>},
    {u"Month", 1, 1, PartFn<pMonth>},
    {u"Day", 1, 1, PartFn<pDay>},
    {u"Hour", 1, 1, PartFn<pHour>},
    {u"Minute", 1, 1, PartFn<pMinute>},
    {u"Second", 1, 1, PartFn<pSecond>},
    {u"Weekday", 1, 2, WeekdayFn},
    {u"WeekdayName", 1, 3, WeekdayNameFn},
    {u"MonthName", 1, 2, MonthNameFn},
    {u"DateSerial", 3, 3, DateSerialFn},
    {u"TimeSerial", 3, 3, TimeSerialFn},
    {u"DateValue", 1, 1, DateValueFn},
    {u"TimeValue", 1, 1, TimeValueFn},
    {u"DateAdd", 3, 3, DateAddFn},
    {u"DateDiff", 3, 5, DateDiffFn},
    {u"DatePart", 2, 4, DatePartFn},
};

} // namespace

std::span<const SBuiltin> DateBuiltins() { return kDates; }

} // namespace VBScript
