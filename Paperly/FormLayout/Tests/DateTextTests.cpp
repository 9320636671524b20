// The date field's text on its page.

#include "DateText.h"

#include "FormDateBlock.h"

#include "LocaleNames.h"
#include "PrintStrings.h"
#include "Reports.h"

#include <gtest/gtest.h>

using namespace NObj;
using namespace NObj::Testing;
using namespace PaperlyTesting;

namespace {

TEST(DateText, OnlyDatesOfTheCalendarAreShown)
{
    CLocaleScope locale{EnglishLocale()};
    const struct {
        SYSTEMTIME date;
        bool valid;
    } cases[] = {
        {Date(2026, 12, 14), true}, {Date(2024, 2, 29), true}, {Date(2023, 2, 29), false},
        {Date(2026, 4, 31), false}, {Date(2026, 0, 1), false}, {Date(2026, 13, 1), false},
        {Date(0, 0, 0), false},     {Date(1600, 12, 31), false}, {Date(1601, 1, 1), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidDate(c.date), c.valid) << c.date.wYear << "-" << c.date.wMonth << "-" << c.date.wDay;
        CDateDisplayText display;
        EXPECT_EQ(GetDateDisplayText(c.date, u"dd-MM-yyyy", false, false, true, display), c.valid);
        if (!c.valid) {
            EXPECT_TRUE(display.text.IsEmpty());
        }
    }
}

TEST(DateText, SeparatorsBlanksAndDashes)
{
    CLocaleScope locale{EnglishLocale()};
    const struct {
        const char16_t* picture;
        bool literal;
        bool separators;
        bool boundToPtd;
        const char16_t* text;
        bool transparent;
    } cases[] = {
        {u"dd-MM-yyyy", false, false, true, u"14\u201312\u20132026", false},
        {u"dd-MM-yyyy", false, false, false, u"14 12 2026", true},
        {u"dd'.'MM'.'yyyy", false, false, true, u"14 12 2026", true},
        {u"dd/MM/yyyy", false, false, true, u"14 12 2026", true},
        // A dash at the very start does not count.
        {u"-dd MM", false, false, true, u" 14 12", true},
        {u"yyyy MMMM d", false, false, false, u"2026 December 14", true},
        {u"dd-MM-yyyy", true, false, false, u"14\u201312\u20132026", false},
        {u"d 'of' MMMM", true, false, false, u"14 of December", false},
        {u"dd'-'MM'-'yyyy", true, false, true, u"14\u201312\u20132026", false},
        // A field that shows its separators writes them over the page picture.
        {u"dd.MM.yyyy", false, true, true, u"14.12.2026", true},
        {u"MM/dd/yy", false, true, false, u"12/14/26", true},
        {u"yyyy-MM-dd", false, true, true, u"2026\u201312\u201314", true},
        {u"yyyy.MM", false, true, false, u"2026.12", true},
    };
    for (const auto& c : cases) {
        CDateDisplayText display;
        ASSERT_TRUE(GetDateDisplayText(Date(2026, 12, 14), c.picture, c.literal, c.separators, c.boundToPtd, display))
            << Narrow(c.picture);
        EXPECT_EQ(Text(display.text), c.text) << Narrow(c.picture);
        EXPECT_EQ(display.transparentCells, c.transparent) << Narrow(c.picture);
    }
    EXPECT_EQ(Text(SimplifyDatePicture(u"dddd, d. MMMM yyyy 'g.'")), u"dddd  d  MMMM yyyy   ");
}

TEST(DateText, TheFieldsDateAndPicture)
{
    CLocaleScope locale{LithuanianLocale()};
    CPtr<CFormDateBlock> field = new CFormDateBlock;
    CUnicodeString picture;
    field->GetDateFormat(picture);
    ASSERT_EQ(Text(picture), u"dd-MM-yyyy");
    CDateDisplayText display;
    EXPECT_FALSE(GetDateDisplayText(field, true, display)); // the empty date
    field->SetDate(Date(2026, 12, 14), 0);
    ASSERT_TRUE(GetDateDisplayText(field, true, display));
    EXPECT_EQ(Text(display.text), u"14\u201312\u20132026");
    ASSERT_TRUE(GetDateDisplayText(field, false, display));
    EXPECT_EQ(Text(display.text), u"14 12 2026");
    // "Display separators on image".
    field->SetShowSeparator(1);
    ASSERT_TRUE(GetDateDisplayText(field, false, display));
    EXPECT_EQ(Text(display.text), u"14\u201312\u20132026");
    field->SetDateFormat(CUnicodeString(u"dd.MM.yyyy"));
    ASSERT_TRUE(GetDateDisplayText(field, true, display));
    EXPECT_EQ(Text(display.text), u"14.12.2026");
}

} // namespace
