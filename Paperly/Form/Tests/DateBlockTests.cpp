#include "BlockTestSupport.h"
#include "DateFormat.h"
#include "FormDateBlock.h"

#include "LocaleNames.h"

#include "LibraryMessages.h"
#include "ObjectChecks.h"

using namespace NObj;
using namespace NObj::Testing;
using namespace FormTesting;
using namespace PaperlyTesting;

namespace {

class DateBlock : public ::testing::Test {
protected:
    DateBlock() { EnglishFieldMessages(); }
    CLocaleScope locale{EnglishLocale()};
};

TEST_F(DateBlock, NewFieldIsEmpty)
{
    CPtr<CFormDateBlock> field = new CFormDateBlock;
    field->SetRegions(OneRegion(1, 2, 3, 4));
    EXPECT_TRUE(field->GetText().IsEmpty());
    EXPECT_TRUE(field->IsEmpty());
    CStrings messages;
    field->Check(messages);
    EXPECT_EQ(messages.Size(), 0);
    field->SetRequired(1);
    field->Check(messages);
    EXPECT_EQ(Join(messages), u"The field must be filled in.");
    // The English locale separates dates with "/".
    CUnicodeString pattern;
    field->GetDateFormat(pattern);
    EXPECT_EQ(Text(pattern), u"dd/MM/yyyy");
    const std::u16string xml = Text(field->GetFieldDefXml());
    EXPECT_NE(xml.find(u"<DateFormat>DayMonthYear</DateFormat>\n<DateYearSize>4</DateYearSize>\n"
                       u"<DateSeparator>/</DateSeparator>\n<ShowSeparator>false</ShowSeparator>\n"
                       u"<MinValue>0000-00-00</MinValue>\n<MaxValue>0000-00-00</MaxValue>"),
              std::u16string::npos)
        << Narrow(field->GetFieldDefXml());
}

TEST_F(DateBlock, DefaultPatternTakesTheLocaleSeparator)
{
    CLocaleScope lithuanian(LithuanianLocale());
    CPtr<CFormDateBlock> field = new CFormDateBlock;
    CUnicodeString pattern;
    field->GetDateFormat(pattern);
    EXPECT_EQ(Text(pattern), u"dd-MM-yyyy");
}

TEST_F(DateBlock, PatternsAreStoredCanonical)
{
    struct {
        const char16_t* given;
        const char16_t* stored;
    } const cases[] = {
        {u"dd.MM.yyyy", u"dd.MM.yyyy"},
        {u"dd'.'MM'.'yyyy", u"dd.MM.yyyy"},
        {u"yy\u2013MM\u2013dd", u"yy-MM-dd"},
        {u"yyyy/MM", u"yyyy/MM"},
        {u"dd.MM.yyyy HH:mm", u"dd.MM.yyyy"},
        {u"d.M.yyyy", u"dd/MM/yyyy"}, // no date format: the default one
        {u"", u"dd/MM/yyyy"},
    };
    for (const auto& c : cases) {
        CPtr<CFormDateBlock> field = new CFormDateBlock;
        field->SetDateFormat(u"MM.dd.yy");
        field->SetDateFormat(c.given);
        CUnicodeString pattern;
        field->GetDateFormat(pattern);
        EXPECT_EQ(Text(pattern), c.stored) << Narrow(c.given);
    }
}

TEST_F(DateBlock, TextReadAndWrittenByThePattern)
{
    CFieldOnPage<CFormDateBlock> page;
    page.field->SetDateFormat(u"dd.MM.yy");
    page.sink.calls.clear();
    ASSERT_TRUE(page.field->SetText(u"01.02.05", 0));
    EXPECT_EQ(page.field->GetDate(), Date(2005, 2, 1));
    EXPECT_EQ(Text(page.field->GetText()), u"01.02.05");
    EXPECT_EQ(page.sink.calls, "cC");
    // A text the pattern cannot read changes nothing.
    for (const char16_t* refused : {u"31.02.05", u"1.2.05", u"01.02.2005", u"01.02.05x"})
        EXPECT_FALSE(page.field->SetText(refused, 0)) << Narrow(refused);
    EXPECT_EQ(page.field->GetDate(), Date(2005, 2, 1));
    EXPECT_EQ(page.sink.calls, "cC");
    EXPECT_TRUE(page.field->SetText(u"", 0));
    EXPECT_TRUE(page.field->IsEmpty());
    EXPECT_EQ(page.Steps(), 3);
}

TEST_F(DateBlock, YearMonthFieldHoldsTheFirstOfTheMonth)
{
    CPtr<CFormDateBlock> field = new CFormDateBlock;
    field->SetDateFormat(u"yyyy.MM");
    for (int day : {1, 17, 31}) {
        field->SetDate(Date(2004, 3, day), 0);
        EXPECT_EQ(field->GetDate(), Date(2004, 3, 1)) << day;
    }
    ASSERT_TRUE(field->SetText(u"2005.11", 0));
    EXPECT_EQ(field->GetDate(), Date(2005, 11, 1));
    EXPECT_EQ(Text(field->GetText()), u"2005.11");
    // Clearing leaves the empty date, not a first of month 0.
    field->ClearValue();
    EXPECT_EQ(field->GetDate(), Date(0, 0, 0));
}

TEST_F(DateBlock, RangeMessageAtTheLimits)
{
    struct {
        SYSTEMTIME min, max, value;
        const char16_t* message; // null: in range
    } const cases[] = {
        {Date(2000, 1, 1), Date(0, 0, 0), Date(1999, 12, 31), u"The field value is outside the range (01.01.2000 - )"},
        {Date(2000, 1, 1), Date(0, 0, 0), Date(2000, 1, 1), nullptr},
        {Date(0, 0, 0), Date(2000, 1, 31), Date(2000, 1, 31), nullptr},
        {Date(0, 0, 0), Date(2000, 1, 31), Date(2000, 2, 1), u"The field value is outside the range ( - 31.01.2000)"},
        {Date(2000, 1, 1), Date(2000, 12, 31), Date(2001, 1, 1),
         u"The field value is outside the range (01.01.2000 - 31.12.2000)"},
        {Date(0, 0, 0), Date(0, 0, 0), Date(1601, 1, 1), nullptr},
    };
    for (const auto& c : cases) {
        CPtr<CFormDateBlock> field = new CFormDateBlock;
        field->SetDateFormat(u"dd.MM.yyyy");
        field->SetMinValue(c.min);
        field->SetMaxValue(c.max);
        field->SetDate(c.value, 0);
        CStrings messages;
        field->Check(messages);
        EXPECT_EQ(Join(messages), c.message ? c.message : u"") << Narrow(field->GetText());
    }
}

TEST_F(DateBlock, LimitsCompareByDayOnly)
{
    CFieldOnPage<CFormDateBlock> page;
    page.field->SetMinValue(Date(2000, 1, 1));
    page.sink.calls.clear();
    SYSTEMTIME later = Date(2000, 1, 1);
    later.wHour = 12;
    page.field->SetMinValue(later);
    EXPECT_EQ(page.sink.calls, "");
    EXPECT_EQ(page.field->GetMinValue().wHour, 0);
    EXPECT_EQ(page.Steps(), 1);
    // The value itself compares in every field.
    page.field->SetDate(Date(2000, 1, 1), 0);
    page.field->SetDate(later, 0);
    EXPECT_EQ(page.field->GetDate().wHour, 12);
    EXPECT_EQ(page.Steps(), 3);
}

TEST_F(DateBlock, MergeKeysJoinUndoSteps)
{
    struct {
        int first, second;
        int steps;
    } const cases[] = {{7, 7, 1}, {0, 0, 2}, {7, 8, 2}};
    for (const auto& c : cases) {
        CFieldOnPage<CFormDateBlock> page;
        page.field->SetDate(Date(2004, 3, 5), c.first);
        page.field->SetDate(Date(2004, 3, 6), c.second);
        EXPECT_EQ(page.Steps(), c.steps) << c.first << " " << c.second;
        page.stack->Undo();
        if (c.steps == 2)
            page.stack->Undo();
        EXPECT_TRUE(page.field->IsEmpty());
        page.stack->Redo();
        EXPECT_EQ(page.field->GetDate(), c.steps == 1 ? Date(2004, 3, 6) : Date(2004, 3, 5));
    }
}

TEST_F(DateBlock, AttributeChangesUndoOneByOne)
{
    CFieldOnPage<CFormDateBlock> page;
    page.field->SetDateFormat(u"yyyy-MM-dd");
    page.field->SetShowSeparator(5);
    page.field->SetShowSeparator(1); // the same flag
    page.field->SetMaxValue(Date(2010, 1, 1));
    EXPECT_EQ(page.Steps(), 3);
    page.stack->Undo();
    page.stack->Undo();
    EXPECT_EQ(page.field->GetShowSeparator(), 0);
    EXPECT_EQ(page.field->GetMaxValue(), Date(0, 0, 0));
    CUnicodeString pattern;
    page.field->GetDateFormat(pattern);
    EXPECT_EQ(Text(pattern), u"yyyy-MM-dd");
}

TEST_F(DateBlock, CopiesLimitsFormatAndValue)
{
    CPtr<CFormDateBlock> source = new CFormDateBlock;
    source->SetDateFormat(u"MM/dd/yy");
    source->SetMinValue(Date(2000, 1, 1));
    source->SetMaxValue(Date(2001, 1, 1));
    source->SetShowSeparator(1);
    source->SetDate(Date(2000, 6, 1), 0);

    CPtr<CFormDateBlock> copy = new CFormDateBlock;
    copy->CopyFrom(source);
    EXPECT_EQ(copy->GetMinValue(), Date(2000, 1, 1));
    EXPECT_EQ(copy->GetMaxValue(), Date(2001, 1, 1));
    EXPECT_EQ(copy->GetShowSeparator(), 0);
    EXPECT_TRUE(copy->IsEmpty());

    copy->CopyAttributes(source);
    CUnicodeString pattern;
    copy->GetDateFormat(pattern);
    EXPECT_EQ(Text(pattern), u"MM/dd/yy");
    EXPECT_EQ(copy->GetShowSeparator(), 1);
    copy->CopyValue(source);
    EXPECT_EQ(Text(copy->GetText()), u"06/01/00");
}

TEST_F(DateBlock, RecordRoundTrip)
{
    CPtr<CFormDateBlock> field = new CFormDateBlock;
    field->SetRegions(OneRegion(1, 2, 30, 40));
    field->SetDateFormat(u"yy.MM.dd");
    field->SetMinValue(Date(2000, 1, 1));
    field->SetShowSeparator(1);
    SYSTEMTIME value = Date(2004, 3, 5);
    value.wHour = 9;
    field->SetDate(value, 0);

    CPtr<CFormDateBlock> loaded = LoadField<CFormDateBlock>(StoreField(field.Get()));
    EXPECT_EQ(Text(loaded->GetText()), u"04.03.05");
    EXPECT_EQ(loaded->GetDate(), value);
    EXPECT_EQ(loaded->GetMinValue(), Date(2000, 1, 1));
    EXPECT_EQ(loaded->GetMaxValue(), Date(0, 0, 0));
    EXPECT_EQ(loaded->GetShowSeparator(), 1);
    EXPECT_EQ(loaded->GetBoundRect(), CRect(1, 2, 30, 40));
}

// A record of the given version as older programs wrote it, after the parts
// every field shares.
CArchiveBytes OldRecord(int version, const char* pattern)
{
    CPtr<CFormDateBlock> common = new CFormDateBlock;
    return StoreToBytes([&](CArchive& archive) {
        archive.SerializeVersion(version);
        common->CFormattedBlock::Serialize(archive, false);
        if (version >= 2)
            archive << CUnicodeString(pattern, 0);
        else
            archive << CString(pattern);
        if (version >= 1) {
            SYSTEMTIME min = Date(1990, 1, 1), max{};
            SerializeDateRecord(archive, min);
            SerializeDateRecord(archive, max);
            archive << int32_t(1);
        }
        SYSTEMTIME value = Date(1995, 5, 17);
        SerializeDateRecord(archive, value);
    });
}

TEST_F(DateBlock, OlderRecordsLoadAndNewerOnesFail)
{
    CPtr<CFormDateBlock> v0 = LoadField<CFormDateBlock>(OldRecord(0, "dd'/'MM'/'yy"));
    CUnicodeString pattern;
    v0->GetDateFormat(pattern);
    EXPECT_EQ(Text(pattern), u"dd/MM/yy");
    EXPECT_EQ(v0->GetMinValue(), Date(0, 0, 0));
    EXPECT_EQ(v0->GetDate(), Date(1995, 5, 17));

    CPtr<CFormDateBlock> v1 = LoadField<CFormDateBlock>(OldRecord(1, "yyyy.MM.dd"));
    EXPECT_EQ(v1->GetMinValue(), Date(1990, 1, 1));
    EXPECT_EQ(v1->GetShowSeparator(), 1);
    EXPECT_EQ(Text(v1->GetText()), u"1995.05.17");

    const CUnicodeString name = MSG_MEMORY_FILE.UnicodeStr();
    ExpectCheck(ERR_BAD_ARCHIVE_VERSION, [] { LoadField<CFormDateBlock>(OldRecord(3, "dd.MM.yyyy")); }, name);
}

TEST(DateBlockNames, OrderNamesAndIsoDates)
{
    EXPECT_EQ(Text(DateOrderName(doDayMonthYear)), u"DayMonthYear");
    EXPECT_EQ(Text(DateOrderName(doMonthDayYear)), u"MonthDayYear");
    EXPECT_EQ(Text(DateOrderName(doYearMonthDay)), u"YearMonthDay");
    EXPECT_EQ(Text(DateOrderName(doYearMonth)), u"YearMonth");
    EXPECT_TRUE(Caught<CInternalError>([] { DateOrderName(4); }));
    EXPECT_EQ(Text(FormatIsoDate(Date(987, 6, 5))), u"0987-06-05");
    EXPECT_TRUE(Caught<CInternalError>([] { CFormDateBlock wrongKind(BLOCK_TEXT); }));
}

} // namespace
