// Variant subtypes, coercions, operators, day numbers and dispatch.

#include <Automation/Conversion.h>
#include <Automation/DateSerial.h>
#include <Automation/Dispatch.h>
#include <Automation/Errors.h>
#include <Automation/Operators.h>

#include <gtest/gtest.h>

#include <limits>

using namespace Automation;

namespace {

// The casts pick the constructor and with it the subtype: I2 makes an Integer, I4 a Long. The
// argument of I2 has to fit in 16 bits.
CVariant I2(int v) { return CVariant(static_cast<int16_t>(v)); }
CVariant I4(int v) { return CVariant(static_cast<int32_t>(v)); }
CVariant Cy(double v) { return CVariant::Currency(DoubleToCurrency(v)); }

// Runs f and gives the number of the script error it throws, or 0 when it throws none, so a
// missing error shows up as a mismatch. Exceptions of other types pass through and fail the test.
int32_t ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const CAutomationException& e) {
        return ScriptErrorNumber(e.Code());
    }
    return 0;
}

TEST(VariantTest, CopiesShareTextAndArraysCopyByValue) {
    CVariant a(u"text");
    CVariant b = a;
    // Giving a new value to one of two variants that share a text must leave the other's text
    // alone.
    a = I2(1);
    EXPECT_EQ(b.String(), u"text");
    CVariant array(CVariantArray::FromValues({I2(1), CVariant(u"x")}));
    CVariant copy = array;
    // Writing into the copy must not reach the source, since each variant owns its array.
    copy.Array().At1(0) = I2(9);
    EXPECT_EQ(array.Array().At1(0).Integer(), 1);
    EXPECT_TRUE(CVariant::Missing().IsMissing());
    // Nothing is an Object variant without an object, which is not the same as Empty.
    EXPECT_EQ(CVariant::Nothing().Type(), EVarType::Object);
}

TEST(VariantTest, ArraysKeepBoundsAndPreserve) {
    // Each pair is a lower bound and a count, so the indexes run 0 to 2 and 0 to 1, and {2, 1} is
    // the last element.
    CVariantArray a({{0, 3}, {0, 2}});
    int32_t at[] = {2, 1};
    a.At(at) = CVariant(u"corner");
    EXPECT_EQ(ErrorOf([&] { int32_t bad[] = {3, 0}; a.At(bad); }), errSubscriptOutOfRange);
    // Growing the last dimension keeps the stored elements under their old indexes.
    a.Redim({{0, 3}, {0, 4}}, true);
    EXPECT_EQ(a.At(at).String(), u"corner");
    // Preserving allows a change of the last dimension only, and here the first goes from 3 to 5.
    EXPECT_EQ(ErrorOf([&] { a.Redim({{0, 5}, {0, 4}}, true); }), errSubscriptOutOfRange);
    // A locked array refuses any Redim, even one that keeps nothing.
    a.Lock();
    EXPECT_EQ(ErrorOf([&] { a.Redim({{0, 1}}, false); }), errArrayLocked);
}

TEST(ConversionTest, TextOfValues) {
    // Doubles are written with at most 15 significant digits, so 0.1 + 0.2, held as
    // 0.30000000000000004, reads 0.3. A Date leaves out the day when it is day 0 and the time when
    // it is midnight.
    struct SCase {
        CVariant value;
        const char16_t* text;
    } cases[] = {
        {CVariant(0.1 + 0.2), u"0.3"},        {CVariant(1.0 / 3), u"0.333333333333333"},
        {CVariant(1e20), u"1E+20"},           {CVariant(1.5e-5), u"1.5E-05"},
        {CVariant(-2.5), u"-2.5"},            {CVariant(100.0), u"100"},
        {CVariant(1.1f), u"1.1"},             {Cy(1.5), u"1.5"},
        {Cy(-0.0001), u"-0.0001"},            {CVariant(true), u"True"},
        {CVariant(), u""},                    {CVariant::Date(36526.5), u"1/1/2000 12:00:00 PM"},
        {CVariant::Date(0.75), u"6:00:00 PM"}, {CVariant::Date(-1), u"12/29/1899"},
    };
    // Both sides go through ToUtf8 so that a failing case prints as readable text.
    for (const auto& c : cases)
        EXPECT_EQ(ToUtf8(ToString(c.value)), ToUtf8(c.text));
}

TEST(ConversionTest, NumbersFromText) {
    struct SCase {
        const char16_t* text;
        std::optional<double> value;
    } cases[] = {
        {u" 12.5 ", 12.5}, {u"-3", -3.0}, {u"1e3", 1000.0}, {u"&HFF", 255.0}, {u"&HFFFF", -1.0},
        {u"&O17", 15.0},   {u"", std::nullopt}, {u"12a", std::nullopt}, {u".5", 0.5}, {u"+", std::nullopt},
        // The sign after the digits, parentheses, the symbol, group separators.
        {u"5-", -5.0}, {u"(12.5)", -12.5}, {u"(-1)", std::nullopt}, {u"(1", std::nullopt}, {u"--1", std::nullopt},
        {u"$1,234.5", 1234.5}, {u"12 $", 12.0}, {u",5", std::nullopt}, {u"1e", std::nullopt},
        {u"1E-400", 0.0}, {u"1E400", std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.value) << ToUtf8(c.text);
    // Where "." groups the digits it is no decimal point.
    SLocale comma;
    comma.decimalSeparator = u',';
    // With the comma as decimal separator the same parser reads 12,5 as twelve and a half.
    EXPECT_EQ(ParseNumber(u"12,5", comma), 12.5);
    SLocale german;
    // The checks after this need the locale, so the test stops here when it is not found.
    ASSERT_TRUE(FindLocale(1031, german));
    EXPECT_EQ(ParseNumber(u"1.234,5 \u20AC", german), 1234.5);
    EXPECT_EQ(ParseNumber(u"1.5", german), 15.0);

    // Currency from decimal text keeps every digit it holds.
    EXPECT_EQ(ToCurrency(CVariant(u"922337203685477.5807")), std::numeric_limits<int64_t>::max());
    // Half of a ten-thousandth goes to the even count: 0.5 becomes 0, and 1.5 in the next line
    // becomes 2.
    EXPECT_EQ(ToCurrency(CVariant(u"-0.00005")), 0);
    EXPECT_EQ(ToCurrency(CVariant(u"0.00015")), 2);
    // The scaled count is far above 2^53, where Doubles lie 1024 apart, so multiplying by 10000 in
    // Double would miss this number.
    EXPECT_EQ(ToCurrency(CVariant(922337203685477.0)), 9223372036854770000);
    // One ten-thousandth more than the largest amount.
    EXPECT_EQ(ErrorOf([] { ToCurrency(CVariant(u"922337203685477.5808")); }), errOverflow);
    EXPECT_EQ(ErrorOf([] { ToDouble(CVariant(u"1e999")); }), errOverflow);
}

TEST(ConversionTest, RoundingAndRangeErrors) {
    EXPECT_EQ(ToInteger(CVariant(2.5)), 2);  // halves go to the even neighbour
    EXPECT_EQ(ToInteger(CVariant(3.5)), 4);
    EXPECT_EQ(ToLong(CVariant(-2.5)), -2);
    // Currency halves follow the same rule as those of Doubles.
    EXPECT_EQ(ToLong(Cy(2.5)), 2);
    EXPECT_EQ(ToLong(CVariant(u"12")), 12);
    // 1.23456 is 12345.6 ten-thousandths, rounded to 12346.
    EXPECT_EQ(ToCurrency(CVariant(1.23456)), 12346);
    EXPECT_EQ(ErrorOf([] { ToInteger(I4(40000)); }), errOverflow);
    EXPECT_EQ(ErrorOf([] { ToDouble(CVariant(u"abc")); }), errTypeMismatch);
    // Null has an error of its own, apart from the type mismatch that unreadable text gives.
    EXPECT_EQ(ErrorOf([] { ToDouble(CVariant::Null()); }), errInvalidUseOfNull);
    EXPECT_EQ(ErrorOf([] { ChangeType(CVariant(300.0), EVarType::Byte); }), errOverflow);
    EXPECT_TRUE(ToBoolean(CVariant(u"true")));
    EXPECT_FALSE(ToBoolean(CVariant(u"0")));
}

TEST(OperatorTest, ResultSubtypes) {
    // A row holds an operator, its operands, and the subtype and text of the result. The subtype
    // is checked by itself because the text cannot show it: 7 reads the same as Integer, Long or
    // Double.
    struct SCase {
        EBinaryOp op;
        CVariant a, b;
        EVarType type;
        const char16_t* text;
    } cases[] = {
        {EBinaryOp::Add, I2(32767), I2(1), EVarType::Long, u"32768"},
        {EBinaryOp::Add, I4(2147483647), I2(1), EVarType::Double, u"2147483648"},
        {EBinaryOp::Multiply, I2(200), I2(200), EVarType::Long, u"40000"},
        {EBinaryOp::Add, CVariant(true), CVariant(true), EVarType::Integer, u"-2"},
        {EBinaryOp::Add, CVariant(u"3"), I2(4), EVarType::Double, u"7"},
        {EBinaryOp::Add, CVariant(u"3"), CVariant(u"4"), EVarType::String, u"34"},
        {EBinaryOp::Add, CVariant(), CVariant(), EVarType::Integer, u"0"},
        {EBinaryOp::Add, CVariant(), CVariant(u"x"), EVarType::String, u"x"},
        {EBinaryOp::Add, Cy(0.1), CVariant(0.2), EVarType::Currency, u"0.3"},
        {EBinaryOp::Add, CVariant(1.5f), I4(1), EVarType::Double, u"2.5"},
        {EBinaryOp::Add, CVariant(1.5f), I2(1), EVarType::Single, u"2.5"},
        {EBinaryOp::Subtract, CVariant::Date(10), CVariant::Date(4), EVarType::Double, u"6"},
        {EBinaryOp::Add, CVariant::Date(1), I2(1), EVarType::Date, u"1/1/1900"},
        {EBinaryOp::Divide, I2(1), I2(4), EVarType::Double, u"0.25"},
        {EBinaryOp::IntDivide, CVariant(7.5), I2(2), EVarType::Long, u"4"},
        {EBinaryOp::IntDivide, I2(-7), I2(2), EVarType::Integer, u"-3"},
        {EBinaryOp::Modulo, I2(-7), I2(3), EVarType::Integer, u"-1"},
        {EBinaryOp::Power, I2(2), I2(10), EVarType::Double, u"1024"},
        {EBinaryOp::Concat, I2(1), CVariant::Null(), EVarType::String, u"1"},
        {EBinaryOp::And, CVariant(true), CVariant::Null(), EVarType::Null, u""},
        {EBinaryOp::And, CVariant(false), CVariant::Null(), EVarType::Boolean, u"False"},
        {EBinaryOp::Or, CVariant::Null(), CVariant(true), EVarType::Boolean, u"True"},
        {EBinaryOp::And, I2(6), I4(3), EVarType::Long, u"2"},
        {EBinaryOp::Xor, I2(6), I2(3), EVarType::Integer, u"5"},
        {EBinaryOp::Imp, CVariant(false), CVariant::Null(), EVarType::Boolean, u"True"},
        {EBinaryOp::Add, CVariant::Null(), I2(1), EVarType::Null, u""},
        {EBinaryOp::Less, CVariant(u"B"), CVariant(u"a"), EVarType::Boolean, u"True"},
        {EBinaryOp::Less, I2(10), CVariant(u"9"), EVarType::Boolean, u"True"},
        {EBinaryOp::Equal, CVariant(), CVariant(u""), EVarType::Boolean, u"True"},
        {EBinaryOp::Equal, CVariant::Null(), CVariant::Null(), EVarType::Null, u""},
    };
    for (const auto& c : cases) {
        CVariant r = BinaryOperation(c.op, c.a, c.b);
        EXPECT_EQ(r.Type(), c.type) << ToUtf8(c.text);
        // The text of a Null result is not compared, so in those rows it only labels a failure.
        if (!r.IsNull()) {
            EXPECT_EQ(ToUtf8(ToString(r)), ToUtf8(c.text));
        }
    }
}

// Each 0.1 is added as exactly 1000 ten-thousandths, so ten of them make 10000. Added as Doubles
// they would give 0.9999999999999999.
TEST(OperatorTest, CurrencyTenthsAddUpExactly) {
    // The sum must start as Currency, because it is Currency + Double that stays Currency; from a
    // Double start the whole sum would be Double.
    CVariant sum = CVariant::Currency(0);
    for (int i = 0; i < 10; ++i)
        sum = BinaryOperation(EBinaryOp::Add, sum, CVariant(0.1));
    EXPECT_EQ(sum.CurrencyValue(), 10000);
    EXPECT_EQ(ToString(BinaryOperation(EBinaryOp::Multiply, Cy(1.5), Cy(1.5))), u"2.25");
}

TEST(OperatorTest, Errors) {
    EXPECT_EQ(ErrorOf([] { BinaryOperation(EBinaryOp::Divide, I2(1), I2(0)); }), errDivisionByZero);
    // Zero by zero has a different error from one by zero.
    EXPECT_EQ(ErrorOf([] { BinaryOperation(EBinaryOp::Divide, I2(0), I2(0)); }), errOverflow);
    EXPECT_EQ(ErrorOf([] { BinaryOperation(EBinaryOp::Modulo, I2(1), I2(0)); }), errDivisionByZero);
    EXPECT_EQ(ErrorOf([] { BinaryOperation(EBinaryOp::Multiply, CVariant(u"a"), I2(2)); }), errTypeMismatch);
    // 1e600 is beyond a Double, and the infinite product must come out as an error, not as a
    // value.
    EXPECT_EQ(ErrorOf([] { BinaryOperation(EBinaryOp::Multiply, CVariant(1e300), CVariant(1e300)); }), errOverflow);
    EXPECT_EQ(ErrorOf([] { Negate(CVariant::Currency(INT64_MIN)); }), errOverflow);
    // The Integer range is not symmetric: 32768 needs a Long.
    EXPECT_EQ(Negate(I2(-32768)).Type(), EVarType::Long);
}

TEST(DateSerialTest, DayNumbersRoundTrip) {
    // Day 0 is 30 December 1899. The fraction counts time forward from midnight even before day 0,
    // so 6:00 on day -1 is -1 with .25 written after it, -1.25. February 1900 has 28 days, hence
    // 60 and 61 on neighbouring days.
    struct SCase {
        SDateParts parts;
        double day;
    } cases[] = {
        {{1899, 12, 30}, 0},     {{2000, 1, 1}, 36526},      {{1900, 2, 28}, 60},
        {{1900, 3, 1}, 61},      {{2004, 2, 29}, 38046},     {{1899, 12, 29, 6, 0, 0}, -1.25},
        {{9999, 12, 31}, 2958465}, {{100, 1, 1}, -657434},   {{2024, 12, 31, 23, 59, 59}, 45657 + 86399.0 / 86400},
    };
    for (const auto& c : cases) {
        double day = 0;
        // Stops the test on a refused date, since the checks below need the day number.
        ASSERT_TRUE(DateFromParts(c.parts, day));
        EXPECT_DOUBLE_EQ(day, c.day);
        SDateParts back = PartsFromDate(day);
        EXPECT_EQ(back.year, c.parts.year);
        EXPECT_EQ(back.day, c.parts.day);
        // The seconds show that the fraction is rounded properly on the way back: 86399 / 86400
        // has no exact Double and must still give 59.
        EXPECT_EQ(back.second, c.parts.second);
    }
    double day;
    // 2003 is no leap year, so the date is refused, not moved to 1 March.
    EXPECT_FALSE(DateFromParts({2003, 2, 29}, day));
    // The same day in three notations gives the same number; 6:00 PM adds three quarters of a day.
    EXPECT_EQ(ParseDate(u"12/31/2004", EDateOrder::MonthDayYear), 38352.0);
    EXPECT_EQ(ParseDate(u"31.12.2004", EDateOrder::DayMonthYear), 38352.0);
    EXPECT_EQ(ParseDate(u"2004-12-31 6:00 PM", EDateOrder::MonthDayYear), 38352.75);
    // 13 can be a day but no month, so neither order of the two parts makes a date.
    EXPECT_EQ(ParseDate(u"13/13/2004", EDateOrder::MonthDayYear), std::nullopt);
    // A time that lacks its hour is refused, also after a month name.
    for (const char16_t* noHour : {u":1:2", u":30", u"Dec :30"})
        EXPECT_EQ(ParseDate(noHour, EDateOrder::MonthDayYear), std::nullopt) << ToUtf8(noHour);
    // Month names, English and the locale's, in either place; a day name
    // first says nothing; without a year the date is in this year.
    SLocale lithuanian;
    ASSERT_TRUE(FindLocale(1063, lithuanian));
    EXPECT_EQ(ParseDate(u"Dec 31, 2004", EDateOrder::MonthDayYear), 38352.0);
    EXPECT_EQ(ParseDate(u"Friday, 31 December 2004", EDateOrder::MonthDayYear), 38352.0);
    EXPECT_EQ(ParseDate(u"2004 gruodis 31", EDateOrder::YearMonthDay, lithuanian), 38352.0);
    // Without a day the date is the first of the month, 30 days before the 31st above.
    EXPECT_EQ(ParseDate(u"December 2004", EDateOrder::MonthDayYear), 38322.0);
    EXPECT_EQ(ParseDate(u"Dec 32, 2004", EDateOrder::MonthDayYear), std::nullopt);
    EXPECT_EQ(ParseDate(u"Apr 1 AM", EDateOrder::MonthDayYear), std::nullopt);
    // Fixes the present at noon on 31 December 2004, so that dates without a year fall in 2004
    // whenever the test runs. 2/1 is then 1 February or 2 January, depending on the order.
    SetClock([] { return 38352.5; });
    EXPECT_EQ(ParseDate(u"2/1", EDateOrder::MonthDayYear), 38018.0);
    EXPECT_EQ(ParseDate(u"2/1", EDateOrder::DayMonthYear), 37988.0);
    // Takes the fixed clock away again, so it does not carry over into tests that run later in the
    // process.
    SetClock({});
    // A bare number is not taken as a day number.
    EXPECT_EQ(ParseDate(u"37000", EDateOrder::MonthDayYear), std::nullopt);
    // Day 0 at midnight has neither a day nor a time to show, and the time is written so that the
    // text is not empty.
    EXPECT_EQ(ToUtf8(ToString(CVariant::Date(0))), "12:00:00 AM");
}

// A small object with one property under the default id and one method, enough to try lookup by
// name, calls and property puts. The callbacks capture this, so they are valid only as long as the
// object they belong to.
class CSample : public CDispatchObject {
public:
    CSample() {
        DefineProperty(u"Value", kDispidValue, [this] { return CVariant(value); },
                       [this](const CVariant& v) { value = ToLong(v); });
        // Answers how many arguments arrived, which lets the test see whether an omitted one is
        // still passed.
        DefineMethod(u"Count", 7, [](std::span<CVariant> args) { return CVariant(static_cast<int32_t>(args.size())); });
    }
    int32_t value = 5;
};

TEST(DispatchTest, MembersByNameWithoutCase) {
    auto object = CDispatchPtr::Adopt(new CSample());
    EXPECT_EQ(object->GetIdOfName(u"COUNT"), 7);
    EXPECT_EQ(object->GetIdOfName(u"nothing"), kDispidUnknown);
    // The omitted argument in the middle keeps its place, so the method counts 3.
    CVariant args[] = {I2(1), CVariant::Missing(), I2(3)};
    CVariant result;
    object->Invoke(7, ikMethod, args, &result);
    EXPECT_EQ(result.Long(), 3);
    CVariant put[] = {I2(9)};
    // The setter passes the value through ToLong, so the Integer 9 is stored as a 32-bit number.
    object->Invoke(kDispidValue, ikPropertyPut, put, nullptr);
    EXPECT_EQ(ToLong(ValueOf(CVariant(object.get()))), 9);  // the default member
    // Id 7 exists but only as a method, so putting a value to it fails like a missing member.
    EXPECT_EQ(ErrorOf([&] { object->Invoke(7, ikPropertyPut, put, nullptr); }), errNoSuchMember);
    // Names match without case beyond ASCII as well.
    EXPECT_TRUE(NamesEqual(u"ĄŽUOLAS", u"ąžuolas"));
}

} // namespace
