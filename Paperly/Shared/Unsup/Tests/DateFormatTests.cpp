#include "DateFormat.h"

#include "CaseNames.h"
#include "LocaleNames.h"
#include "PrintStrings.h"
#include "Reports.h"

#include <gtest/gtest.h>

using namespace NObj;
using namespace PaperlyTesting;

namespace {

struct FormatCase {
    int order, yearSize;
    const char16_t* separator;
    const char16_t* pattern;
};

class FormatsToPatterns : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatsToPatterns, WriteThePattern)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(DateFormatToPattern(CDateFormatInfo(c.order, c.yearSize, c.separator)), CUnicodeString(c.pattern));
}

INSTANTIATE_TEST_SUITE_P(
    DateFormat, FormatsToPatterns,
    ::testing::Values(FormatCase{0, 4, u".", u"dd.MM.yyyy"}, FormatCase{1, 2, u"/", u"MM/dd/yy"},
                      FormatCase{2, 2, u"-", u"yy-MM-dd"}, FormatCase{2, 4, u".", u"yyyy.MM.dd"},
                      FormatCase{3, 4, u"/", u"yyyy/MM"}, FormatCase{3, 2, u".", u"yy.MM"},
                      FormatCase{0, 4, u"\u2013", u"dd-MM-yyyy"}, FormatCase{0, 4, u"", u"dd-MM-yyyy"},
                      FormatCase{3, 4, u"\u2013", u"yyyy-MM"}, FormatCase{0, 2, u" ", u"dd MM yy"}),
    [](const auto& info) { return CaseName(info.param.pattern, info.index); });

struct PatternCase {
    const char16_t* pattern;
    bool recognised;
    int order = 0;
    int yearSize = 0;
    const char16_t* separator = u"";
};

class PatternsToFormats : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternsToFormats, ReadTheFormatOrLeaveItAlone)
{
    const PatternCase& c = GetParam();
    CDateFormatInfo info(7, 9, u"x");
    ASSERT_EQ(PatternToDateFormat(c.pattern, info), c.recognised);
    if (c.recognised) {
        EXPECT_EQ(info.order, c.order);
        EXPECT_EQ(info.yearSize, c.yearSize);
        EXPECT_EQ(info.separator, CUnicodeString(c.separator));
    } else {
        EXPECT_EQ(info.order, 7);
        EXPECT_EQ(info.yearSize, 9);
        EXPECT_EQ(info.separator, CUnicodeString(u"x"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    DateFormat, PatternsToFormats,
    ::testing::Values(PatternCase{u"dd.MM.yyyy", true, 0, 4, u"."}, PatternCase{u"MM/dd/yy", true, 1, 2, u"/"},
                      PatternCase{u"yy-MM-dd", true, 2, 2, u"-"}, PatternCase{u"yyyy.MM.dd", true, 2, 4, u"."},
                      PatternCase{u"yyyy.MM", true, 3, 4, u"."}, PatternCase{u"yy/MM", true, 3, 2, u"/"},
                      PatternCase{u"dd'.'MM'.'yyyy", true, 0, 4, u"."},
                      PatternCase{u"dd\u2013MM\u2013yyyy", true, 0, 4, u"\u2013"},
                      PatternCase{u"dd.MM.yyyy HH", true, 0, 4, u"."}, // the rest is not looked at
                      PatternCase{u"dd.MM-yyyy", false}, PatternCase{u"d.M.yyyy", false},
                      PatternCase{u"dd.MMM.yyyy", false}, PatternCase{u"ddMMyyyy", false},
                      PatternCase{u"dd'.MM.yyyy", false}, PatternCase{u"dd''MM''yyyy", false},
                      PatternCase{u"dd.MM.", false}, PatternCase{u"dd.MM.y", false}, PatternCase{u"yyyy", false},
                      PatternCase{u"", false}, PatternCase{u"MMMM yyyy", false}),
    [](const auto& info) { return CaseName(info.param.pattern, info.index); });

TEST(DateFormat, PatternsReadBackToTheirFormat)
{
    for (int order = 0; order < 4; ++order)
        for (int yearSize : {2, 4})
            for (const char16_t* sep : {u".", u"/", u"-"}) {
                CDateFormatInfo info;
                ASSERT_TRUE(PatternToDateFormat(DateFormatToPattern(CDateFormatInfo(order, yearSize, sep)), info));
                EXPECT_EQ(info.order, order);
                EXPECT_EQ(info.yearSize, yearSize);
                EXPECT_EQ(info.separator, CUnicodeString(sep));
            }
}

TEST(DateFormat, BadFormats)
{
    // A year size from a form file is the user's error; an order is the program's.
    for (int yearSize : {0, 1, 3, 5})
        EXPECT_TRUE(Testing::Caught<CCheckException>([=] { DateFormatToPattern(CDateFormatInfo(0, yearSize, u".")); }))
            << yearSize;
    EXPECT_TRUE(Testing::Caught<CInternalError>([] { DateFormatToPattern(CDateFormatInfo(4, 4, u".")); }));
}

TEST(DateFormat, DefaultTakesTheLocaleSeparator)
{
    CLocaleScope locale(LithuanianLocale());
    const CDateFormatInfo info;
    EXPECT_EQ(info.order, doDayMonthYear);
    EXPECT_EQ(info.yearSize, 4);
    EXPECT_EQ(info.separator, CUnicodeString(u"-"));
    EXPECT_EQ(DateFormatToPattern(info), CUnicodeString(u"dd-MM-yyyy"));
    EXPECT_EQ(GetDateSeparatorChars(), CUnicodeString(u"/.-"));
}

struct ParseCase {
    const char16_t* text;
    const char16_t* pattern;
    int year, month, day; // 0: refused
};

class ParseDates : public ::testing::TestWithParam<ParseCase> {
protected:
    CLocaleScope locale{EnglishLocale()};
};

TEST_P(ParseDates, ReadOrLeaveTheDate)
{
    const ParseCase& c = GetParam();
    SYSTEMTIME date = Date(1999, 9, 9);
    date.wHour = 7;
    const bool read = ParseDate(c.text, c.pattern, date);
    EXPECT_EQ(read, c.year != 0);
    if (read) {
        EXPECT_EQ(date, Date(c.year, c.month, c.day));
    } else {
        SYSTEMTIME untouched = Date(1999, 9, 9);
        untouched.wHour = 7;
        EXPECT_EQ(date, untouched);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DateFormat, ParseDates,
    ::testing::Values(ParseCase{u"05.03.2004", u"dd.MM.yyyy", 2004, 3, 5},
                      ParseCase{u"2005.03", u"yyyy.MM", 2005, 3, 1}, ParseCase{u"2005/03", u"yyyy/MM", 2005, 3, 1},
                      ParseCase{u"2005-03", u"yyyy-MM", 2005, 3, 1},
                      ParseCase{u"2005\u201303", u"yyyy\u2013MM", 2005, 3, 1},
                      ParseCase{u"2005\u201303", u"yyyy-MM", 2005, 3, 1},
                      ParseCase{u"2005-03", u"yyyy\u2013MM", 2005, 3, 1},
                      // Two-digit year-month patterns name the first of the month too.
                      ParseCase{u"05.03", u"yy.MM", 2005, 3, 1}, ParseCase{u"2005 03", u"yyyy MM", 2005, 3, 1},
                      ParseCase{u"2005.13", u"yyyy.MM", 0, 0, 0}, ParseCase{u"2005.03.01", u"yyyy.MM", 0, 0, 0},
                      ParseCase{u"2005.3", u"yyyy.MM", 0, 0, 0},
                      ParseCase{u"05\u201303\u20132004", u"dd-MM-yyyy", 2004, 3, 5},
                      ParseCase{u"31.02.2005", u"dd.MM.yyyy", 0, 0, 0}, ParseCase{u"", u"dd.MM.yyyy", 0, 0, 0},
                      ParseCase{u"01.02.05", u"dd.MM.yy", 2005, 2, 1}),
    [](const auto& info) { return CaseName(info.param.pattern, info.index); });

TEST(DateFormat, FormatDate)
{
    CLocaleScope locale(EnglishLocale());
    EXPECT_EQ(FormatDate(Date(2004, 3, 5), u"dd.MM.yyyy"), CUnicodeString(u"05.03.2004"));
    EXPECT_EQ(FormatDate(Date(2004, 3, 5), u"yyyy-MM"), CUnicodeString(u"2004-03"));
    EXPECT_TRUE(FormatDate(Date(0, 0, 0), u"dd.MM.yyyy").IsEmpty());
    EXPECT_TRUE(FormatDate(Date(2005, 2, 29), u"dd.MM.yyyy").IsEmpty());
    // The system's formatting writes at most 127 characters.
    EXPECT_EQ(FormatDate(Date(2004, 3, 5), CUnicodeString(u'x', 127)).Length(), 127);
    EXPECT_TRUE(FormatDate(Date(2004, 3, 5), CUnicodeString(u'x', 128)).IsEmpty());
}

TEST(DateFormat, IsEarlierDate)
{
    EXPECT_TRUE(IsEarlierDate(Date(1999, 12, 31), Date(2000, 1, 1)));
    EXPECT_FALSE(IsEarlierDate(Date(2000, 1, 1), Date(2000, 1, 1)));
    EXPECT_TRUE(IsEarlierDate(Date(2000, 1, 31), Date(2000, 2, 1)));
    EXPECT_TRUE(IsEarlierDate(Date(2000, 2, 1), Date(2000, 2, 2)));
    EXPECT_FALSE(IsEarlierDate(Date(2000, 2, 2), Date(2000, 2, 1)));
    EXPECT_TRUE(IsEarlierDate(Date(0, 0, 0), Date(2000, 1, 1)));
    SYSTEMTIME late = Date(2000, 1, 1);
    late.wHour = 23;
    late.wDayOfWeek = 6;
    EXPECT_FALSE(IsEarlierDate(Date(2000, 1, 1), late));
}

} // namespace
