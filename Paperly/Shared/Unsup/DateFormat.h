#pragma once
// The date format of a date field (order, year digits, separator) and its
// date pattern in the picture language of the locale date formats, such as
// dd.MM.yyyy; dates written and read by a pattern.

#include "Messages.h"
#include "Time.h"
#include "UnicodeString.h"

// "Invalid year format.": a year size other than 2 or 4, as a form file may
// carry it.
extern NObj::CError ERR_QW_INCORRECT_YEAR_LENGTH;

enum TDateOrder {
    doDayMonthYear = 0,
    doMonthDayYear = 1,
    doYearMonthDay = 2,
    doYearMonth = 3,
};

class CDateFormatInfo {
public:
    // Day-month-year, 4 year digits, the locale's date separator.
    CDateFormatInfo();
    CDateFormatInfo(int order, int yearSize, const NObj::CUnicodeString& separator);
    void SetDefault();

    int order;
    int yearSize; // 2 or 4
    NObj::CUnicodeString separator;
};

// The characters offered as date separators.
NObj::CUnicodeString GetDateSeparatorChars();

// The pattern of a format; an empty separator and the en dash are written as
// "-". A year size other than 2 or 4 raises ERR_QW_INCORRECT_YEAR_LENGTH;
// an unknown order is an internal error.
NObj::CUnicodeString DateFormatToPattern(const CDateFormatInfo& info);
// True, with info filled, when the pattern begins with one of the forms that
// DateFormatToPattern writes (a separator may stand in single quotes); false,
// with info as it was, otherwise.
bool PatternToDateFormat(const NObj::CUnicodeString& pattern, CDateFormatInfo& info);

// The date written by the pattern; the empty text for a date that is not a
// day of the calendar.
NObj::CUnicodeString FormatDate(const NObj::SYSTEMTIME& date, const NObj::CUnicodeString& pattern);
// Reads a date; a year-month text means the first of the month, and an en
// dash in the text reads as "-". False, with date untouched, when the text
// does not fit the pattern.
bool ParseDate(const NObj::CUnicodeString& text, const NObj::CUnicodeString& pattern, NObj::SYSTEMTIME& date);

// Whether the first date lies before the second by year, then month, then
// day; the rest of the records is not looked at.
bool IsEarlierDate(const NObj::SYSTEMTIME& first, const NObj::SYSTEMTIME& second);
// Whether the two dates name one day; the time of day is not looked at.
bool SameDay(const NObj::SYSTEMTIME& first, const NObj::SYSTEMTIME& second);
