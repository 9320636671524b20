#include "DateParser.h"

#include "LocaleNames.h"
#include "PrintStrings.h"
#include "Reports.h"

#include <gtest/gtest.h>

using namespace NObj;
using namespace PaperlyTesting;

namespace {

struct ParseCase {
    const char* name;
    const char16_t* pattern;
    const char16_t* text;
    int year, month, day; // 0: refused
};

class EnglishParse : public ::testing::TestWithParam<ParseCase> {
protected:
    CLocaleScope locale{EnglishLocale()};
};

TEST_P(EnglishParse, ReadsOrRefuses)
{
    const ParseCase& c = GetParam();
    CDateParser parser(c.pattern, c.text);
    EXPECT_EQ(parser.Parse(), c.year != 0);
    // A refused text leaves the whole record zero.
    EXPECT_EQ(parser.GetDate(), Date(c.year, c.month, c.day));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EnglishParse,
    ::testing::Values(
        ParseCase{"two_digit_fields", u"dd.MM.yyyy", u"05.03.2004", 2004, 3, 5},
        ParseCase{"dd_needs_two_digits", u"dd.MM.yyyy", u"5.03.2004", 0, 0, 0},
        ParseCase{"one_or_two_digits", u"d.M.yyyy", u"5.3.2004", 2004, 3, 5},
        ParseCase{"one_or_two_digits_wide", u"d.M.yyyy", u"15.11.2004", 2004, 11, 15},
        ParseCase{"short_year", u"dd.MM.yy", u"01.02.05", 2005, 2, 1},
        ParseCase{"year_29_is_2029", u"dd.MM.yy", u"01.01.29", 2029, 1, 1},
        ParseCase{"year_30_is_1930", u"dd.MM.yy", u"01.01.30", 1930, 1, 1},
        ParseCase{"year_99_is_1999", u"dd.MM.yy", u"31.12.99", 1999, 12, 31},
        ParseCase{"year_00_is_2000", u"yy-MM-dd", u"00-02-29", 2000, 2, 29},
        ParseCase{"one_digit_year", u"d.M.y", u"1.2.5", 2005, 2, 1},
        ParseCase{"century_rule_on_four_digits", u"dd.MM.yyyy", u"01.01.0045", 1945, 1, 1},
        ParseCase{"year_before_the_calendar", u"dd.MM.yyyy", u"01.01.1600", 0, 0, 0},
        ParseCase{"trailing_character", u"dd.MM.yyyy", u"05.03.2004x", 0, 0, 0},
        ParseCase{"trailing_blank", u"dd.MM.yyyy", u"05.03.2004 ", 0, 0, 0},
        ParseCase{"ends_early", u"dd.MM.yyyy", u"05.03", 0, 0, 0},
        ParseCase{"ends_after_separator", u"yyyy.MM", u"2004.", 0, 0, 0},
        ParseCase{"empty_text", u"dd.MM.yyyy", u"", 0, 0, 0},
        ParseCase{"other_separator", u"dd.MM.yyyy", u"05/03/2004", 0, 0, 0},
        ParseCase{"feb_31", u"dd.MM.yyyy", u"31.02.2005", 0, 0, 0},
        ParseCase{"apr_31", u"dd.MM.yyyy", u"31.04.2004", 0, 0, 0},
        ParseCase{"leap_day", u"dd.MM.yyyy", u"29.02.2004", 2004, 2, 29},
        ParseCase{"no_leap_day", u"dd.MM.yyyy", u"29.02.2005", 0, 0, 0},
        ParseCase{"month_13", u"dd.MM.yyyy", u"01.13.2004", 0, 0, 0},
        ParseCase{"day_00", u"dd.MM.yyyy", u"00.01.2004", 0, 0, 0},
        ParseCase{"sign_refused", u"d.M.yyyy", u"+5.3.2004", 0, 0, 0},
        ParseCase{"minus_refused", u"dd.MM.yyyy", u"-5.03.2004", 0, 0, 0},
        ParseCase{"blank_refused", u"dd.MM.yyyy", u" 5.03.2004", 0, 0, 0},
        ParseCase{"month_name", u"d MMMM yyyy", u"5 March 2004", 2004, 3, 5},
        ParseCase{"month_name_case", u"d MMMM yyyy", u"5 march 2004", 0, 0, 0},
        ParseCase{"short_month_name", u"dd-MMM-yyyy", u"05-Mar-2004", 2004, 3, 5},
        ParseCase{"day_names_only_present", u"ddd dd.MM.yyyy", u"Mon 05.03.2004", 2004, 3, 5},
        ParseCase{"long_day_name", u"dddd, d MMMM yyyy", u"Friday, 5 March 2004", 2004, 3, 5},
        ParseCase{"unknown_day_name", u"ddd dd.MM.yyyy", u"Fry 05.03.2004", 0, 0, 0},
        ParseCase{"quoted_separators", u"dd'.'MM'.'yyyy", u"05.03.2004", 2004, 3, 5},
        ParseCase{"quoted_text", u"yyyy 'm.' MM 'd.' dd", u"2004 m. 03 d. 05", 2004, 3, 5},
        ParseCase{"quoted_text_must_match", u"yyyy 'm.' MM 'd.' dd", u"2004 x. 03 d. 05", 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DateParser, LongestMonthNameFirst)
{
    SystemSeam::CLocaleDefaults names = EnglishLocale();
    names.monthNames[4] = u"May";
    names.monthNames[5] = u"Mayday";
    CLocaleScope locale(names);
    CDateParser parser(u"MMMM d, yyyy", u"Mayday 5, 2004");
    ASSERT_TRUE(parser.Parse());
    EXPECT_EQ(parser.GetDate(), Date(2004, 6, 5));
    CDateParser shorter(u"MMMM d, yyyy", u"May 5, 2004");
    ASSERT_TRUE(shorter.Parse());
    EXPECT_EQ(shorter.GetDate(), Date(2004, 5, 5));
}

TEST(DateParser, LithuanianMonthNames)
{
    CLocaleScope locale(LithuanianLocale());
    CDateParser parser(u"yyyy 'm.' MMMM d 'd.'", u"2004 m. balandžio 30 d.");
    ASSERT_TRUE(parser.Parse());
    EXPECT_EQ(parser.GetDate(), Date(2004, 4, 30));
    CDateParser english(u"d MMMM yyyy", u"30 April 2004");
    EXPECT_FALSE(english.Parse());
}

TEST(DateParser, LithuanianNamesInEitherCase)
{
    CLocaleScope locale(LithuanianLocale());
    for (const char16_t* text : {u"5 kovo 2004", u"5 kovas 2004"}) {
        CDateParser parser(u"d MMMM yyyy", text);
        ASSERT_TRUE(parser.Parse());
        EXPECT_EQ(parser.GetDate(), Date(2004, 3, 5));
    }
    CDateParser shortName(u"yyyy MMM dd", u"2004 birž. 30");
    ASSERT_TRUE(shortName.Parse());
    EXPECT_EQ(shortName.GetDate(), Date(2004, 6, 30));
    CDateParser dayName(u"dddd, yyyy-MM-dd", u"penktadienis, 2004-03-05");
    EXPECT_TRUE(dayName.Parse());
}

TEST(DateParser, ParseStartsOver)
{
    CDateParser parser(u"dd.MM.yyyy", u"05.03.2004");
    ASSERT_TRUE(parser.Parse());
    ASSERT_TRUE(parser.Parse());
    EXPECT_EQ(parser.GetDate(), Date(2004, 3, 5));
}

TEST(DateParser, EraTokenIsAnInternalError)
{
    CDateParser parser(u"dd.MM.yyyy gg", u"05.03.2004 AD");
    EXPECT_TRUE(Testing::Caught<CInternalError>([&] { parser.Parse(); }));
}

} // namespace
