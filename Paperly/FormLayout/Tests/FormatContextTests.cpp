#include "FormatContext.h"

#include "BlockTestSupport.h"
#include "FormCheckmarkBlock.h"
#include "FormDateBlock.h"
#include "FormNumberBlock.h"
#include "FormRadioGroupBlock.h"
#include "FormTextBlock.h"

#include "DateFormat.h"

#include <functional>

using namespace NObj;
using namespace NObj::Testing;
using namespace FormTesting;

namespace {

IFormatInfo* Format(IBlock* field)
{
    return dynamic_cast<IFormatInfo*>(field);
}

IFormDateBlock* Date(IBlock* field)
{
    return dynamic_cast<IFormDateBlock*>(field);
}

IFormNumberBlock* Number(IBlock* field)
{
    return dynamic_cast<IFormNumberBlock*>(field);
}

CPropertyMask Bits(std::initializer_list<int> bits)
{
    return PropertyMask(bits);
}

std::string BitList(const CPropertyMask& mask)
{
    std::string bits;
    for (int bit = 0; bit < PROP_COUNT; ++bit)
        if (mask.Test(bit))
            bits += (bits.empty() ? "" : ",") + std::to_string(bit);
    return bits;
}

// Every value a context gathered, as text, so that two gatherings compare at
// once (the field identity and the position left out).
std::u16string Values(const CFormatContext& c)
{
    auto n = [](int v) { return Text(UnicodeStr(v)); };
    auto d = [](const SYSTEMTIME& t) { return Text(FormatIsoDate(t)); };
    std::u16string all = u"seen " + Text(UnicodeStr(c.seen.Word(0))) + u"/" + Text(UnicodeStr(c.seen.Word(1)));
    for (const std::u16string& part :
         {Text(c.name), Text(c.comment), Text(c.settingName), n(c.horizontalAlignment), n(c.verticalAlignment),
          Text(c.fontName), n(c.fontSize), n(c.autoSizeFont), n(c.bold), n(c.italic), n(c.underline), n(c.strikeOut),
          n(c.fieldMarking), n(c.hasCellsMarking), n(c.cellsInRowCount), n(c.rowsCount), n(c.digitsAfterSeparator),
          Text(c.separator), n(c.displaySeparator), n(c.required), n(c.readOnly), Text(c.minimumText),
          Text(c.maximumText), d(c.minimumDate), d(c.maximumDate), Join(c.groupMembers), n(c.listUseMode),
          n(c.sortList), Join(c.listValues), n(c.dateOrder), n(c.yearDigits), n(c.upperCase), n(c.kinds),
          n(c.checkmarkType)})
        all += u";" + part;
    return all;
}

CFormatContext Gathered(std::initializer_list<IBlock*> fields, bool fieldLocked = false, bool viewLocked = false)
{
    CFormatContext context;
    for (IBlock* field : fields)
        context.AddBlock(field, fieldLocked, viewLocked);
    return context;
}

SYSTEMTIME Day(int year, int month, int day)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(year);
    t.wMonth = static_cast<uint16_t>(month);
    t.wDay = static_cast<uint16_t>(day);
    return t;
}

CStrings Strings(std::initializer_list<const char16_t*> texts)
{
    CStrings strings;
    for (const char16_t* t : texts)
        strings.Add(t);
    return strings;
}

// The whole record of a field, to see that nothing else changed.
std::vector<uint8_t> Record(IBlock* field)
{
    CArchiveBytes bytes = StoreField(dynamic_cast<CShellBlock*>(field));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

TEST(PropertyMask, BitsLandInTheirWordAndSetsCombine)
{
    CPropertyMask mask;
    EXPECT_TRUE(mask.IsEmpty());
    mask.Set(PROP_SORT_LIST);
    mask.Set(PROP_NAME);
    mask.Set(63);
    EXPECT_EQ(mask.Word(0), 1u);
    EXPECT_EQ(mask.Word(1), 0x80000001u);
    mask.Clear(PROP_NAME);
    EXPECT_EQ(BitList(mask), "32,63");
    EXPECT_EQ(BitList(mask | Bits({1, 32})), "1,32,63");
    EXPECT_EQ(BitList(mask & Bits({1, 32})), "32");
    EXPECT_TRUE((mask & Bits({1})).IsEmpty());
    EXPECT_TRUE(Caught<CInternalError>([&] { mask.Set(64); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { mask.Test(-1); }));
}

TEST(FormatContext, ResetGivesTheNeutralRecord)
{
    CTestPage page;
    CFormatContext context;
    context.pageFieldNames.Add(u"A");
    context.AddBlock(page.Add(BLOCK_TEXT, u"T"), false, true);
    context.Reset();
    EXPECT_TRUE(context.seen.IsEmpty() && context.uniform.IsEmpty() && context.locked.IsEmpty());
    EXPECT_EQ(context.kinds, 0);
    EXPECT_EQ(context.pageFieldNames.Size(), 0);
    EXPECT_EQ(context.oneField, nullptr);
    EXPECT_EQ(Values(context),
              u"seen 0/0;;;;-1;-1;;0;0;0;0;0;0;0;0;0;0;0;.;1;0;0;;;0000-00-00;0000-00-00;;0;0;;0;2;0;0;0");
}

TEST(FormatContext, KindBits)
{
    const std::pair<int, int> kinds[] = {{BLOCK_TEXT, 1}, {BLOCK_DATE, 2}, {BLOCK_CHECKMARK, 4},
                                         {BLOCK_RADIO_GROUP, 16}, {BLOCK_NUMBER, 8}};
    for (auto [kind, bit] : kinds)
        EXPECT_EQ(CFormatContext::GetKindBit(kind), bit) << kind;
    EXPECT_TRUE(Caught<CInternalError>([] { CFormatContext::GetKindBit(BLOCK_LIST); }));
    EXPECT_TRUE(Caught<CInternalError>([] { CFormatContext::GetKindBit(6); }));
}

TEST(FormatContext, FontNameAgreesWhileTheSizeDiffers)
{
    CTestPage page;
    IBlock* a = page.Add(BLOCK_TEXT, u"A");
    IBlock* b = page.Add(BLOCK_TEXT, u"B");
    Format(a)->SetFontName(u"Arial");
    Format(b)->SetFontName(u"Arial");
    Format(a)->SetFontSize(12);
    Format(b)->SetFontSize(14);
    CFormatContext context = Gathered({a, b});
    EXPECT_TRUE(context.seen.Test(PROP_FONT_NAME) && context.uniform.Test(PROP_FONT_NAME));
    EXPECT_EQ(Text(context.fontName), u"Arial");
    EXPECT_TRUE(context.seen.Test(PROP_FONT_SIZE));
    EXPECT_FALSE(context.uniform.Test(PROP_FONT_SIZE));
    EXPECT_EQ(context.fontSize, 0);
    EXPECT_EQ(context.kinds, 1);
}

struct CDifference {
    const char* what;
    int kind;
    int bit;
    std::function<void(IBlock*)> change;
};

class OneDifference : public ::testing::TestWithParam<CDifference> {};

// Two fields alike but for one property: that property alone loses its
// uniform bit (beside the position and the identity, which always differ).
TEST_P(OneDifference, ClearsOnlyThatUniformBit)
{
    const CDifference& c = GetParam();
    CTestPage page;
    IBlock* a = page.Add(c.kind, u"Same");
    IBlock* b = page.Add(c.kind, u"Same");
    if (c.kind == BLOCK_RADIO_GROUP) {
        // Two groups with the same members' names in another order.
        for (auto [name, x] : {std::pair{u"X", 0}, {u"Y", 20}})
            page.Add(BLOCK_CHECKMARK, name, CRect(x + 2, 2, x + 8, 8));
        for (auto [name, x] : {std::pair{u"Y", 0}, {u"X", 20}})
            page.Add(BLOCK_CHECKMARK, name, CRect(x + 2, 102, x + 8, 108));
        a->SetRegions(OneRegion(0, 0, 40, 10));
        b->SetRegions(OneRegion(0, 100, 40, 110));
        page.Blocks()->UpdateRadioGroups();
    } else if (c.change) {
        c.change(b);
    }
    CFormatContext context = Gathered({a, b});
    CPropertyMask expected = context.seen;
    expected.Clear(PROP_ORDER);
    expected.Clear(PROP_ONE_FIELD);
    if (c.bit >= 0)
        expected.Clear(c.bit);
    EXPECT_EQ(BitList(context.uniform), BitList(expected));
    // The value went back to neutral: a second gathering in the other order
    // gives the same record.
    EXPECT_EQ(Values(context), Values(Gathered({b, a})));
}

INSTANTIATE_TEST_SUITE_P(
    EveryValueType, OneDifference,
    ::testing::Values(
        CDifference{"comment", BLOCK_TEXT, PROP_COMMENT, [](IBlock* f) { f->SetComment(u"x"); }},
        CDifference{"required", BLOCK_TEXT, PROP_REQUIRED, [](IBlock* f) { f->SetRequired(1); }},
        CDifference{"readOnly", BLOCK_NUMBER, PROP_READ_ONLY, [](IBlock* f) { f->SetReadOnly(1); }},
        CDifference{"alignment", BLOCK_TEXT, PROP_HORIZONTAL_ALIGNMENT,
                    [](IBlock* f) { Format(f)->SetHorizontalAlignment(ALIGN_RIGHT); }},
        CDifference{"italic", BLOCK_DATE, PROP_ITALIC, [](IBlock* f) { Format(f)->SetAttributes(0, FORMAT_ITALIC); }},
        CDifference{"fieldMarking", BLOCK_TEXT, PROP_FIELD_MARKING,
                    [](IBlock* f) { Format(f)->SetHasCellsMarking(1); }},
        CDifference{"multipleRows", BLOCK_TEXT, PROP_HAS_CELLS_MARKING,
                    [](IBlock* f) { Format(f)->SetHasMultipleRows(1); }},
        CDifference{"rows", BLOCK_TEXT, PROP_ROWS_COUNT, [](IBlock* f) { Format(f)->SetRowsCount(3); }},
        CDifference{"upperCase", BLOCK_TEXT, PROP_UPPER_CASE,
                    [](IBlock* f) { dynamic_cast<IFormTextBlock*>(f)->SetUseUppercase(1); }},
        CDifference{"listValues", BLOCK_TEXT, PROP_LIST_VALUES,
                    [](IBlock* f) { dynamic_cast<IFormListBlock*>(f)->SetListItems(Strings({u"a"})); }},
        CDifference{"listMode", BLOCK_NUMBER, PROP_LIST_USE_MODE,
                    [](IBlock* f) { dynamic_cast<IFormListBlock*>(f)->SetUseListMode(LIST_USE); }},
        CDifference{"digits", BLOCK_NUMBER, PROP_DIGITS_AFTER_SEPARATOR,
                    [](IBlock* f) { Number(f)->SetDecimalPlaces(2); }},
        CDifference{"numberMaximum", BLOCK_NUMBER, PROP_MAXIMUM, [](IBlock* f) { Number(f)->SetMaxValue(u"9"); }},
        CDifference{"dateOrder", BLOCK_DATE, PROP_DATE_ORDER,
                    [](IBlock* f) {
                        CUnicodeString pattern;
                        Date(f)->GetDateFormat(pattern);
                        CDateFormatInfo info;
                        PatternToDateFormat(pattern, info);
                        info.order = doYearMonthDay;
                        Date(f)->SetDateFormat(DateFormatToPattern(info));
                    }},
        CDifference{"dateMinimum", BLOCK_DATE, PROP_MINIMUM, [](IBlock* f) { Date(f)->SetMinValue(Day(2020, 1, 2)); }},
        CDifference{"symbol", BLOCK_CHECKMARK, PROP_CHECKMARK_TYPE,
                    [](IBlock* f) { dynamic_cast<IFormCheckmarkBlock*>(f)->SetSymbol(SYMBOL_CROSS); }},
        CDifference{"members", BLOCK_RADIO_GROUP, PROP_GROUP_MEMBERS, nullptr}),
    [](const auto& info) { return std::string(info.param.what); });

struct CSeparatorCase {
    const char16_t* dateSeparator;
    const char16_t* numberSeparator;
    bool uniform;
};

class DateAndNumber : public ::testing::TestWithParam<CSeparatorCase> {};

TEST_P(DateAndNumber, ShareTheSeparatorAndHaveOneRow)
{
    CTestPage page;
    IBlock* date = page.Add(BLOCK_DATE, u"D");
    IBlock* number = page.Add(BLOCK_NUMBER, u"N");
    Date(date)->SetDateFormat(DateFormatToPattern(CDateFormatInfo(0, 4, GetParam().dateSeparator)));
    Number(number)->SetDecimalSeparator(GetParam().numberSeparator);
    CFormatContext context = Gathered({date, number});
    EXPECT_TRUE(context.seen.Test(PROP_SEPARATOR));
    EXPECT_EQ(context.uniform.Test(PROP_SEPARATOR), GetParam().uniform);
    EXPECT_EQ(Text(context.separator), GetParam().uniform ? GetParam().dateSeparator : u"");
    EXPECT_EQ(BitList(context.locked & Bits({PROP_FIELD_MARKING, PROP_HAS_CELLS_MARKING, PROP_CELLS_IN_ROW_COUNT,
                                              PROP_ROWS_COUNT})),
              "14,16");
    EXPECT_EQ(context.kinds, 2 | 8);
}

INSTANTIATE_TEST_SUITE_P(Separators, DateAndNumber,
                         ::testing::Values(CSeparatorCase{u".", u".", true}, CSeparatorCase{u".", u",", false},
                                           CSeparatorCase{u"/", u".", false}));

TEST(FormatContext, NamesLockOnTheSecondField)
{
    CTestPage page;
    IBlock* a = page.Add(BLOCK_TEXT, u"Same");
    IBlock* b = page.Add(BLOCK_TEXT, u"Same");
    const CPropertyMask names = Bits({PROP_NAME, PROP_COMMENT, PROP_SETTING_NAME});

    CFormatContext one = Gathered({a});
    EXPECT_EQ(BitList(one.locked & names), "");
    EXPECT_TRUE(one.locked.Test(PROP_ORDER));
    EXPECT_EQ(Text(one.orderText), u"1");
    EXPECT_EQ(one.oneField, a);

    CFormatContext two = Gathered({a, b});
    EXPECT_EQ(BitList(two.locked & names), "0,1,2");
    EXPECT_EQ(BitList(two.uniform & names), "0,1,2");
    EXPECT_EQ(Text(two.name), u"Same");
    EXPECT_FALSE(two.uniform.Test(PROP_ORDER));
    EXPECT_FALSE(two.uniform.Test(PROP_ONE_FIELD));
}

TEST(FormatContext, ViewLockLocksEverythingGathered)
{
    CTestPage page;
    std::vector<IBlock*> fields;
    for (int kind : {BLOCK_TEXT, BLOCK_DATE, BLOCK_CHECKMARK, BLOCK_RADIO_GROUP, BLOCK_NUMBER})
        fields.push_back(page.Add(kind, u"F"));
    for (IBlock* field : fields) {
        CFormatContext context;
        context.AddBlock(field, false, true);
        EXPECT_EQ(BitList(context.locked), BitList(context.seen)) << field->GetKind();
    }
}

struct CLockCase {
    int kind;
    bool fieldLocked;
    const char* lockedBits;
};

class Locks : public ::testing::TestWithParam<CLockCase> {};

// What one field, alone and in design mode, may not change.
TEST_P(Locks, OfOneField)
{
    CTestPage page;
    CFormatContext context;
    context.AddBlock(page.Add(GetParam().kind, u"F"), GetParam().fieldLocked, false);
    EXPECT_EQ(BitList(context.locked), GetParam().lockedBits);
}

INSTANTIATE_TEST_SUITE_P(
    ByKind, Locks,
    ::testing::Values(CLockCase{BLOCK_TEXT, false, "3"}, CLockCase{BLOCK_TEXT, true, "3,13,14,15,16"},
                      // A date's limits stay free when its page fixes it.
                      CLockCase{BLOCK_DATE, false, "3,14,16,31"},
                      CLockCase{BLOCK_DATE, true, "3,13,14,15,16,18,19,29,30,31"},
                      CLockCase{BLOCK_NUMBER, false, "3,14,16,31"},
                      CLockCase{BLOCK_NUMBER, true, "3,13,14,15,16,17,18,19,31"},
                      CLockCase{BLOCK_CHECKMARK, true, "3,23,31"}, CLockCase{BLOCK_RADIO_GROUP, false, "3,23,31"}));

struct CUpperCase {
    int textFlag;
    bool uniform;
};

class TextAndCheckmark : public ::testing::TestWithParam<CUpperCase> {};

TEST_P(TextAndCheckmark, UpperCaseIsZeroFromTheCheckmarkAndLocked)
{
    CTestPage page;
    IBlock* text = page.Add(BLOCK_TEXT, u"T");
    IBlock* checkmark = page.Add(BLOCK_CHECKMARK, u"C");
    dynamic_cast<IFormTextBlock*>(text)->SetUseUppercase(GetParam().textFlag);
    for (bool checkmarkFirst : {false, true}) {
        CFormatContext context = checkmarkFirst ? Gathered({checkmark, text}) : Gathered({text, checkmark});
        EXPECT_TRUE(context.seen.Test(PROP_UPPER_CASE));
        EXPECT_EQ(context.uniform.Test(PROP_UPPER_CASE), GetParam().uniform);
        EXPECT_EQ(context.upperCase, 0);
        EXPECT_TRUE(context.locked.Test(PROP_UPPER_CASE));
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, TextAndCheckmark, ::testing::Values(CUpperCase{0, true}, CUpperCase{1, false}));

TEST(FormatContext, BoldGoesToEveryFieldInOneUndoStep)
{
    CTestPage page;
    page.Attach();
    IBlock* fields[] = {page.Add(BLOCK_TEXT, u"T"), page.Add(BLOCK_DATE, u"D"), page.Add(BLOCK_NUMBER, u"N")};
    Format(fields[0])->SetAttributes(0, FORMAT_ITALIC);
    page.stack->Clear();
    const int32_t firstAttributes = Format(fields[0])->GetAttributes();
    std::vector<std::vector<uint8_t>> records;
    std::vector<std::u16string> before;
    for (IBlock* field : fields) {
        records.push_back(Record(field));
        before.push_back(Values(Gathered({field})));
    }

    CFormatContext context = Gathered({fields[0], fields[1], fields[2]});
    context.bold = 1;
    context.uniform.Set(PROP_BOLD);
    page.stack->BeginGroup();
    {
        CUndoGroupGuard group(page.stack);
        for (IBlock* field : fields)
            context.ApplyToBlock(field, Bits({PROP_BOLD}));
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(Format(fields[i])->GetAttributes() & FORMAT_BOLD, 0);
        CFormatContext after = Gathered({fields[i]});
        EXPECT_EQ(after.bold, 1);
        after.bold = 0;
        EXPECT_EQ(Values(after), before[i]) << i;
    }
    EXPECT_EQ(Format(fields[0])->GetAttributes(), firstAttributes | FORMAT_BOLD);
    EXPECT_EQ(page.Steps(), 1);
    page.stack->Undo();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Record(fields[i]), records[i]) << i;
}

TEST(FormatContext, AttributesAreSwitchedOffThroughTheirMask)
{
    CTestPage page;
    IBlock* field = page.Add(BLOCK_TEXT, u"T");
    Format(field)->SetAttributes(0, FORMAT_BOLD | FORMAT_UNDERLINE | FORMAT_AUTOSIZE_FONT);
    CFormatContext context = Gathered({field});
    context.underline = 0;
    context.italic = 1;
    context.ApplyToBlock(field, Bits({PROP_UNDERLINE, PROP_ITALIC}));
    EXPECT_EQ(Format(field)->GetAttributes(), FORMAT_BOLD | FORMAT_ITALIC | FORMAT_AUTOSIZE_FONT);
}

// Everything gathered from one field and applied to another of its kind makes
// the second read like the first: each property reaches its own setter.
TEST(FormatContext, AppliedPropertiesReadBackAlike)
{
    CTestPage page;
    for (int kind : {BLOCK_TEXT, BLOCK_DATE, BLOCK_NUMBER, BLOCK_CHECKMARK}) {
        IBlock* source = page.Add(kind, u"Source");
        IBlock* target = page.Add(kind, u"Target");
        source->SetComment(u"note");
        source->SetSettingName(u"Profile");
        source->SetRequired(1);
        source->SetReadOnly(1);
        if (IFormatInfo* f = Format(source)) {
            f->SetHorizontalAlignment(ALIGN_CENTER);
            f->SetVerticalAlignment(ALIGN_BOTTOM);
            f->SetFontName(u"Courier");
            f->SetFontSize(9);
            f->SetAttributes(0, FORMAT_STRIKEOUT | FORMAT_AUTOSIZE_FONT);
            f->SetHasCellsMarking(1);
            f->SetCellsInRowCount(7);
            if (kind == BLOCK_TEXT) {
                f->SetHasMultipleRows(1);
                f->SetRowsCount(2);
            }
        }
        if (auto* list = dynamic_cast<IFormListBlock*>(source)) {
            list->SetUseListMode(LIST_USE_ONLY);
            list->SetListItems(Strings({u"1;one", u"2;two"}));
            list->SetSortList(1);
        }
        if (kind == BLOCK_TEXT)
            dynamic_cast<IFormTextBlock*>(source)->SetUseUppercase(1);
        if (kind == BLOCK_DATE) {
            Date(source)->SetDateFormat(u"MM/dd/yy");
            Date(source)->SetMinValue(Day(2001, 2, 3));
            Date(source)->SetMaxValue(Day(2031, 4, 5));
            Date(source)->SetShowSeparator(1);
        }
        if (kind == BLOCK_NUMBER) {
            Number(source)->SetDecimalPlaces(3);
            Number(source)->SetDecimalSeparator(u",");
            Number(source)->SetShowSeparator(0);
            Number(source)->SetMinValue(u"-5");
            Number(source)->SetMaxValue(u"500");
        }
        if (kind == BLOCK_CHECKMARK)
            dynamic_cast<IFormCheckmarkBlock*>(source)->SetSymbol(SYMBOL_FILLED_CIRCLE);

        CFormatContext context = Gathered({source});
        context.ApplyToBlock(target, context.uniform);
        EXPECT_EQ(Values(Gathered({target})), Values(context)) << kind;
    }
}

TEST(FormatContext, DatePictureIsRebuiltFromItsParts)
{
    CTestPage page;
    IBlock* changed = page.Add(BLOCK_DATE, u"A");
    IBlock* kept = page.Add(BLOCK_DATE, u"B");
    Date(changed)->SetDateFormat(DateFormatToPattern(CDateFormatInfo(0, 4, u"")));
    Date(kept)->SetDateFormat(u"yyyy.MM.dd");
    CUnicodeString pattern;
    Date(changed)->GetDateFormat(pattern);
    ASSERT_EQ(Text(pattern), u"dd-MM-yyyy");

    CFormatContext context = Gathered({changed});
    context.yearDigits = 2;
    context.ApplyToBlock(changed, Bits({PROP_YEAR_DIGITS}));
    Date(changed)->GetDateFormat(pattern);
    EXPECT_EQ(Text(pattern), u"dd-MM-yy");

    context = Gathered({kept});
    context.bold = 1;
    context.ApplyToBlock(kept, Bits({PROP_BOLD}));
    Date(kept)->GetDateFormat(pattern);
    EXPECT_EQ(Text(pattern), u"yyyy.MM.dd");
    EXPECT_NE(Format(kept)->GetAttributes() & FORMAT_BOLD, 0);
}

TEST(FormatContext, WithoutSelectionTheFormatOfNewFieldsChanges)
{
    CTestPage page;
    page.Attach();
    IBlock* field = page.Add(BLOCK_TEXT, u"T");
    IFormatInfo* newFields = page.layout.Get();
    newFields->SetFontName(u"Arial");
    newFields->SetCellsInRowCount(5);
    const std::vector<uint8_t> fieldRecord = Record(field);

    CFormatContext context;
    context.AddFormat(newFields, false);
    context.AddMarking(newFields, true);
    EXPECT_EQ(BitList(context.seen), "4,5,6,7,8,9,10,11,12,13,14,15,16");
    EXPECT_EQ(BitList(context.locked), "13,14,15,16");
    EXPECT_EQ(Text(context.fontName), u"Arial");
    EXPECT_EQ(context.cellsInRowCount, 5);

    context.bold = 1;
    context.fontSize = 20;
    context.rowsCount = 4;
    context.ApplyToFormat(newFields, Bits({PROP_BOLD, PROP_FONT_SIZE, PROP_ROWS_COUNT}));
    EXPECT_EQ(newFields->GetAttributes() & FORMAT_BOLD, FORMAT_BOLD);
    EXPECT_EQ(newFields->GetFontSize(), 20);
    EXPECT_EQ(newFields->GetRowsCount(), 4);
    EXPECT_EQ(Text(newFields->GetFontName()), u"Arial");
    EXPECT_EQ(Record(field), fieldRecord);
}

TEST(FormatContext, GroupMembersTakeTheStoredOrderInOneStep)
{
    CTestPage page;
    page.Attach();
    IBlock* group = page.Add(BLOCK_RADIO_GROUP, u"G", CRect(0, 0, 100, 20));
    page.Add(BLOCK_TEXT, u"T", CRect(0, 50, 10, 60));
    for (auto [name, x] : {std::pair{u"A", 0}, {u"B", 30}, {u"C", 60}})
        page.Add(BLOCK_CHECKMARK, name, CRect(x + 2, 2, x + 12, 12));
    page.Blocks()->UpdateRadioGroups();
    page.stack->Clear();

    CFormatContext context = Gathered({group});
    EXPECT_EQ(Join(context.groupMembers), u"A|B|C");
    context.groupMembers = Strings({u"C", u"A", u"B"});
    context.ApplyToBlock(group, Bits({PROP_GROUP_MEMBERS}));
    EXPECT_EQ(page.Names(), u"G,T,C,A,B");
    EXPECT_EQ(Join(Gathered({group}).groupMembers), u"C|A|B");
    EXPECT_EQ(page.Steps(), 1);
    page.stack->Undo();
    EXPECT_EQ(page.Names(), u"G,T,A,B,C");

    // A stored name that is no member would put two fields on one place.
    context.groupMembers = Strings({u"C", u"T", u"B"});
    EXPECT_TRUE(Caught<CInternalError>([&] { context.ApplyToBlock(group, Bits({PROP_GROUP_MEMBERS})); }));
    EXPECT_EQ(page.Names(), u"G,T,A,B,C");
}

TEST(FormatContext, ApplyingWhatIsNotUniformIsAnInternalError)
{
    CTestPage page;
    IBlock* a = page.Add(BLOCK_TEXT, u"A");
    IBlock* b = page.Add(BLOCK_TEXT, u"B");
    Format(b)->SetFontSize(30);
    CFormatContext context = Gathered({a, b});
    EXPECT_TRUE(Caught<CInternalError>([&] { context.ApplyToBlock(a, Bits({PROP_FONT_SIZE})); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { context.ApplyToFormat(Format(a), Bits({PROP_FONT_SIZE})); }));
    EXPECT_EQ(Format(a)->GetFontSize(), 12);
    EXPECT_TRUE(Caught<CInternalError>([&] { context.AddBlock(page.Add(BLOCK_LIST, u"L"), false, false); }));
}
