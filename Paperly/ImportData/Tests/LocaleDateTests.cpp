#include "LocaleDate.h"

#include "LocaleNames.h"
#include "CaseNames.h"
#include "PrintStrings.h"

#include <gtest/gtest.h>

using namespace NObj;
using namespace PaperlyTesting;

namespace {

struct PictureCase {
    const char16_t* picture;
    const char16_t* text;
};

class EnglishPictures : public ::testing::TestWithParam<PictureCase> {
protected:
    CLocaleScope locale{EnglishLocale()};
};

// Friday, 5 March 2004.
TEST_P(EnglishPictures, WriteTheDate)
{
    CUnicodeString text;
    EXPECT_TRUE(FormatLocaleDate(Date(2004, 3, 5), GetParam().picture, text));
    EXPECT_EQ(text, CUnicodeString(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    EachToken, EnglishPictures,
    ::testing::Values(PictureCase{u"d", u"5"}, PictureCase{u"dd", u"05"}, PictureCase{u"ddd", u"Fri"},
                      PictureCase{u"dddd", u"Friday"}, PictureCase{u"M", u"3"}, PictureCase{u"MM", u"03"},
                      PictureCase{u"MMM", u"Mar"}, PictureCase{u"MMMM", u"March"}, PictureCase{u"y", u"4"},
                      PictureCase{u"yy", u"04"}, PictureCase{u"yyyy", u"2004"}, PictureCase{u"gg", u""},
                      PictureCase{u"dd.MM.yyyy", u"05.03.2004"}, PictureCase{u"yy-MM-dd", u"04-03-05"},
                      PictureCase{u"MM/dd/yy", u"03/05/04"}, PictureCase{u"d MMMM yyyy", u"5 March 2004"},
                      PictureCase{u"dddd, MMM d", u"Friday, Mar 5"},
                      // Letters outside quotes stand for themselves unless they are tokens.
                      PictureCase{u"'day' d", u"day 5"}, PictureCase{u"d 'o''clock'", u"5 o'clock"},
                      PictureCase{u"d''M", u"5'3"}, PictureCase{u"d 'open", u"5 open"},
                      PictureCase{u"x d", u"x 5"}),
    [](const auto& info) { return CaseName(info.param.picture, info.index); });

TEST(LocaleDate, LithuanianMonthsAfterADay)
{
    CLocaleScope locale(LithuanianLocale());
    CUnicodeString text;
    EXPECT_TRUE(FormatLocaleDate(Date(2004, 3, 5), u"yyyy 'm.' MMMM d 'd.'", text));
    EXPECT_EQ(text, CUnicodeString(u"2004 m. kovo 5 d."));
    EXPECT_TRUE(FormatLocaleDate(Date(2004, 2, 15), u"dd MMMM", text));
    EXPECT_EQ(text, CUnicodeString(u"15 vasario"));
}

// Windows writes a month alone in the nominative and beside a day in the
// genitive.
TEST(LocaleDate, LithuanianNamesByCase)
{
    CLocaleScope locale(LithuanianLocale());
    const struct {
        const char16_t* picture;
        const char16_t* text;
    } cases[] = {{u"MMMM yyyy", u"kovas 2004"}, {u"d MMMM", u"5 kovo"}, {u"MMM", u"kov."},
                 {u"dddd", u"penktadienis"}, {u"ddd", u"pn"}};
    for (const auto& c : cases) {
        CUnicodeString text;
        EXPECT_TRUE(FormatLocaleDate(Date(2004, 3, 5), c.picture, text));
        EXPECT_EQ(text, CUnicodeString(c.text));
    }
}

struct CalendarCase {
    int year, month, day;
    bool valid;
};

class Calendar : public ::testing::TestWithParam<CalendarCase> {};

// A day that does not exist cannot be written: the text stays empty.
TEST_P(Calendar, OnlyDaysThatExistAreWritten)
{
    const CalendarCase& c = GetParam();
    CUnicodeString text = u"old";
    EXPECT_EQ(FormatLocaleDate(Date(c.year, c.month, c.day), u"dd.MM.yyyy", text), c.valid);
    EXPECT_EQ(text.IsEmpty(), !c.valid);
}

INSTANTIATE_TEST_SUITE_P(Days, Calendar,
                         ::testing::Values(CalendarCase{2005, 2, 28, true}, CalendarCase{2005, 2, 29, false},
                                           CalendarCase{2004, 2, 29, true}, CalendarCase{1900, 2, 29, false},
                                           CalendarCase{2000, 2, 29, true}, CalendarCase{2004, 4, 31, false},
                                           CalendarCase{2004, 12, 31, true}, CalendarCase{2004, 13, 1, false},
                                           CalendarCase{2004, 0, 1, false}, CalendarCase{2004, 1, 0, false},
                                           CalendarCase{1600, 12, 31, false}, CalendarCase{1601, 1, 1, true},
                                           CalendarCase{0, 0, 0, false}),
                         [](const auto& info) {
                             const CalendarCase& c = info.param;
                             return std::to_string(c.year) + "_" + std::to_string(c.month) + "_" +
                                    std::to_string(c.day);
                         });

TEST(LocaleDate, DayOfWeek)
{
    EXPECT_EQ(DayOfWeek(Date(1601, 1, 1)), 1);
    EXPECT_EQ(DayOfWeek(Date(2000, 1, 1)), 6);
    EXPECT_EQ(DayOfWeek(Date(2000, 2, 29)), 2);
    EXPECT_EQ(DayOfWeek(Date(2004, 3, 5)), 5);
    EXPECT_EQ(DayOfWeek(Date(2026, 12, 20)), 0);
}

TEST(LocaleDate, TokenTexts)
{
    EXPECT_EQ(GetDateFormatToken(dtDayName), CUnicodeString(u"dddd"));
    EXPECT_EQ(GetDateFormatToken(dtYear2), CUnicodeString(u"yy"));
    EXPECT_EQ(GetDateFormatToken(dtEra), CUnicodeString(u"gg"));
    EXPECT_TRUE(GetDateFormatToken(12).IsEmpty());
    EXPECT_TRUE(GetDateFormatToken(dtLiteral).IsEmpty());
}

} // namespace
