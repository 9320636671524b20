#pragma once
// Dates written in the picture language of the Windows locale date formats,
// with the names of the user's locale. This is the program's one date
// formatter: what the system's date formatting did for the user default
// locale is done here, without the process locale.
//
// Pictures: d, dd (day), ddd, dddd (day names), M, MM (month), MMM, MMMM
// (month names), y, yy, yyyy (year), gg (era, written as nothing), text in
// single quotes as it stands ('' is one quote), any other character as it
// stands. The longest token is taken first.

#include "Time.h"
#include "UnicodeString.h"

// Token codes of the picture language.
enum TDateToken {
    dtDay = 0,            // d
    dtDay2 = 1,           // dd
    dtShortDayName = 2,   // ddd
    dtDayName = 3,        // dddd
    dtMonth = 4,          // M
    dtMonth2 = 5,         // MM
    dtShortMonthName = 6, // MMM
    dtMonthName = 7,      // MMMM
    dtYear = 8,           // y
    dtYear2 = 9,          // yy
    dtYear4 = 10,         // yyyy
    dtEra = 11,           // gg
    dtLiteral = -1,       // text that stands for itself
};

// The token text of a code; the empty text for any other code.
NObj::CUnicodeString GetDateFormatToken(int code);

// Walks a picture item by item: tokens and literal text.
class CDatePicture {
public:
    explicit CDatePicture(const NObj::CUnicodeString& picture);

    bool AtEnd() const { return m_pos >= m_picture.Length(); }
    // The next item: a token code, or dtLiteral with its text. False at the end.
    bool Next(int& code, NObj::CUnicodeString& literal);
    // Whether the picture shows the day of the month (d or dd), which makes
    // a long month name take its genitive form.
    static bool HasDayNumber(const NObj::CUnicodeString& picture);

private:
    NObj::CUnicodeString m_picture;
    int m_pos = 0;
};

// Day and month names of the user's locale.
struct CDateNames {
    NObj::CUnicodeString months[12];         // "MMMM" alone
    NObj::CUnicodeString genitiveMonths[12]; // "MMMM" beside a day number
    NObj::CUnicodeString shortMonths[12];    // "MMM"
    NObj::CUnicodeString days[7];            // "dddd", Sunday first
    NObj::CUnicodeString shortDays[7];       // "ddd"
};

// The names as the locale seam gives them now.
CDateNames LocaleDateNames();

// Whether the record is a day of the calendar that dates can be written for
// (years 1601 to 30827, as the system's date records allow).
bool IsValidCalendarDate(const NObj::SYSTEMTIME& date);
// The days of a month 1 to 12 of the Gregorian calendar.
int DaysInMonth(int year, int month);
// A year written with two digits or fewer, in its century: 30 and above in
// the 1900s, below 30 in the 2000s; a later year as it is.
int CenturyYear(int year);
// 0 Sunday to 6 Saturday, of a valid date.
int DayOfWeek(const NObj::SYSTEMTIME& date);

// The date written by the picture. False, with the empty text, for a date
// that is not a day of the calendar.
bool FormatLocaleDate(const NObj::SYSTEMTIME& date, const NObj::CUnicodeString& picture,
                      NObj::CUnicodeString& text);
