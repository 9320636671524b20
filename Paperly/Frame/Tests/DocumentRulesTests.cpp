#include "DocumentRules.h"
#include "PageNavigation.h"
#include "PrintPaper.h"

#include "FrameTestSupport.h"

#include "LibraryMessages.h"
#include "Reports.h"

#include <string>
#include <vector>

using namespace NObj;
using namespace NObj::Testing;
using namespace FrameTesting;

namespace {

class DocumentRules : public ::testing::Test {
protected:
    void SetUp() override { UseEnglishTexts(); }

    std::vector<std::u16string> Titles() const
    {
        std::vector<std::u16string> titles;
        for (int i = 0; i < GetPageCount(form); ++i)
            titles.push_back(Text(GetPageTitle(form, i)));
        return titles;
    }

    CFormFile form;
};

TEST_F(DocumentRules, TitleText)
{
    struct {
        const char16_t* data;
        const char16_t* path;
        bool signedData;
        const char16_t* title;
    } cases[] = {
        {u"/home/u/B.qwdata", u"/forms/A.mptd", true, u"B.qwdata(Read-Only) - A.mptd"},
        {u"/home/u/Report.qwdata", u"/forms/Tax.mptd", false, u"Report.qwdata - Tax.mptd"},
        {u"", u"/forms/Tax.mptd", false, u"Tax.mptd"},
        {u"", u"/forms/Tax.mptd", true, u"(Read-Only)Tax.mptd"},
        // Paths written on Windows.
        {u"C:\\Data\\Report.qwdata", u"\\\\server\\forms\\Tax.mptd", false, u"Report.qwdata - Tax.mptd"},
    };
    for (const auto& c : cases) {
        form.SetDataFilePath(c.data);
        form.SetPath(c.path);
        EXPECT_EQ(Text(GetTitleText(form, c.signedData)), c.title);
    }
}

TEST_F(DocumentRules, PageTitlesNumberRepeatablePages)
{
    form.AddPageDef(MakePageDef(u"Name", 1, 3, 3));
    form.AddPageDef(MakePageDef(u"Single"));
    form.AddPageDef(MakePageDef(u"Annex", 0, 2, 1));
    EXPECT_TRUE(Caught<CInternalError>([&] { GetPageTitle(form, 0); }));

    form.SetMode(CFormFile::modeDefinition);
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Name", u"Single", u"Annex"}));

    form.SetMode(CFormFile::modeFilling);
    EXPECT_EQ(Titles(),
              (std::vector<std::u16string>{u"Name (1)", u"Name (2)", u"Name (3)", u"Single", u"Annex (1)"}));
    // The number counts the pages of the definition before the page.
    form.InsertDocumentPage(1, 4);
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Name (1)", u"Annex (1)", u"Name (2)", u"Name (3)", u"Single",
                                                     u"Annex (2)"}));
    EXPECT_TRUE(Caught<CInternalError>([&] { GetPageTitle(form, 6); }));
}

TEST_F(DocumentRules, ModifiedRule)
{
    EXPECT_FALSE(IsDocumentModified(form, u""));
    form.AddPageDef(MakePageDef(u"P"));
    form.SetMode(CFormFile::modeFilling);
    form.ClearModified();
    // Never saved: modified whatever the form says.
    EXPECT_TRUE(IsDocumentModified(form, u""));
    EXPECT_FALSE(IsDocumentModified(form, u"/forms/P.mptd"));
    form.SetModified();
    EXPECT_TRUE(IsDocumentModified(form, u"/forms/P.mptd"));
    form.Clear();
    EXPECT_FALSE(IsDocumentModified(form, u"/forms/P.mptd"));
}

TEST_F(DocumentRules, OnlyWarnings)
{
    auto errors = [](std::vector<int> levels) {
        CArray<CFormError> list;
        for (int level : levels) {
            CFormError e;
            e.level = level;
            list.Add(e);
        }
        return list;
    };
    EXPECT_FALSE(HasOnlyWarnings(errors({})));
    EXPECT_TRUE(HasOnlyWarnings(errors({CFormError::Warning, CFormError::Warning})));
    EXPECT_FALSE(HasOnlyWarnings(errors({CFormError::Warning, CFormError::Error})));
    EXPECT_FALSE(HasOnlyWarnings(errors({CFormError::CriticalError})));
}

TEST_F(DocumentRules, BlocksLockedByTheirBoundPageDefinition)
{
    CPageDef bound = MakePageDef(u"Bound");
    IBlock* fixed = AddField(bound.GetLayout(), BLOCK_TEXT, u"Fixed");
    fixed->SetId(7);
    bound.BindToPtd(u"<PTD/>");
    IBlock* added = AddField(bound.GetLayout(), BLOCK_TEXT, u"Added");
    added->SetId(8);
    CPageDef free = MakePageDef(u"Free");
    IBlock* other = AddField(free.GetLayout(), BLOCK_TEXT, u"Other");
    other->SetId(7);
    form.AddPageDef(bound);
    form.AddPageDef(free);

    EXPECT_FALSE(IsBlockLocked(form, fixed)); // no form mode yet
    form.SetMode(CFormFile::modeDefinition);
    form.SetCurrentPage(0);
    EXPECT_TRUE(IsBlockLocked(form, fixed));
    EXPECT_FALSE(IsBlockLocked(form, added));
    form.SetCurrentPage(1);
    EXPECT_FALSE(IsBlockLocked(form, other));
    form.SetCurrentPage(-1);
    EXPECT_FALSE(IsBlockLocked(form, fixed));
    form.SetMode(CFormFile::modeFilling);
    form.SetCurrentPage(0);
    EXPECT_FALSE(IsBlockLocked(form, form.GetDocumentPages()[0].GetLayout()->GetBlocks()->GetAt(0)));
}

TEST_F(DocumentRules, DefaultSaveName)
{
    struct {
        const char16_t* documentPath;
        const char16_t* title;
        bool replace;
        const char16_t* name;
    } cases[] = {
        {u"", u"My #1 form", true, u"/home/u/Forms/My .qwf"},
        {u"", u"a;b%c", true, u"/home/u/Forms/a.qwf"},
        {u"", u"x\\y", true, u"/home/u/Forms/x.qwf"},
        {u"", u"Tax form", true, u"/home/u/Forms/Tax form.qwf"},
        {u"/forms/Old.qwf", u"Old", true, u"/forms/Old.qwf"},
        {u"C:\\forms\\Old.qwf", u"Old", true, u"C:\\forms\\Old.qwf"},
        {u"Old.qwf", u"Old", false, u"/home/u/Forms/Old.qwf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(DefaultSaveName(c.documentPath, c.title, c.replace, u".qwf", u"/home/u/Forms")), c.name)
            << Narrow(c.title);
    EXPECT_EQ(Text(DefaultSaveName(u"", u"My #1 form", true, u".qwf", u"")), u"My .qwf");
}

struct CNavigationCase {
    int current;
    int count;
    // The commands 40182, 40183, 40184, 40185, 40187, 40198, 40199 enabled,
    // and where each enabled one goes (-1: the user chooses).
    std::vector<int> targets;
};

class Navigation : public ::testing::TestWithParam<CNavigationCase> {};

constexpr int kNavigation[] = {40182, 40183, 40184, 40185, 40187, 40198, 40199};
constexpr int kOff = -2;

TEST_P(Navigation, EnabledCommandsAndTheirPages)
{
    const CNavigationCase& c = GetParam();
    for (size_t i = 0; i < std::size(kNavigation); ++i) {
        const int id = kNavigation[i];
        EXPECT_EQ(IsGoToPageEnabled(id, c.current, c.count), c.targets[i] != kOff) << id;
        if (c.targets[i] != kOff)
            EXPECT_EQ(GoToPageTarget(id, c.current, c.count), c.targets[i]) << id;
        else
            EXPECT_TRUE(Caught<CInternalError>([&] { GoToPageTarget(id, c.current, c.count); })) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Navigation,
    ::testing::Values(CNavigationCase{0, 1, {kOff, kOff, kOff, kOff, kOff, kOff, kOff}},
                      CNavigationCase{0, 3, {kOff, kOff, 1, 2, -1, 2, kOff}},
                      CNavigationCase{1, 3, {0, 0, 2, 2, -1, kOff, kOff}},
                      CNavigationCase{2, 3, {0, 1, kOff, kOff, -1, kOff, 0}},
                      CNavigationCase{3, 5, {0, 2, 4, 4, -1, kOff, 1}},
                      CNavigationCase{-1, 2, {kOff, kOff, kOff, kOff, -1, kOff, kOff}}));

TEST(Navigation, AnotherCommandIsAnInternalError)
{
    EXPECT_TRUE(Caught<CInternalError>([] { IsGoToPageEnabled(40186, 0, 3); }));
}

TEST(NavigatorQuery, QueryAndGoTo)
{
    std::vector<int> wentTo;
    auto goTo = [&](int page) { wentTo.push_back(page); };

    CPageNavigatorQuery query{0, 7, 7, 7};
    AnswerNavigatorQuery(PAGE_NAVIGATOR, query, 0, 1, goTo);
    EXPECT_EQ((std::vector<int>{query.result, query.pageIndex, query.pageCount}), (std::vector<int>{0, 0, 1}));
    AnswerNavigatorQuery(PAGE_NAVIGATOR, query, 1, 3, goTo);
    EXPECT_EQ((std::vector<int>{query.result, query.pageIndex, query.pageCount}), (std::vector<int>{1, 1, 3}));

    query = {1, 7, 5, 7};
    AnswerNavigatorQuery(PAGE_NAVIGATOR, query, 0, 3, goTo);
    EXPECT_EQ(query.result, 0);
    EXPECT_EQ(query.pageCount, 3);
    query = {1, 7, 2, 7};
    AnswerNavigatorQuery(PAGE_NAVIGATOR, query, 0, 3, goTo);
    EXPECT_EQ(query.result, 1);
    EXPECT_EQ(wentTo, std::vector<int>{2});

    // Another command's record is left alone.
    query = {0, 7, 7, 7};
    AnswerNavigatorQuery(40206, query, 0, 3, goTo);
    EXPECT_EQ((std::vector<int>{query.result, query.pageIndex, query.pageCount}), (std::vector<int>{7, 7, 7}));
}

const CPrinterPaper kA4{9, 2100, 2970};
const CPrinterPaper kA3{8, 2970, 4200};

TEST(PrintPaper, SmallestPaperThatHoldsThePage)
{
    struct {
        const char* what;
        std::vector<CPrinterPaper> papers;
        CSize pixels;
        std::optional<CPaperChoice> choice;
    } cases[] = {
        {"a4", {kA3, kA4}, CSize(2480, 3508), CPaperChoice{9, PAPER_PORTRAIT}},
        // 1 mm larger both ways is within the tolerance.
        {"a4Tolerance", {kA4}, CSize(2492, 3520), CPaperChoice{9, PAPER_PORTRAIT}},
        {"a4Landscape", {kA3, kA4}, CSize(3508, 2480), CPaperChoice{9, PAPER_LANDSCAPE}},
        {"a3", {kA4, kA3}, CSize(3508, 4961), CPaperChoice{8, PAPER_PORTRAIT}},
        {"a3OnA4", {kA4}, CSize(3508, 4961), std::nullopt},
        {"tooWide", {kA4}, CSize(2600, 3508), std::nullopt},
        {"noPaper", {}, CSize(10, 10), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindPaperForPage(c.papers, c.pixels, 300), c.choice) << c.what;
}

TEST(PrintPaper, ResolutionZeroIsADivisionByZero)
{
    auto error = Caught<CCheckException>([] { FindPaperForPage({kA4}, CSize(2480, 3508), 0); });
    ASSERT_TRUE(error);
    EXPECT_EQ(&error->Error(), &ERR_DIVIDE_ZERO);
}

TEST(PrintPreview, OneOrTwoPagesButton)
{
    UseEnglishTexts();
    struct {
        const char* what;
        CPreviewState state;
        const char16_t* text;
        bool enabled;
    } cases[] = {
        {"onePage", {false, 1, 1, 2, 1}, u"Two Pages", false},
        {"twoPages", {false, 1, 1, 2, 2}, u"Two Pages", true},
        {"twoShown", {false, 2, 2, 2, 2}, u"One Page", true},
        {"zoomedIn", {true, 1, 2, 2, 2}, u"One Page", false},
        {"oneAtOnce", {false, 1, 1, 1, 5}, u"Two Pages", false},
    };
    for (const auto& c : cases) {
        const CPreviewButton button = PreviewPagesButton(c.state);
        EXPECT_EQ(Text(button.text), c.text) << c.what;
        EXPECT_EQ(button.enabled, c.enabled) << c.what;
    }
}

} // namespace
