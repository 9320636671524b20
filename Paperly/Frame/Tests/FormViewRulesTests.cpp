/*
 * Checks the rules that decide what a form view permits and shows: tools, field editors,
 * alignment, image, zoom and format commands, and the texts of the status panes. Tools, editors
 * and alignment run tables of cases through parameterized tests, while the other tests call their
 * functions directly. Commands arrive as plain numbers, and one that a function does not handle is
 * expected to raise CInternalError. The format and font functions also write into the
 * CFormatContext they are given, so the order of calls inside those tests matters.
 */
#include "FormViewRules.h"
#include "StatusPanes.h"

#include "FrameTestSupport.h"

#include "FormattedBlockBase.h"

#include "LibraryMessages.h"
#include "Reports.h"

#include <string>
#include <vector>

using namespace NObj;
using namespace NObj::Testing;
using namespace FrameTesting;

namespace {

// The order counts: the test collects the allowed tools in this order and compares whole vectors,
// so the expected lists in the table have to keep it.
const int kTools[] = {TOOL_SELECTION, TOOL_TEXT,         TOOL_DATE,         TOOL_CHECKMARK,
                      TOOL_NUMBER,    TOOL_RADIO_GROUP,  TOOL_FIELD_EDITOR, TOOL_RENUMBER};

struct CToolCase {
    const char* what;
    bool published;
    // The rows use 1 for designing a form and 2 for filling it in.
    int mode;
    bool layout;
    std::vector<int> allowed;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name when a case fails;
// without it the message would show the raw bytes of the struct.
void PrintTo(const CToolCase& c, std::ostream* os)
{
    *os << c.what;
}

class Tools : public ::testing::TestWithParam<CToolCase> {};

TEST_P(Tools, AllowedByModeAndPublication)
{
    const CToolCase& c = GetParam();
    std::vector<int> allowed;
    // Asking about every tool in the array, not just the expected ones, makes a wrongly allowed
    // tool fail the case as surely as a missing one.
    for (int tool : kTools)
        if (IsToolAllowed(tool, c.published, c.mode, c.layout))
            allowed.push_back(tool);
    EXPECT_EQ(allowed, c.allowed);
}

// Publication cuts designing from seven tools to TOOL_SELECTION but leaves filling with its field
// editor, and a design view without a layout gets nothing. The lambda makes the case name part of
// the test name, so it must be unique in the table and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Permission, Tools,
    ::testing::Values(CToolCase{"publishedDesign", true, 1, true, {TOOL_SELECTION}},
                      CToolCase{"publishedFilling", true, 2, true, {TOOL_FIELD_EDITOR}},
                      CToolCase{"noLayout", false, 1, false, {}},
                      CToolCase{"design", false, 1, true,
                                {TOOL_SELECTION, TOOL_TEXT, TOOL_DATE, TOOL_CHECKMARK, TOOL_NUMBER, TOOL_RADIO_GROUP,
                                 TOOL_RENUMBER}},
                      CToolCase{"filling", false, 2, true, {TOOL_FIELD_EDITOR}}),
    [](const auto& info) { return std::string(info.param.what); });

struct CEditorCase {
    const char* what;
    int kind;
    // Here 0 leads to the plain editor, 1 and 2 to the list editor. The value reaches only fields
    // that implement IFormListBlock.
    int listMode;
    bool readOnly;
    bool signedData;
    TEditorKind editor;
    // Which editor the open one counts as: text, list, date.
    bool text, list, date;
};

void PrintTo(const CEditorCase& c, std::ostream* os)
{
    *os << c.what;
}

class Editors : public ::testing::TestWithParam<CEditorCase> {};

TEST_P(Editors, ChosenByKindAndListMode)
{
    const CEditorCase& c = GetParam();
    CPtr<CShellBlock> field = CreateBlockOfKind(c.kind, nullptr);
    if (auto* list = dynamic_cast<IFormListBlock*>(field.Get()))
        list->SetUseListMode(c.listMode);
    field->SetReadOnly(c.readOnly);
    // The signed state is an argument of ChooseEditor alone. The three queries below see just the
    // field, which is why a signed date field gets editorNone and still counts as a date.
    EXPECT_EQ(ChooseEditor(field, c.signedData), c.editor);
    EXPECT_EQ(IsTextEditorActive(field), c.text);
    EXPECT_EQ(IsListEditorActive(field), c.list);
    EXPECT_EQ(IsDateEditorActive(field), c.date);
}

// The editor and the three flags are separate expectations: a read-only text field opens no editor
// yet counts as text, while a checkmark has an editor of its own and counts as none of the three.
INSTANTIATE_TEST_SUITE_P(
    ByField, Editors,
    ::testing::Values(CEditorCase{"text", BLOCK_TEXT, 0, false, false, editorText, true, false, false},
                      CEditorCase{"textList", BLOCK_TEXT, 1, false, false, editorList, false, true, false},
                      // A list editor for list-use mode 2 counts as neither.
                      CEditorCase{"numberListOnly", BLOCK_NUMBER, 2, false, false, editorList, false, false, false},
                      CEditorCase{"number", BLOCK_NUMBER, 0, false, false, editorText, true, false, false},
                      CEditorCase{"date", BLOCK_DATE, 0, false, false, editorDate, false, false, true},
                      CEditorCase{"checkmark", BLOCK_CHECKMARK, 0, false, false, editorCheckmark, false, false, false},
                      CEditorCase{"readOnly", BLOCK_TEXT, 0, true, false, editorNone, true, false, false},
                      CEditorCase{"signed", BLOCK_DATE, 0, false, true, editorNone, false, false, true},
                      CEditorCase{"listField", BLOCK_LIST, 0, false, false, editorNone, false, false, false},
                      CEditorCase{"radioGroup", BLOCK_RADIO_GROUP, 0, false, false, editorNone, false, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

// A plain test may share the fixture's name because the parameterized cases run under the ByField
// prefix and so form another suite.
TEST(Editors, NoneIsOpenWithoutAField)
{
    EXPECT_FALSE(IsTextEditorActive(nullptr));
    EXPECT_FALSE(IsListEditorActive(nullptr));
    EXPECT_FALSE(IsDateEditorActive(nullptr));
}

struct CAlignCase {
    int command;
    CRect r;
    CRect expected;
};

class Align : public ::testing::TestWithParam<CAlignCase> {};

// The anchor is (500, 400, 600, 450) on a page of 1000 x 800.
TEST_P(Align, ToTheAnchorInsideThePage)
{
    EXPECT_EQ(UnicodeStr(AlignRect(GetParam().command, CRect(500, 400, 600, 450), GetParam().r, CSize(1000, 800))),
              UnicodeStr(GetParam().expected));
}

// Commands 40040 to 40042 go by the anchor's left edge, right edge and middle, 40043 to 40045 by
// its top, bottom and middle, and 40046 to 40048 copy its width, height or both. A result over the
// page edge is shifted, not cut. With 40042 the anchor's middle is 550 and half of 11 is 5, so
// left becomes 545. With 40044 a height of 500 ending at 450 would start at -50, so it moves to 0.
// With 40046 a right edge of 1050 moves back by 50.
INSTANTIATE_TEST_SUITE_P(
    Commands, Align,
    ::testing::Values(CAlignCase{40040, CRect(10, 10, 110, 60), CRect(500, 10, 600, 60)},
                      // Too wide to stand at the anchor's left edge: pushed back inside.
                      CAlignCase{40040, CRect(0, 100, 600, 150), CRect(400, 100, 1000, 150)},
                      CAlignCase{40041, CRect(10, 10, 30, 20), CRect(580, 10, 600, 20)},
                      CAlignCase{40041, CRect(300, 10, 1000, 20), CRect(0, 10, 700, 20)},
                      // Integer halves of both centres.
                      CAlignCase{40042, CRect(0, 0, 11, 10), CRect(545, 0, 556, 10)},
                      CAlignCase{40043, CRect(0, 0, 10, 10), CRect(0, 400, 10, 410)},
                      CAlignCase{40044, CRect(0, 0, 10, 500), CRect(0, 0, 10, 500)},
                      CAlignCase{40045, CRect(0, 780, 10, 800), CRect(0, 415, 10, 435)},
                      CAlignCase{40046, CRect(950, 0, 960, 10), CRect(900, 0, 1000, 10)},
                      CAlignCase{40047, CRect(0, 790, 10, 800), CRect(0, 750, 10, 800)},
                      CAlignCase{40048, CRect(20, 30, 25, 35), CRect(20, 30, 120, 80)}));

TEST(Align, LargerThanThePageOrAnotherCommandIsAnInternalError)
{
    // The width copied from the anchor would be 1200 on a page of 1000, so no shift could bring
    // the result inside.
    EXPECT_TRUE(Caught<CInternalError>(
        [] { AlignRect(40046, CRect(0, 0, 1200, 10), CRect(0, 0, 10, 10), CSize(1000, 800)); }));
    // The height is checked although 40040 moves only sideways: 900 does not fit into 800.
    EXPECT_TRUE(Caught<CInternalError>(
        [] { AlignRect(40040, CRect(0, 0, 10, 10), CRect(0, 0, 10, 900), CSize(1000, 800)); }));
    // Empty rectangles fit the page, which leaves the command, one past 40048, as the reason for
    // the error.
    EXPECT_TRUE(Caught<CInternalError>([] { AlignRect(40049, CRect(), CRect(), CSize(1000, 800)); }));
}

// Steps are compared in order: 40104 yields the step of 40103 followed by that of 40102, and the
// reverse order would fail.
TEST(ImageCommands, TransformSteps)
{
    using TSteps = std::vector<std::pair<int, int>>;
    EXPECT_EQ(TransformSteps(40100), (TSteps{{1, 0}}));
    EXPECT_EQ(TransformSteps(40101), (TSteps{{2, 0}}));
    EXPECT_EQ(TransformSteps(40102), (TSteps{{3, 0}}));
    EXPECT_EQ(TransformSteps(40103), (TSteps{{0, 2}}));
    EXPECT_EQ(TransformSteps(40104), (TSteps{{0, 2}, {3, 0}}));
    EXPECT_EQ(TransformSteps(40105), (TSteps{{0, 1}}));
    EXPECT_TRUE(Caught<CInternalError>([] { TransformSteps(40106); }));
}

TEST(Zoom, ChoicesAndTheScaleList)
{
    CArray<CScaleEntry> list;
    // An entry already in the list shows that AppendScaleList adds behind what is there and does
    // not replace it.
    list.Add({skPercent, 300});
    AppendScaleList(list);
    std::vector<CScaleEntry> entries(list.begin(), list.end());
    EXPECT_EQ(entries, (std::vector<CScaleEntry>{{skPercent, 300},
                                                 {skPercent, 200},
                                                 {skPercent, 150},
                                                 {skPercent, 100},
                                                 {skPercent, 75},
                                                 {skPercent, 50},
                                                 {skImageWidth, 0},
                                                 {skImageHeight, 0},
                                                 {skWholePage, 0},
                                                 {skPixelToPixel, 0}}));
    // The command numbers follow the order of the appended entries: 75 percent and image height
    // stand three places apart, as 40022 and 40025 do. The numbers 40018 and 40027 are refused.
    EXPECT_EQ(ZoomChoiceOf(40022), (CScaleEntry{skPercent, 75}));
    EXPECT_EQ(ZoomChoiceOf(40025), (CScaleEntry{skImageHeight, 0}));
    EXPECT_TRUE(Caught<CInternalError>([] { ZoomChoiceOf(40027); }));
    EXPECT_TRUE(Caught<CInternalError>([] { ZoomChoiceOf(40018); }));
}

TEST(FormatCommands, ChangeTheStateAndNameTheirProperty)
{
    CFormatContext state;
    // Bold needs a known start because 40067 toggles it: the first call gives 1, the second 0. The
    // call also marks the property as uniform in the same state object.
    state.bold = 0;
    CFormatChange change = FormatCommandChange(40067, state);
    EXPECT_TRUE(change.apply && change.autoFit);
    EXPECT_EQ(change.mask, PropertyMask({PROP_BOLD}));
    EXPECT_EQ(state.bold, 1);
    EXPECT_TRUE(state.uniform.Test(PROP_BOLD));
    FormatCommandChange(40067, state);
    EXPECT_EQ(state.bold, 0);

    change = FormatCommandChange(40096, state);
    // Alignment moves the text without asking for a new fit, unlike bold.
    EXPECT_FALSE(change.autoFit);
    EXPECT_EQ(change.mask, PropertyMask({PROP_HORIZONTAL_ALIGNMENT}));
    EXPECT_EQ(state.horizontalAlignment, ALIGN_RIGHT);
    FormatCommandChange(40092, state);
    EXPECT_EQ(state.verticalAlignment, ALIGN_BOTTOM);
    EXPECT_TRUE(Caught<CInternalError>([&] { FormatCommandChange(40170, state); }));
}

TEST(FormatCommands, FontBoxesApplyOnlyWhatIsSeen)
{
    CFormatContext state;
    // Nothing is marked as seen yet, so both changes come back with apply unset.
    EXPECT_FALSE(FontSizeChange(state, 210).apply);
    EXPECT_FALSE(FontNameChange(state, u"Arial").apply);

    state.seen.Set(PROP_FONT_SIZE);
    state.seen.Set(PROP_FONT_NAME);
    // Automatic sizing starts switched on to show that choosing a size clears it, which is why the
    // mask below names two properties.
    state.autoSizeFont = 1;
    // 10.5 points arrive as 210 twentieths and give 10.
    const CFormatChange size = FontSizeChange(state, 210);
    EXPECT_TRUE(size.apply);
    EXPECT_FALSE(size.autoFit);
    EXPECT_EQ(state.fontSize, 10);
    EXPECT_EQ(state.autoSizeFont, 0);
    EXPECT_EQ(size.mask, PropertyMask({PROP_FONT_SIZE, PROP_AUTO_SIZE_FONT}));
    // The intersection equals the mask only if both changed properties were also marked uniform.
    EXPECT_EQ(size.mask & state.uniform, size.mask);

    const CFormatChange name = FontNameChange(state, u"Courier");
    EXPECT_TRUE(name.apply && name.autoFit);
    EXPECT_EQ(Text(state.fontName), u"Courier");
    EXPECT_TRUE(state.uniform.Test(PROP_FONT_NAME));
}

class Panes : public ::testing::Test {
protected:
    // The expected texts are English. If the module fails to load, the fatal failure in SetUp
    // makes GoogleTest skip the test body.
    void SetUp() override { UseEnglishTexts(); }
};

TEST_F(Panes, FieldPaneNamesKindLabelAndBinding)
{
    CPtr<CShellBlock> text = CreateBlockOfKind(BLOCK_TEXT, nullptr);
    text->SetSettingName(u"City");
    EXPECT_EQ(Text(FieldPaneText(text, u"3 - Total")), u"Text: 3 - Total [City]");
    CPtr<CShellBlock> date = CreateBlockOfKind(BLOCK_DATE, nullptr);
    // Without a setting name the brackets are dropped but the space before them stays, so the
    // expected text ends in a blank.
    EXPECT_EQ(Text(FieldPaneText(date, u"4")), u"Date: 4 ");
    CPtr<CShellBlock> group = CreateBlockOfKind(BLOCK_RADIO_GROUP, nullptr);
    EXPECT_EQ(Text(FieldPaneText(group, u"5")), u"Checkmark Group: 5 ");
    // No field gives an empty text even though a label is passed, whereas a list field is an
    // internal error.
    EXPECT_EQ(Text(FieldPaneText(nullptr, u"6")), u"");
    CPtr<CShellBlock> list = CreateBlockOfKind(BLOCK_LIST, nullptr);
    EXPECT_TRUE(Caught<CInternalError>([&] { FieldPaneText(list, u"7"); }));
}

TEST_F(Panes, HintPaneShowsThePromptInDesignMode)
{
    CPtr<CShellBlock> field = CreateBlockOfKind(BLOCK_TEXT, nullptr);
    field->SetReadOnly(1);
    // Guards the mode 2 comparison below, which would also pass if both texts were empty.
    ASSERT_FALSE(field->GetStatusText().IsEmpty());
    EXPECT_EQ(Text(HintPaneText(1, u"Drag to move", field)), u"Drag to move");
    EXPECT_EQ(Text(HintPaneText(2, u"Drag to move", field)), Text(field->GetStatusText()));
    EXPECT_EQ(Text(HintPaneText(2, u"Drag to move", nullptr)), u"");
}

TEST_F(Panes, ImagePane)
{
    // The third value picks the format: 1 gives TIFF with resolution and compression, 0 gives EMF
    // with dots for the resolution and no color text. When the first value is false, the rest is
    // ignored.
    struct {
        CPageImageInfo info;
        const char16_t* text;
    } cases[] = {
        {{true, CSize(2480, 3508), 1, 300, 0}, u"2480x3508 [300 dpi] TIFF, black-and-white, Group 4"},
        {{true, CSize(2480, 3508), 1, 200, 2}, u"2480x3508 [200 dpi] TIFF, color, JPEG compression"},
        {{true, CSize(2480, 3508), 0, 300, 0}, u"2480x3508 [... dpi] EMF"},
        {{false, CSize(2480, 3508), 1, 300, 0}, u"(no image)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(ImagePaneText(c.info)), c.text);
    // These are the first values beyond the tables: format 2, and color type 3 on a TIFF.
    EXPECT_TRUE(Caught<CInternalError>([] { ImagePaneText({true, CSize(1, 1), 2, 300, 0}); }));
    EXPECT_TRUE(Caught<CInternalError>([] { ImagePaneText({true, CSize(1, 1), 1, 300, 3}); }));
}

} // namespace
