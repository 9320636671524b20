#include "FormViewCommands.h"

#include "Reports.h"

#include <functional>
#include <string>
#include <vector>

using namespace NObj;
using namespace NObj::Testing;

namespace {

// The facts with a format state of their own.
struct CFacts {
    CFacts() { facts.format = &format; }
    CFacts(const CFacts&) = delete;
    CFormViewFacts facts;
    CFormatContext format;
};

using TChange = std::function<void(CFacts&)>;

// Conditions, each a change of the facts.
TChange Mode(int mode)
{
    return [mode](CFacts& f) { f.facts.mode = mode; };
}
TChange Signed(int signatureState)
{
    return [signatureState](CFacts& f) {
        f.facts.signedData = true;
        f.facts.signatureState = signatureState;
    };
}
TChange Sig(int signatureState)
{
    return [signatureState](CFacts& f) { f.facts.signatureState = signatureState; };
}
TChange Set(bool CFormViewFacts::*flag, bool value = true)
{
    return [flag, value](CFacts& f) { f.facts.*flag = value; };
}
TChange Selected(int count)
{
    return [count](CFacts& f) { f.facts.selectedCount = count; };
}
TChange Pages(int count)
{
    return [count](CFacts& f) { f.facts.pageCount = count; };
}
template <class A>
TChange Answer(A CFormViewFacts::*answers, bool A::*flag, bool value = true)
{
    return [answers, flag, value](CFacts& f) { (f.facts.*answers).*flag = value; };
}
TChange Container(std::function<bool(int)> CFormViewFacts::*query, bool answer)
{
    return [query, answer](CFacts& f) { f.facts.*query = [answer](int) { return answer; }; };
}
// The format state sees the property; locked when asked.
TChange Seen(int bit, bool locked = false)
{
    return [bit, locked](CFacts& f) {
        f.format.seen.Set(bit);
        f.format.locked.SetTo(bit, locked);
    };
}

TChange Unseen(int bit)
{
    return [bit](CFacts& f) { f.format.seen.Clear(bit); };
}

const auto published = Set(&CFormViewFacts::published);
const auto unpublished = Set(&CFormViewFacts::published, false);
const auto image = Set(&CFormViewFacts::image);
const auto noImage = Set(&CFormViewFacts::image, false);
const auto editor = Set(&CFormViewFacts::editorOpen);
const auto textEditor = [](CFacts& f) { f.facts.editorOpen = f.facts.textEditor = true; };
const auto listEditor = [](CFacts& f) { f.facts.editorOpen = f.facts.listEditor = true; };

struct CEnablingCase {
    const char* what;
    std::vector<int> ids;
    // Together they enable every id.
    std::vector<TChange> enabling;
    // Each, on top of those, disables every id.
    std::vector<TChange> failing;
};

void PrintTo(const CEnablingCase& c, std::ostream* os)
{
    *os << c.what;
}

bool Enabled(int id, const std::vector<TChange>& changes)
{
    CFacts f;
    for (const TChange& change : changes)
        change(f);
    CCommandState state = FormViewCommandState(id, f.facts);
    EXPECT_TRUE(state.handled) << id;
    return state.enabled.value_or(false);
}

class Enabling : public ::testing::TestWithParam<CEnablingCase> {};

TEST_P(Enabling, HoldsAndFailsByEachCondition)
{
    const CEnablingCase& c = GetParam();
    for (int id : c.ids) {
        EXPECT_TRUE(Enabled(id, c.enabling)) << id;
        for (size_t i = 0; i < c.failing.size(); ++i) {
            std::vector<TChange> changes = c.enabling;
            changes.push_back(c.failing[i]);
            EXPECT_FALSE(Enabled(id, changes)) << id << " with failing condition " << i;
        }
    }
}

using F = CFormViewFacts;
using E = CTextEditorAnswers;
using C = CComboAnswers;
using B = CBoxViewAnswers;

const std::vector<int> kSubformCommands{40209, 40210, 40211, 40220, 40221};
const std::vector<int> kNavigation{40182, 40183, 40184, 40185, 40187, 40198, 40199};
const std::vector<int> kImageCommands{40100, 40101, 40102, 40103, 40104, 40105};
const std::vector<int> kConversions{40082, 40084, 40085, 40153, 40157};
const std::vector<int> kAlign{40040, 40041, 40042, 40043, 40044, 40045, 40046, 40047, 40048};
const std::vector<int> kZoom{40019, 40020, 40021, 40022, 40023, 40024, 40025, 40026};

INSTANTIATE_TEST_SUITE_P(
    Table, Enabling,
    ::testing::Values(
        CEnablingCase{"designInFilling", {40010}, {Mode(2)}, {Mode(1)}},
        CEnablingCase{"designWithImage", {40010}, {Mode(1), image}, {noImage}},
        CEnablingCase{"testWithImage", {40011}, {Mode(1), image}, {noImage}},
        CEnablingCase{"testInFilling", {40011}, {Mode(2)}, {Mode(0)}},
        CEnablingCase{"close", {40133}, {Mode(1)}, {Mode(0), Signed(0)}},
        CEnablingCase{"closeVerifiedSigned", {40133}, {Mode(2), Signed(2)}, {Sig(0)}},
        CEnablingCase{"open", {57601, 40202}, {}, {Signed(0)}},
        CEnablingCase{"openVerifiedSigned", {57601, 40202}, {Signed(1)}, {Sig(0)}},
        CEnablingCase{"formCommands", {57603, 57611, 40113, 40158, 40144}, {Mode(2)}, {Mode(0)}},
        CEnablingCase{"imageCommands", {40090, 57609, 57607, 57608, 40128, 40129}, {image}, {noImage}},
        CEnablingCase{"publishedDesign", {40173, 40160}, {Mode(1), published}, {Mode(2), unpublished}},
        CEnablingCase{"unpublishedDesign", {40159, 40180}, {Mode(1)}, {Mode(2), published}},
        CEnablingCase{"exportImport", {40155, 40161}, {Mode(2), published}, {Mode(1), unpublished, Signed(0)}},
        CEnablingCase{"exportImportVerified", {40155, 40161}, {Mode(2), published, Signed(1)}, {Sig(0)}},
        CEnablingCase{"saveData", {40195}, {Mode(2), published}, {Mode(1), Sig(1), unpublished, Signed(0)}},
        CEnablingCase{"transfer", {40186}, {Mode(2), published, Set(&F::submitAddInConfigured)},
                      {Mode(1), unpublished, Set(&F::submitAddInConfigured, false)}},
        CEnablingCase{"clearAndUnify", {40177, 40200}, {Mode(2), published}, {Mode(1), Signed(1), unpublished}},
        CEnablingCase{"checkAndProfile", {40143, 40230}, {Mode(2)}, {Mode(1), Signed(1)}},
        CEnablingCase{"excel", {40208}, {Mode(2), Set(&F::hasOnExportToExcel)},
                      {Mode(1), Set(&F::hasOnExportToExcel, false)}},
        CEnablingCase{"sign", {40218}, {Mode(2), published, Set(&F::signingAvailable)},
                      {Mode(1), Signed(1), unpublished, Set(&F::signingAvailable, false)}},
        CEnablingCase{"editSignedAndSend", {40219, 40229}, {Mode(2), published, Signed(1)},
                      {Mode(1), Set(&F::signedData, false), Sig(0), unpublished}},
        CEnablingCase{"signCorrect", {40222}, {Mode(2), published, Sig(1), Set(&F::signingAvailable)},
                      {Mode(1), Sig(2), unpublished, Set(&F::signingAvailable, false)}},
        CEnablingCase{"signIncorrect", {40225}, {Mode(2), published, Sig(2), Set(&F::signingAvailable)},
                      {Mode(1), Sig(1), unpublished, Set(&F::signingAvailable, false)}},
        CEnablingCase{"subforms", kSubformCommands, {Mode(2), Container(&F::groupUpdate, true)},
                      {Mode(1), Signed(1), Container(&F::groupUpdate, false)}},
        CEnablingCase{"navigation", kNavigation, {Container(&F::goToPageUpdate, true)},
                      {Container(&F::goToPageUpdate, false), [](CFacts& f) { f.facts.goToPageUpdate = nullptr; }}},
        CEnablingCase{"documentPaneAndFind", {40213, 40223}, {Mode(2)}, {Mode(1)}},
        CEnablingCase{"insertPagesDesign", {1104}, {Mode(1)}, {published, Mode(0)}},
        CEnablingCase{"insertPagesFilling", {1104}, {Mode(2), published}, {unpublished, Signed(1)}},
        CEnablingCase{"deletePage", {40127}, {Mode(1), Pages(2)}, {Mode(2), Pages(1), published}},
        CEnablingCase{"hidden40140", {40140}, {Mode(2), image}, {Mode(1), noImage}},
        CEnablingCase{"transformImage", kImageCommands, {Mode(1)},
                      {Mode(2), Set(&F::currentPageHasSourcePath), published}},
        CEnablingCase{"deleteField", {40111}, {Mode(1), Set(&F::anySelectedEditable)},
                      {Mode(2), Set(&F::anySelectedEditable, false), published}},
        CEnablingCase{"clearInFilling", {40112}, {Mode(2), Set(&F::anySelectedNotEmpty)},
                      {Signed(1), Set(&F::anySelectedNotEmpty, false), Mode(0)}},
        CEnablingCase{"clearInDesign", {40112}, {Mode(1), Set(&F::anySelectedNotEmpty)}, {published}},
        CEnablingCase{"convert", kConversions, {Mode(1), Selected(1), Set(&F::allSelectedEditable)},
                      {Mode(2), Selected(0), Set(&F::allSelectedEditable, false)}},
        CEnablingCase{"align", kAlign, {Mode(1), Selected(2), Set(&F::allSelectedEditable)},
                      {Mode(2), Selected(1), Set(&F::allSelectedEditable, false)}},
        CEnablingCase{"goToField", {40013}, {Set(&F::hasPresentations)}, {Set(&F::hasPresentations, false)}},
        CEnablingCase{"fieldProperties", {40170}, {Selected(1)}, {Selected(0)}},
        CEnablingCase{"zoomChoices", kZoom, {image}, {noImage}},
        CEnablingCase{"zoomIn", {40027}, {image, Answer(&F::boxView, &B::scaleBelowMaximum)},
                      {noImage, Answer(&F::boxView, &B::scaleBelowMaximum, false), editor}},
        CEnablingCase{"zoomOut", {40028}, {image, Answer(&F::boxView, &B::scaleAboveMinimum)},
                      {noImage, Answer(&F::boxView, &B::scaleAboveMinimum, false), editor}},
        CEnablingCase{"zoomToSelection", {40029}, {Selected(1)}, {Selected(0), editor}},
        CEnablingCase{"zoomBox", {40060}, {}, {editor}},
        CEnablingCase{"updateCheck", {40006}, {}, {Set(&F::updateCheckRunning)}},
        CEnablingCase{"undoBox", {57643}, {Mode(2), Answer(&F::boxView, &B::canUndo)},
                      {Signed(1), Answer(&F::boxView, &B::canUndo, false), textEditor, listEditor}},
        CEnablingCase{"undoText", {57643}, {Mode(2), textEditor, Answer(&F::textEditorAnswers, &E::canUndo)},
                      {Signed(1), Answer(&F::textEditorAnswers, &E::canUndo, false)}},
        CEnablingCase{"undoList", {57643}, {Mode(2), listEditor, Answer(&F::comboAnswers, &C::canUndo)},
                      {Signed(2), Answer(&F::comboAnswers, &C::canUndo, false)}},
        CEnablingCase{"redoBox", {57644}, {Mode(1), Answer(&F::boxView, &B::canRedo)},
                      {Answer(&F::boxView, &B::canRedo, false), listEditor}},
        CEnablingCase{"redoText", {57644}, {Mode(2), textEditor, Answer(&F::textEditorAnswers, &E::canRedo)},
                      {Signed(1), Answer(&F::textEditorAnswers, &E::canRedo, false)}},
        CEnablingCase{"cutText", {57635}, {textEditor, Answer(&F::textEditorAnswers, &E::canCut)},
                      {Answer(&F::textEditorAnswers, &E::canCut, false)}},
        CEnablingCase{"cutAndCopyList", {57635, 57634},
                      {listEditor, Answer(&F::comboAnswers, &C::editSelectionNotEmpty)},
                      {Answer(&F::comboAnswers, &C::editSelectionNotEmpty, false)}},
        CEnablingCase{"copyText", {57634}, {textEditor, Answer(&F::textEditorAnswers, &E::canCopy)},
                      {Answer(&F::textEditorAnswers, &E::canCopy, false)}},
        CEnablingCase{"pasteText", {57637}, {textEditor, Answer(&F::textEditorAnswers, &E::canPaste)},
                      {Answer(&F::textEditorAnswers, &E::canPaste, false)}},
        CEnablingCase{"pasteList", {57637}, {listEditor, Answer(&F::comboAnswers, &C::canPaste)},
                      {Answer(&F::comboAnswers, &C::canPaste, false)}},
        CEnablingCase{"deleteText", {57632}, {Mode(2), textEditor, Answer(&F::textEditorAnswers, &E::canCut)},
                      {Answer(&F::textEditorAnswers, &E::canCut, false)}},
        CEnablingCase{"deleteList", {57632},
                      {Mode(2), listEditor, Answer(&F::comboAnswers, &C::editSelectionNotEmpty)},
                      {Answer(&F::comboAnswers, &C::editSelectionNotEmpty, false)}},
        CEnablingCase{"deleteValues", {57632}, {Mode(2), Set(&F::anySelectedNotEmpty)},
                      {Signed(1), Set(&F::anySelectedNotEmpty, false)}},
        CEnablingCase{"deleteFields", {57632}, {Mode(1), Set(&F::anySelectedEditable)},
                      {published, Set(&F::anySelectedEditable, false)}},
        CEnablingCase{"selectAllText", {57642}, {textEditor, Answer(&F::textEditorAnswers, &E::canSelectAll)},
                      {Answer(&F::textEditorAnswers, &E::canSelectAll, false)}},
        CEnablingCase{"selectAllList", {57642}, {listEditor, Answer(&F::comboAnswers, &C::canSelectAll)},
                      {Answer(&F::comboAnswers, &C::canSelectAll, false)}},
        CEnablingCase{"selectAllBox", {57642}, {Answer(&F::boxView, &B::canSelectAll)},
                      {Answer(&F::boxView, &B::canSelectAll, false)}},
        // Rule F of the formatting commands.
        CEnablingCase{"autoSize", {40066}, {Seen(PROP_AUTO_SIZE_FONT)},
                      {Seen(PROP_AUTO_SIZE_FONT, true), Set(&F::propertiesSheetOpen), Unseen(PROP_AUTO_SIZE_FONT)}},
        CEnablingCase{"bold", {40067}, {Seen(PROP_BOLD)},
                      {Seen(PROP_BOLD, true), Set(&F::propertiesSheetOpen), Unseen(PROP_BOLD)}},
        CEnablingCase{"italic", {40068}, {Seen(PROP_ITALIC)},
                      {Seen(PROP_ITALIC, true), Set(&F::propertiesSheetOpen), Unseen(PROP_ITALIC)}},
        CEnablingCase{"underline", {40069}, {Seen(PROP_UNDERLINE)},
                      {Seen(PROP_UNDERLINE, true), Set(&F::propertiesSheetOpen), Unseen(PROP_UNDERLINE)}},
        CEnablingCase{"alignments", {40094, 40095, 40096}, {Seen(PROP_HORIZONTAL_ALIGNMENT)},
                      {Seen(PROP_HORIZONTAL_ALIGNMENT, true), Set(&F::propertiesSheetOpen),
                       Unseen(PROP_HORIZONTAL_ALIGNMENT)}},
        CEnablingCase{"verticalAlignments", {40091, 40092, 40093}, {Seen(PROP_VERTICAL_ALIGNMENT)},
                      {Seen(PROP_VERTICAL_ALIGNMENT, true), Set(&F::propertiesSheetOpen)}}),
    [](const auto& info) { return std::string(info.param.what); });

// The editor commands are never on without an editor to ask, and the page
// duplicate command never at all.
TEST(FormViewCommands, SomeCommandsHaveNoEnablingFacts)
{
    CFacts f;
    f.facts.mode = 1;
    f.facts.boxView = {true, true, true, true, true};
    f.facts.anySelectedEditable = f.facts.anySelectedNotEmpty = f.facts.allSelectedEditable = true;
    f.facts.image = f.facts.hasPresentations = true;
    f.facts.selectedCount = 3;
    f.facts.pageCount = 3;
    for (int id : {57635, 57634, 57637, 40163}) {
        EXPECT_EQ(FormViewCommandState(id, f.facts).enabled, false) << id;
        EXPECT_TRUE(FormViewCommandState(id, f.facts).handled) << id;
    }
    f.facts.listEditor = f.facts.editorOpen = true;
    EXPECT_EQ(FormViewCommandState(57644, f.facts).enabled, false);
}

struct CMarkCase {
    const char* what;
    int id;
    TChange facts;
    TRadioMark radio;
    int check;
};

void PrintTo(const CMarkCase& c, std::ostream* os)
{
    *os << c.what;
}

class Marks : public ::testing::TestWithParam<CMarkCase> {};

TEST_P(Marks, RadioAndCheck)
{
    CFacts f;
    GetParam().facts(f);
    const CCommandState state = FormViewCommandState(GetParam().id, f.facts);
    EXPECT_EQ(state.radio, GetParam().radio);
    EXPECT_EQ(state.check, GetParam().check);
}

TChange Kinds(int kinds)
{
    return [kinds](CFacts& f) { f.format.kinds = kinds; };
}
TChange Zoom(int mode, int percent)
{
    return [mode, percent](CFacts& f) {
        f.facts.zoomMode = mode;
        f.facts.percent = percent;
    };
}
TChange Uniform(int CFormatContext::*value, int bit, int v)
{
    return [=](CFacts& f) {
        f.format.*value = v;
        f.format.seen.Set(bit);
        f.format.uniform.Set(bit);
    };
}
TChange Aligned(int16_t CFormatContext::*value, int bit, int16_t v)
{
    return [=](CFacts& f) {
        f.format.*value = v;
        f.format.seen.Set(bit);
        f.format.uniform.Set(bit);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Marks,
    ::testing::Values(
        CMarkCase{"designMarkedInDesign", 40010, Mode(1), radioOn, checkNone},
        CMarkCase{"designOffInFilling", 40010, Mode(2), radioOff, checkNone},
        CMarkCase{"testMarkedInFilling", 40011, Mode(2), radioOn, checkNone},
        CMarkCase{"paneFlagChecks", 40213, Set(&F::documentPaneFlag), radioNone, 1},
        CMarkCase{"paneFlagClear", 40213, Mode(2), radioNone, 0},
        CMarkCase{"textKind", 40082, Kinds(1), radioOn, checkNone},
        CMarkCase{"numberKind", 40153, Kinds(8), radioOn, checkNone},
        CMarkCase{"groupKind", 40157, Kinds(16), radioOn, checkNone},
        CMarkCase{"mixedKinds", 40082, Kinds(1 | 2), radioOff, checkNone},
        CMarkCase{"otherKind", 40084, Kinds(4), radioOff, checkNone},
        // Fit to width whatever the percent; a percentage only at exactly it.
        CMarkCase{"widthAnyPercent", 40024, Zoom(1, 37), radioOn, checkNone},
        CMarkCase{"hundredAtHundred", 40021, Zoom(0, 100), radioOn, checkNone},
        CMarkCase{"hundredAtNinetyNine", 40021, Zoom(0, 99), radioOff, checkNone},
        CMarkCase{"hundredInWidthMode", 40021, Zoom(1, 100), radioOff, checkNone},
        CMarkCase{"wholePage", 40026, Zoom(3, 100), radioOn, checkNone},
        // Rule C.
        CMarkCase{"boldUniformOn", 40067, Uniform(&CFormatContext::bold, PROP_BOLD, 1), radioNone, 1},
        CMarkCase{"boldUniformOff", 40067, Uniform(&CFormatContext::bold, PROP_BOLD, 0), radioNone, 0},
        CMarkCase{"boldMixed", 40067,
                  [](CFacts& f) {
                      f.format.bold = 1;
                      f.format.seen.Set(PROP_BOLD);
                  },
                  radioNone, 0},
        CMarkCase{"autoSize", 40066, Uniform(&CFormatContext::autoSizeFont, PROP_AUTO_SIZE_FONT, 1), radioNone, 1},
        CMarkCase{"rightAligned", 40096,
                  Aligned(&CFormatContext::horizontalAlignment, PROP_HORIZONTAL_ALIGNMENT, 2), radioNone, 1},
        CMarkCase{"notCentred", 40095,
                  Aligned(&CFormatContext::horizontalAlignment, PROP_HORIZONTAL_ALIGNMENT, 2), radioNone, 0},
        CMarkCase{"baseline", 40093, Aligned(&CFormatContext::verticalAlignment, PROP_VERTICAL_ALIGNMENT, 24),
                  radioNone, 1}),
    [](const auto& info) { return std::string(info.param.what); });

struct CTextCase {
    const char* what;
    int id;
    TChange facts;
    // Null: the text is left as it is.
    const char16_t* text;
};

void PrintTo(const CTextCase& c, std::ostream* os)
{
    *os << c.what;
}

class Texts : public ::testing::TestWithParam<CTextCase> {};

TEST_P(Texts, ComboBoxes)
{
    CFacts f;
    f.facts.percent = 75;
    f.facts.focusInView = true;
    GetParam().facts(f);
    const CCommandState state = FormViewCommandState(GetParam().id, f.facts);
    EXPECT_TRUE(state.handled);
    if (GetParam().text) {
        ASSERT_TRUE(state.text.has_value());
        EXPECT_EQ(Text(*state.text), GetParam().text);
    } else {
        EXPECT_FALSE(state.text.has_value());
    }
}

TChange Picture(bool renderSystem, bool cached, bool metafile)
{
    return [=](CFacts& f) {
        f.facts.renderSystem = renderSystem;
        f.facts.pictureCached = cached;
        f.facts.pictureIsMetafile = metafile;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Texts,
    ::testing::Values(
        CTextCase{"zoomCached", 40060, Picture(true, true, false), u"75%"},
        CTextCase{"zoomMetafile", 40060, Picture(true, false, true), u"75%"},
        // A raster picture still being fetched keeps the old text.
        CTextCase{"zoomFetching", 40060, Picture(true, false, false), nullptr},
        CTextCase{"zoomNoRenderer", 40060, Picture(false, true, true), nullptr},
        CTextCase{"fontName",
                  40064,
                  [](CFacts& f) {
                      f.format.fontName = u"Arial";
                      f.format.uniform.Set(PROP_FONT_NAME);
                  },
                  u"Arial"},
        CTextCase{"fontNameMixed", 40064, [](CFacts& f) { f.format.fontName = u"Arial"; }, u""},
        CTextCase{"fontNameElsewhere", 40064, Set(&F::focusInView, false), nullptr},
        CTextCase{"fontSize", 40065, Uniform(&CFormatContext::fontSize, PROP_FONT_SIZE, 12), u"12"},
        CTextCase{"fontSizeZero", 40065, Uniform(&CFormatContext::fontSize, PROP_FONT_SIZE, 0), u""},
        CTextCase{"fontSizeMixed", 40065, [](CFacts& f) { f.format.fontSize = 12; }, u""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(FormViewCommands, QueryTargetAnswers)
{
    CFacts f;
    EXPECT_FALSE(QueryTargetAnswer(40059, f.facts).has_value());
    EXPECT_EQ(QueryTargetAnswer(40060, f.facts), false);
    f.facts.image = true;
    EXPECT_EQ(QueryTargetAnswer(40060, f.facts), true);
    f.facts.editorOpen = true;
    EXPECT_EQ(QueryTargetAnswer(40060, f.facts), false);

    f.format.seen.Set(PROP_FONT_NAME);
    f.format.seen.Set(PROP_FONT_SIZE);
    f.format.locked.Set(PROP_FONT_SIZE);
    // The sheet does not take the font boxes away from the target.
    f.facts.propertiesSheetOpen = true;
    EXPECT_EQ(QueryTargetAnswer(40064, f.facts), true);
    EXPECT_EQ(QueryTargetAnswer(40065, f.facts), false);
}

TEST(FormViewCommands, UnknownCommandsAreNotTheViews)
{
    CFacts f;
    for (int id : {0, 40001, 57600, 40207}) {
        const CCommandState state = FormViewCommandState(id, f.facts);
        EXPECT_FALSE(state.handled) << id;
        EXPECT_FALSE(state.enabled.has_value()) << id;
    }
}

TEST(FormViewCommands, FaultsAreInternalErrors)
{
    CFacts f;
    EXPECT_TRUE(Caught<CInternalError>([&] { FormViewCommandState(40083, f.facts); }));
    f.facts.mode = 3;
    f.facts.groupUpdate = [](int) { return true; };
    for (int id : {40209, 40100, 40010, 1104, 57643})
        EXPECT_TRUE(Caught<CInternalError>([&] { FormViewCommandState(id, f.facts); })) << id;
    // A rule that does not read the mode does not mind it.
    EXPECT_EQ(FormViewCommandState(40006, f.facts).enabled, true);
}

} // namespace
