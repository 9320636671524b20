// The field editors' rules without a window: font scale, caret after a
// refusal, list items, columns and limits, and the date editor's format.

#include "FieldEditRules.h"

#include "FieldFormat.h"

#include "Reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace NObj;
using namespace NObj::Testing;

namespace {

CStrings Strings(std::initializer_list<const char16_t*> texts)
{
    CStrings strings;
    for (const char16_t* text : texts)
        strings.Add(CUnicodeString(text));
    return strings;
}

TEST(FieldEditRules, FontSizesRoundHalvesUp)
{
    const struct {
        int points, num, den, shown;
    } cases[] = {{12, 3, 2, 18}, {12, 5, 4, 15}, {10, 1, 3, 3}, {9, 1, 3, 3},  {9, 1, 2, 5},
                 {7, 1, 2, 4},   {1, 1, 4, 1},   {12, 1, 1, 12}, {2000000000, 2, 1, INT32_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(ScaleFontPoints(c.points, c.num, c.den), c.shown) << c.points << " at " << c.num << "/" << c.den;

    EXPECT_TRUE(IsSameScale(2, 4, 1, 2));
    EXPECT_TRUE(IsSameScale(2000000000, 2000000000, 1, 1)); // the products need 64 bits
    EXPECT_FALSE(IsSameScale(3, 4, 1, 2));
}

TEST(FieldEditRules, ARefusedChangePutsTheCaretWhereItWasMade)
{
    const struct {
        const char* what;
        int selection, previous, refused, caret;
    } cases[] = {
        {"a letter typed after the first digit of 12", 2, 2, 3, 1},
        {"Enter at the end of ab, cd", 6, 5, 6, 5},
        {"a paste of three at the start", 3, 4, 7, 0},
        {"a deletion of two at 3", 3, 6, 4, 5},
        {"nothing before the text", 0, 0, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRefusedCaret(c.selection, c.previous, c.refused), c.caret) << c.what;
}

TEST(FieldEditRules, TextFieldsEditSeveralRowsFromTheTop)
{
    const struct {
        int cells, rows;
        int16_t v;
        int align, limit;
    } cases[] = {
        {5, 0, ALIGN_BOTTOM, ALIGN_BOTTOM, 5}, {0, 0, ALIGN_BASELINE, ALIGN_BASELINE, 0},
        {5, 2, ALIGN_BOTTOM, ALIGN_TOP, 0},    {0, 3, ALIGN_BASELINE, ALIGN_TOP, 0},
    };
    for (const auto& c : cases) {
        CPtr<CFormTextBlock> field = TextField(c.cells, c.rows, ALIGN_LEFT, c.v);
        EXPECT_EQ(GetVertAlign(field), c.align) << c.cells << "/" << c.rows;
        EXPECT_EQ(GetTextEditLimit(field), c.limit) << c.cells << "/" << c.rows;
    }
    CPtr<CFormTextBlock> field = TextField(0, 0);
    field->SetAttributes(0xFF, FORMAT_BOLD | FORMAT_STRIKEOUT | 0x40);
    EXPECT_EQ(GetFormatEffects(field), uint32_t(FORMAT_BOLD | FORMAT_STRIKEOUT));
}

TEST(FieldEditRules, SortingIsByCodeUnitsWhateverTheOrder)
{
    std::mt19937 random(7);
    for (int count : {0, 1, 2, 8, 9, 40, 500}) {
        std::vector<std::u16string> texts;
        for (int i = 0; i < count; ++i)
            texts.push_back(std::u16string(1, char16_t(u'A' + random() % 60)) + (i % 3 ? u"" : u"x"));
        // Sorted, reversed and all alike runs too.
        for (int order = 0; order < 3; ++order) {
            std::vector<std::u16string> given = texts;
            if (order == 1)
                std::sort(given.rbegin(), given.rend());
            if (order == 2)
                std::fill(given.begin(), given.end(), u"same");
            CStrings strings;
            for (const std::u16string& text : given)
                strings.Add(CUnicodeString(text.c_str()));
            SortStrings(strings);
            std::vector<std::u16string> expected = given;
            std::sort(expected.begin(), expected.end());
            std::vector<std::u16string> sorted;
            for (const CUnicodeString& text : strings)
                sorted.push_back(Text(text));
            EXPECT_EQ(sorted, expected) << count << " in order " << order;
        }
    }
    EXPECT_TRUE(EqualStringArrays(Strings({u"a", u"b"}), Strings({u"a", u"b"})));
    EXPECT_FALSE(EqualStringArrays(Strings({u"a", u"b"}), Strings({u"b", u"a"})));
    EXPECT_FALSE(EqualStringArrays(Strings({u"a"}), Strings({u"a", u"a"})));
    EXPECT_FALSE(EqualStringArrays(Strings({u"A"}), Strings({u"a"})));
}

TEST(FieldEditRules, ListItemsStoreTheirCodesAndShowBothColumns)
{
    const struct {
        const char16_t* item;
        const char16_t* picked;
        const char16_t* dropped;
        const char16_t* closed;
    } cases[] = {
        {u"12;Vilnius", u"12", u"12\t\u2013\tVilnius", u"12"},
        {u";x", u";x", u";x", u";x"},
        {u" 1 ;w", u"1", u" 1 \t\u2013\tw", u" 1 "},
        {u"a;b;c", u"a", u"a\t\u2013\tb;c", u"a"},
        {u" plain ", u"plain", u" plain ", u" plain "},
    };
    for (const auto& c : cases) {
        const CUnicodeString item(c.item);
        EXPECT_EQ(Text(GetPickedValue(item)), c.picked);
        EXPECT_EQ(Text(GetListRowText(item, true)), c.dropped);
        EXPECT_EQ(Text(GetListRowText(item, false)), c.closed);
    }

    // 10 pixels a character before the last ";", 12 for each of the longest.
    const CListColumns columns = GetListColumns(Strings({u"12;Vilnius", u"37;Kaunas", u"123;x"}), 16);
    EXPECT_EQ(columns.firstColumnWidth, 16 + 30);
    EXPECT_EQ(columns.dropDownWidth, 32 + 30 + 12 * 10 + 24);
    EXPECT_EQ(GetListColumns(CStrings(), 16).dropDownWidth, 32 + 24);

    // The exact text first, then the first code.
    const CStrings items = Strings({u"37;Kaunas", u"37", u"12;Vilnius"});
    EXPECT_EQ(FindListItem(items, CUnicodeString(u"37")), 1);
    EXPECT_EQ(FindListItem(items, CUnicodeString(u"12")), 2);
    EXPECT_EQ(FindListItem(items, CUnicodeString(u"37;Kaunas")), 0);
    EXPECT_EQ(FindListItem(items, CUnicodeString(u"Kaunas")), -1);
}

TEST(FieldEditRules, ListCellsLimitToAllTheirRows)
{
    const struct {
        int cells, rows, limit;
    } cases[] = {{6, 0, 6}, {6, 2, 12}, {0, 2, 0}, {0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetListEditLimit(TextField(c.cells, c.rows)), c.limit) << c.cells << "/" << c.rows;
}

} // namespace
