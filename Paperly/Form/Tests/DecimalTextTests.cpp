#include "DecimalText.h"

#include "Reports.h"

#include <gtest/gtest.h>

#include <climits>

using namespace NObj;
using namespace NObj::Testing;

namespace {

const CUnicodeString kComma(u",");

TEST(DecimalText, Split)
{
    struct {
        const char16_t* text;
        bool ok;
        const char16_t* integer;
        const char16_t* fraction;
    } const cases[] = {
        {u"  -12,50 ", true, u"-12", u"50"},
        {u"12", true, u"12", u""},
        {u"12,", true, u"12", u""},
        {u",5", true, u"", u"5"},
        {u"-,5", true, u"-", u"5"},
        {u"", true, u"", u""},
        {u"1,2,3", false, u"", u""},
        {u"--1", false, u"", u""},
        {u"1-", false, u"", u""},
        {u"1 2", false, u"", u""},
        {u"12.5", false, u"", u""},
        {u"+1", false, u"", u""},
    };
    for (const auto& c : cases) {
        CUnicodeString integer, fraction;
        EXPECT_EQ(SplitDecimalText(c.text, kComma, integer, fraction), c.ok) << Narrow(c.text);
        EXPECT_EQ(Text(integer), c.integer) << Narrow(c.text);
        EXPECT_EQ(Text(fraction), c.fraction) << Narrow(c.text);
    }
}

TEST(DecimalText, UnwrittenFractionKeepsTheCallers)
{
    CUnicodeString integer, fraction = u"25";
    ASSERT_TRUE(SplitDecimalText(u"7,", kComma, integer, fraction));
    EXPECT_EQ(Text(integer), u"7");
    EXPECT_EQ(Text(fraction), u"25");
    fraction = u"x";
    EXPECT_FALSE(SplitDecimalText(u"7", kComma, integer, fraction));
    EXPECT_EQ(Text(fraction), u"");
}

TEST(DecimalText, Round)
{
    struct {
        const char16_t* text;
        int places;
        const char16_t* rounded; // null: no number
    } const cases[] = {
        {u"9,995", 2, u"10,00"},
        {u"0,5", 0, u"1"},
        {u"-0,004", 2, u"-0,00"},
        {u"-2,5", 0, u"-3"},
        {u"2,4", 0, u"2"},
        {u"1,25", 1, u"1,3"},
        {u",5", 0, u"1"},
        {u"-,5", 0, u"-1"},
        {u"99,96", 1, u"100,0"},
        {u"12,5", 2, u"12,5"}, // few enough fraction digits: as it is
        {u" 7 ", 0, u" 7 "},
        {u"1,5e3", 2, u"1500,00"},
        {u"-2E-3", 2, u"-0,00"},
        {u"2,5E-1", 0, u"0"},
        {u"1,2345", -1, u"1"},
        {u"1,2,3", 2, nullptr},
        {u"abc", 2, nullptr},
        {u"0x1e", 2, nullptr},
    };
    for (const auto& c : cases) {
        CUnicodeString text = c.text;
        EXPECT_EQ(RoundDecimalText(text, c.places, kComma), c.rounded != nullptr) << Narrow(c.text);
        EXPECT_EQ(Text(text), c.rounded ? c.rounded : c.text) << Narrow(c.text);
    }
}

TEST(DecimalText, ToCurrency)
{
    struct {
        const char16_t* text;
        bool ok;
        int64_t value;
    } const cases[] = {
        {u"1,5", true, 15000},
        {u"-0,00005", true, -1},
        {u"0,00004", true, 0},
        {u"", true, 0},
        {u"922337203685477,5807", true, INT64_MAX},
        {u"-922337203685477,5807", true, -INT64_MAX},
        {u"922337203685477,5808", false, 0},
        {u"-922337203685477,5808", false, 0},
        {u"922337203685477,58074", true, INT64_MAX},
        {u"99999999999999999999", false, 0},
        {u"1.5", false, 0},
    };
    for (const auto& c : cases) {
        int64_t value = 42;
        EXPECT_EQ(DecimalTextToCurrency(c.text, kComma, value), c.ok) << Narrow(c.text);
        EXPECT_EQ(value, c.ok ? c.value : 42) << Narrow(c.text);
    }
}

TEST(DecimalText, ToDouble)
{
    double value = 0;
    ASSERT_TRUE(DecimalTextToDouble(u"-12,25", kComma, value));
    EXPECT_DOUBLE_EQ(value, -12.25);
    ASSERT_TRUE(DecimalTextToDouble(u"0,001", kComma, value));
    EXPECT_DOUBLE_EQ(value, 0.001);
    value = 7;
    EXPECT_FALSE(DecimalTextToDouble(u"1e3", kComma, value));
    EXPECT_EQ(value, 7);
}

TEST(DecimalText, FromCurrency)
{
    EXPECT_EQ(Text(CurrencyToDecimalText(15000, kComma)), u"1,5000");
    EXPECT_EQ(Text(CurrencyToDecimalText(-5, kComma)), u"-0,0005");
    EXPECT_EQ(Text(CurrencyToDecimalText(0, u".")), u"0.0000");
    EXPECT_EQ(Text(CurrencyToDecimalText(INT64_MAX, kComma)), u"922337203685477,5807");
    EXPECT_EQ(Text(CurrencyToDecimalText(INT64_MIN, kComma)), u"-922337203685477,5808");
}

} // namespace
