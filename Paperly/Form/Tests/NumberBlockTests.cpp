/*
 * Tests the number field from typing to storage. SetText decides what is accepted and how it is
 * written down, the display text spreads the stored value over character cells, and Check judges
 * that value against limits and cells later on. Because SetText does not apply the limits, a value
 * can be accepted first and reported afterwards. The remaining tests follow value and format
 * through undo, copying, the archive and the field's XML. NumberField builds the usual field, with
 * a comma as its decimal separator.
 */
#include "BlockTestSupport.h"
#include "FormNumberBlock.h"
#include "QwMessages.h"

#include "LocaleNames.h"

#include "LibraryMessages.h"
#include "ObjectChecks.h"

using namespace NObj;
using namespace NObj::Testing;
using namespace FormTesting;
using namespace PaperlyTesting;

namespace {

struct CNumberSetup {
    int places;
    int cells; // 0: no cells marking
    bool import = false;
};

CPtr<CFormNumberBlock> NumberField(CNumberSetup setup)
{
    CPtr<CFormNumberBlock> field = new CFormNumberBlock;
    // Set explicitly because a new field takes its separator from the locale, and the expected
    // texts would then depend on the machine.
    field->SetDecimalSeparator(u",");
    field->SetDecimalPlaces(setup.places);
    if (setup.cells) {
        field->SetHasCellsMarking(1);
        field->SetCellsInRowCount(setup.cells);
    }
    field->SetImportMode(setup.import);
    return field;
}

class NumberBlock : public ::testing::Test {
protected:
    // The Check tests compare whole message texts, so the language must be fixed before any field
    // is used.
    NumberBlock() { EnglishFieldMessages(); }
};

TEST_F(NumberBlock, SetText)
{
    struct {
        CNumberSetup setup;
        // With 1, a typed point is turned into the field's comma. With 0, a field with two places
        // and no import refuses "12.5", although import still takes "12;34" as 12,34.
        int normalise;
        const char16_t* before;
        const char16_t* input;
        bool accepted;
        // Refused input does not always leave the old value: a malformed number keeps it, while a
        // failed import or a number longer than the cells empties the field. Padding is applied
        // only where it fits: "12,5" grows to the five characters "12,50" in six cells but stays
        // as it is in four.
        const char16_t* stored;
    } const cases[] = {
        // Typed with either decimal point, stored with the field's.
        {{2, 0}, 1, u"", u"12.5", true, u"12,5"},
        {{2, 0}, 1, u"", u"12,5", true, u"12,5"},
        {{2, 0}, 1, u"", u"12.", true, u"12"},
        {{2, 0}, 1, u"7", u"12,345", false, u"7"},
        // Imported: too many fraction digits or characters empty the field.
        {{2, 0, true}, 0, u"7", u"12,345", false, u""},
        {{2, 0, true}, 0, u"", u"12;34", true, u"12,34"},
        {{2, 3, true}, 0, u"7", u"1234", false, u""},
        // No decimal places: rounded half away from zero.
        {{0, 0}, 0, u"", u"2,5", true, u"3"},
        {{0, 0}, 0, u"", u"-2,5", true, u"-3"},
        {{0, 0}, 0, u"", u"2.4", true, u"2"},
        {{0, 0}, 0, u"", u"007", true, u"007"},
        // Cells: padded fraction, too long refused.
        {{2, 6}, 1, u"", u"12,5", true, u"12,50"},
        {{2, 6}, 1, u"", u"-1", true, u"-1,00"},
        {{2, 4}, 1, u"", u"123", true, u"123"},
        {{2, 4}, 1, u"", u"12,5", true, u"12,5"},
        {{2, 4}, 1, u"1", u"12345", false, u""},
        // Malformed input is refused and the value stays.
        {{2, 0}, 1, u"5", u"--1", false, u"5"},
        {{2, 0}, 1, u"5", u"1-", false, u"5"},
        {{2, 0}, 1, u"5", u"-,", false, u"5"},
        {{2, 0}, 1, u"5", u"-.5", false, u"5"},
        {{2, 0}, 1, u"5", u"1,2.3", false, u"5"},
        {{2, 0}, 1, u"5", u"12a", false, u"5"},
        {{2, 0}, 1, u"5", u",5", false, u"5"},
        {{2, 0}, 1, u"", u"-1", true, u"-1"},
        // Not normalised, "12.5" does not split at the field's separator.
        {{2, 0}, 0, u"5", u"12.5", false, u"5"},
        {{2, 0}, 1, u"5", u"", true, u""},
    };
    for (const auto& c : cases) {
        CPtr<CFormNumberBlock> field = NumberField(c.setup);
        // The earlier value has to go in under the typing rules; import mode is switched on only
        // for the input being tested.
        field->SetImportMode(false);
        field->SetText(c.before, 1);
        field->SetImportMode(c.setup.import);
        const std::string name = Narrow(c.input) + " places " + std::to_string(c.setup.places);
        EXPECT_EQ(field->SetText(c.input, c.normalise), c.accepted) << name;
        EXPECT_EQ(field->IsInputRefused(), !c.accepted) << name;
        EXPECT_EQ(Text(field->GetText()), c.stored) << name;
    }
}

TEST_F(NumberBlock, EditingTextFollowsTheInput)
{
    CPtr<CFormNumberBlock> field = NumberField({2, 0});
    ASSERT_TRUE(field->SetText(u"12.5", 1));
    // The editing text already has the field's comma, so it differs from what was typed; typing
    // the comma directly makes the two agree.
    EXPECT_EQ(Text(field->GetEditingText()), u"12,5");
    EXPECT_FALSE(field->IsShownAsTyped());
    ASSERT_TRUE(field->SetText(u"12,5", 1));
    EXPECT_TRUE(field->IsShownAsTyped());
    // Deleting the integer part in the editor leaves the fraction.
    ASSERT_TRUE(field->SetText(u",5", 1));
    // The SetText table refuses ",5" over a stored "5". Here it is accepted because "12,5" was
    // stored before, so the result depends on the previous value.
    EXPECT_EQ(Text(field->GetText()), u",5");
    // Too many fraction digits: the editing text keeps what was typed before.
    field->GetEditingText() = CUnicodeString();
    EXPECT_FALSE(field->SetText(u"1,234", 1));
    // The editing text was emptied just before the call, so the refused input must have put the
    // stored ",5" back.
    EXPECT_EQ(Text(field->GetEditingText()), u",5");
}

TEST_F(NumberBlock, DisplayTextFillsTheCells)
{
    // Of the six cells, one goes to the separator and two to the decimals, which leaves three for
    // the integer part. Alignment moves digits only within those three.
    CPtr<CFormNumberBlock> field = NumberField({2, 6});
    field->SetHorizontalAlignment(ALIGN_RIGHT);
    ASSERT_TRUE(field->SetText(u"12,5", 1));
    // Text for display and stored text are both read with GetText; the interface it is called
    // through decides which one comes back.
    IBaseTextBlock* display = field.Get();
    EXPECT_EQ(Text(display->GetText()), u" 12,50");
    field->SetShowSeparator(0);
    EXPECT_EQ(Text(display->GetText()), u" 12 50");
    field->SetHorizontalAlignment(ALIGN_LEFT);
    // The integer part fills its three cells as "12 ", then comes the blank separator cell, then
    // "50", hence two spaces in the middle.
    EXPECT_EQ(Text(display->GetText()), u"12  50");
    field->SetHorizontalAlignment(ALIGN_CENTER);
    field->SetShowSeparator(1);
    ASSERT_TRUE(field->SetText(u"5", 1));
    EXPECT_EQ(Text(display->GetText()), u" 5 ,00");
    // The stored value stays as IBlock gives it.
    IBlock* block = field.Get();
    EXPECT_EQ(Text(block->GetText()), u"5,00");
}

TEST_F(NumberBlock, ChecksNumberRangeAndCells)
{
    struct {
        CNumberSetup setup;
        const char16_t* min;
        const char16_t* max;
        const char16_t* value;
        const char16_t* messages;
    } const cases[] = {
        {{4, 0}, u"10", u"20", u"20,0000", u""},
        {{4, 0}, u"10", u"20", u"10", u""},
        {{4, 0}, u"10", u"20", u"20,0001", u"The field value is outside the range (10 - 20)"},
        {{4, 0}, u"10", u"", u"9,9999", u"The field value is outside the range (10 - )"},
        {{0, 0}, u"", u"", u"99999999999999999999", u"The field value is outside the range ( - )"},
        {{2, 4}, u"", u"", u"12,5", u"Not enough character cells for integer part."},
        {{2, 4}, u"", u"", u"1,5", u""},
        {{0, 3}, u"", u"", u"123", u""},
    };
    // Both limits are inclusive, and an empty one does not restrict the value, but a number too
    // large to be held is out of range even without limits. With four cells and two places, one
    // cell is left for the integer part: "1,5" passes and "12,5" does not.
    for (const auto& c : cases) {
        CPtr<CFormNumberBlock> field = NumberField(c.setup);
        field->SetMinValue(c.min);
        field->SetMaxValue(c.max);
        // A value outside the limits is still accepted here; only Check below reports it.
        ASSERT_TRUE(field->SetText(c.value, 1)) << Narrow(c.value);
        CStrings messages;
        field->Check(messages);
        EXPECT_EQ(Join(messages), c.messages) << Narrow(c.value);
    }
}

TEST_F(NumberBlock, StoredTextThatIsNoNumber)
{
    CPtr<CFormNumberBlock> field = NumberField({2, 0});
    ASSERT_TRUE(field->SetText(u"12,5", 1));
    // Changing the separator does not rewrite the stored "12,5", which can then no longer be read
    // as a number.
    field->SetDecimalSeparator(u".");
    CStrings messages;
    field->Check(messages);
    EXPECT_EQ(Join(messages), u"Number contains invalid characters or is out of range "
                              u"(-922337203685477.5807 - 922337203685477.5807).");
}

TEST_F(NumberBlock, LimitThatIsNoNumberIsReportedOnceAndIgnored)
{
    CRecordingHandler handler;
    // The handler is declared first and therefore destroyed last, so it outlives the switcher that
    // points to it.
    CMessageHandlerSwitcher switcher(&handler);
    CPtr<CFormNumberBlock> field = NumberField({0, 0});
    field->SetName(u"Amount");
    field->SetMinValue(u"ten");
    field->SetMaxValue(u"20");
    ASSERT_TRUE(field->SetText(u"5", 1));
    // Checks twice, since a bad limit goes to the message handler at the first check only and
    // never into the field's own messages.
    for (int i = 0; i < 2; ++i) {
        CStrings messages;
        field->Check(messages);
        EXPECT_EQ(Join(messages), u"");
    }
    ASSERT_EQ(handler.texts.size(), 1u);
    EXPECT_NE(handler.texts[0].find(u"ten"), std::u16string::npos);
    // The good limit still holds.
    ASSERT_TRUE(field->SetText(u"21", 1));
    CStrings messages;
    field->Check(messages);
    // The range quotes the limits as they were entered, so "ten" appears although it is ignored;
    // 21 is refused because of the 20.
    EXPECT_EQ(Join(messages), u"The field value is outside the range (ten - 20)");
}

TEST_F(NumberBlock, SeparatorIsOneCharacter)
{
    CPtr<CFormNumberBlock> field = NumberField({2, 0});
    // The second text begins with the valid separator, so the length must be checked and not just
    // the first character. A refused separator leaves the old one in place.
    for (const char16_t* bad : {u"", u",,", u"ab"})
        ExpectCheck(ERR_QW_INCORRECT_DECIMAL_SEPARATOR_LENGHT, [&] { field->SetDecimalSeparator(bad); });
    EXPECT_EQ(Text(field->GetDecimalSeparator()), u",");
}

TEST_F(NumberBlock, DefaultSeparatorIsTheLocales)
{
    CLocaleScope locale(LithuanianLocale());
    CPtr<CFormNumberBlock> field = new CFormNumberBlock;
    EXPECT_EQ(Text(field->GetDecimalSeparator()), u",");
    EXPECT_EQ(field->GetShowSeparator(), 1);
    EXPECT_EQ(field->GetDecimalPlaces(), 0);
}

TEST_F(NumberBlock, UndoRestoresValueAndFormat)
{
    // English uses a point, so setting the comma below is a real change and counts as an undo
    // step.
    CLocaleScope locale(EnglishLocale());
    CFieldOnPage<CFormNumberBlock> page;
    page.field->SetDecimalSeparator(u",");
    page.field->SetDecimalPlaces(2);
    ASSERT_TRUE(page.field->SetText(u"1,5", 1));
    EXPECT_FALSE(page.field->SetText(u"x", 1));
    ASSERT_TRUE(page.field->SetText(u"1,5", 1));
    page.field->SetMaxValue(u"9");
    // The four steps are separator, places, value and maximum. The refused "x" and the repeated
    // "1,5" add none, or two undos would not be enough to empty the value.
    EXPECT_EQ(page.Steps(), 4);
    page.stack->Undo();
    page.stack->Undo();
    EXPECT_EQ(Text(page.field->GetText()), u"");
    EXPECT_EQ(Text(page.field->GetMaxValue()), u"");
    page.stack->Undo();
    EXPECT_EQ(page.field->GetDecimalPlaces(), 0);
}

TEST_F(NumberBlock, CopiesFormatLimitsAndValue)
{
    CPtr<CFormNumberBlock> source = NumberField({3, 0});
    source->SetMinValue(u"1");
    source->SetMaxValue(u"2");
    source->SetShowSeparator(0);
    ASSERT_TRUE(source->SetText(u"1,125", 1));

    // Starts with no decimal places, so that it shows which copy call brings the format over:
    // CopyFrom takes the limits and leaves the places at 0, CopyAttributes sets them to 3.
    CPtr<CFormNumberBlock> copy = NumberField({0, 0});
    copy->CopyFrom(source);
    EXPECT_EQ(Text(copy->GetMinValue()), u"1");
    EXPECT_EQ(Text(copy->GetMaxValue()), u"2");
    EXPECT_EQ(copy->GetDecimalPlaces(), 0);
    copy->CopyAttributes(source);
    EXPECT_EQ(copy->GetDecimalPlaces(), 3);
    EXPECT_EQ(copy->GetShowSeparator(), 0);
    copy->CopyValue(source);
    EXPECT_EQ(Text(copy->GetText()), u"1,125");
}

TEST_F(NumberBlock, RecordRoundTripAndVersions)
{
    CPtr<CFormNumberBlock> field = NumberField({2, 0});
    field->SetRegions(OneRegion(0, 0, 10, 10));
    field->SetMinValue(u"-1");
    field->SetMaxValue(u"1");
    ASSERT_TRUE(field->SetText(u"0,5", 1));
    CPtr<CFormNumberBlock> loaded = LoadField<CFormNumberBlock>(StoreField(field.Get()));
    EXPECT_EQ(Text(loaded->GetText()), u"0,5");
    EXPECT_EQ(Text(loaded->GetMinValue()), u"-1");
    EXPECT_EQ(Text(loaded->GetMaxValue()), u"1");
    EXPECT_EQ(loaded->GetDecimalPlaces(), 2);
    EXPECT_EQ(Text(loaded->GetDecimalSeparator()), u",");

    // Writes a record by hand so that the version number can be chosen; the order of the values
    // must match what the field reads.
    auto record = [](int version) {
        CPtr<CFormNumberBlock> common = new CFormNumberBlock;
        return StoreToBytes([&](CArchive& archive) {
            archive.SerializeVersion(version);
            // The qualified call writes the base part alone. A virtual call would add the number
            // field's own data, which is written by hand below.
            common->CFormattedBlock::Serialize(archive, false);
            // The limits are stored here as narrow strings, and a version 0 record must still load
            // them as the same text.
            archive << CUnicodeString(u".") << int32_t(1) << int32_t(1) << CString("0") << CString("9");
            archive << CUnicodeString(u"4.5");
        });
    };
    CPtr<CFormNumberBlock> old = LoadField<CFormNumberBlock>(record(0));
    EXPECT_EQ(Text(old->GetMinValue()), u"0");
    EXPECT_EQ(Text(old->GetMaxValue()), u"9");
    EXPECT_EQ(Text(old->GetText()), u"4.5");
    // The same bytes under version 2 must be refused by the version number itself, not by a later
    // read error.
    ExpectCheck(ERR_BAD_ARCHIVE_VERSION, [&] { LoadField<CFormNumberBlock>(record(2)); },
                MSG_MEMORY_FILE.UnicodeStr());
}

TEST_F(NumberBlock, FieldXml)
{
    CPtr<CFormNumberBlock> field = NumberField({2, 0});
    field->SetRegions(OneRegion(0, 0, 10, 10));
    // A limit is kept as plain text even when it is no number, so the ampersand reaches the XML
    // and must be escaped there.
    field->SetMinValue(u"1&2");
    const std::u16string xml = Text(field->GetFieldDefXml());
    EXPECT_NE(xml.find(u"\n<DecimalPlaces>2</DecimalPlaces>\n<DecimalSeparator>,</DecimalSeparator>\n"
                       u"<ShowSeparator>true</ShowSeparator>\n<MinValue>1&amp;2</MinValue>\n<MaxValue></MaxValue>"),
              std::u16string::npos)
        << Narrow(field->GetFieldDefXml());
    // The constructor accepts a block kind but must reject one that belongs to another type of
    // field.
    EXPECT_TRUE(Caught<CInternalError>([] { CFormNumberBlock wrongKind(BLOCK_DATE); }));
}

} // namespace
