#include "FormFileTestSupport.h"

#include "FormRadioGroupBlock.h"
#include "ScriptRunner.h"
#include "ShellLayoutSupport.h"
#include "ShellSettings.h"

#include "FileSystem.h"
#include "NimboObjects.h"
#include "PrintStrings.h"
#include "SystemSeam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

using namespace FormTesting;
using NObj::CArray;
using NObj::CPtr;
using NObj::CUnicodeString;
using NObj::Testing::Text;
using NObj::Testing::Utf8;

namespace {

const std::vector<CPtdField> kTwoFields = {{u"1", u"Name"}, {u"2", u"Agree", true, 150}};

IBlocks* DocumentBlocks(CFormFile& form, int page)
{
    return form.GetDocumentPage(page).GetLayout()->GetBlocks();
}

IBlocks* DefinitionBlocks(CFormFile& form, int page)
{
    return form.GetPageDef(page).GetLayout()->GetBlocks();
}

std::u16string DocumentPageNames(CFormFile& form)
{
    std::u16string names;
    for (const CDocumentPage& page : form.GetDocumentPages())
        names += (names.empty() ? u"" : u",") + Text(form.GetPageDef(page.GetPageDefIndex()).GetName());
    return names;
}

std::u16string Joined(const CArray<CUnicodeString>& names)
{
    std::u16string text;
    for (const CUnicodeString& name : names)
        text += (text.empty() ? u"" : u",") + Text(name);
    return text;
}

std::u16string DefinitionNames(const CFormFile& form)
{
    CArray<CUnicodeString> names;
    for (const CPageDef& pageDef : form.GetPageDefs())
        names.Add(pageDef.GetName());
    return Joined(names);
}

CArray<int> Order(std::initializer_list<int> values)
{
    CArray<int> order;
    for (int v : values)
        order.Add(v);
    return order;
}

class FormFile : public CFormFileTest {};

struct COpenCase {
    const char* what;
    std::string file;
    std::u16string text;
    bool refuseSinglePage;
    const char16_t* error;
    int pictureWidth = 40; // of a ".tif" file, 20 pixels high
    int pictureResolution = 300;
};

class FormFileOpen : public FormFile, public ::testing::WithParamInterface<COpenCase> {};

TEST_P(FormFileOpen, RefusesWhatIsNoPublishedForm)
{
    const COpenCase& c = GetParam();
    CUnicodeString path = WriteText(c.file, c.text.empty() ? PtdText(kTwoFields) : c.text);
    if (c.file.ends_with(".tif"))
        path = WritePicture(c.file, BlackWhitePicture(c.pictureWidth, 20, c.pictureResolution));
    CFormFile form;
    EXPECT_FALSE(form.Open(path, c.refuseSinglePage));
    ASSERT_EQ(ReportedErrors().size(), 1u);
    EXPECT_EQ(ReportedErrors()[0], c.error);
    EXPECT_EQ(form.GetMode(), CFormFile::modeNone);
    EXPECT_EQ(form.GetPageDefs().Size(), 0);
    EXPECT_TRUE(form.GetPath().IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormFileOpen,
    ::testing::Values(COpenCase{"PtdIsUnpublished", "form.ptd", u"", false, u"ERR_QW_UNPUBLISHED_FORM"},
                      COpenCase{"PictureIsUnpublished", "page.tif", u"", false, u"ERR_QW_UNPUBLISHED_FORM"},
                      // At 300 dpi it would be 60000 pixels wide: no page holds that.
                      COpenCase{"PictureTooLargeAtTheFormResolution", "wide.tif", u"", false,
                                u"ERR_QW_FORM_FORMAT_NOT_SUPPORTED", 200, 1},
                      COpenCase{"SinglePageRefused", "form.ptd", u"", true, u"ERR_QW_FORM_FORMAT_NOT_SUPPORTED"},
                      COpenCase{"TextFile", "notes.txt", u"Just some notes.\n", false,
                                u"ERR_QW_FORM_FORMAT_NOT_SUPPORTED"},
                      COpenCase{"EmptyFile", "empty.qwf", u" ", false, u"ERR_QW_FORM_FORMAT_NOT_SUPPORTED"}),
    [](const auto& info) { return std::string(info.param.what); });

// A picture or a scan and a PTD definition are never published, yet they
// are what pages are made of in design mode.
TEST_F(FormFile, UnpublishedFilesAreInsertedAsNewPages)
{
    CFormFile form;
    MakeForm(form, {kTwoFields});
    form.BuildDefaultGroupTree();
    ASSERT_TRUE(form.InsertPagesFromFile(1, WritePicture("scan.tif", BlackWhitePicture(40, 20, 300))));
    ASSERT_TRUE(form.InsertPagesFromFile(1, WriteText("form.ptd", PtdText(kTwoFields))));
    EXPECT_TRUE(ReportedErrors().empty()) << ReportedErrors().size();
    ASSERT_EQ(form.GetPageDefs().Size(), 3);
    EXPECT_EQ(Text(form.GetPageDef(1).GetName()), u"Page 3");
    EXPECT_EQ(Text(form.GetPageDef(2).GetName()), u"Page 2");
    EXPECT_EQ(form.GetPageDef(2).GetLayout()->GetBlocks()->Size(), 0);
    EXPECT_EQ(form.GetMode(), CFormFile::modeDefinition);
}

TEST_F(FormFile, TitlesOfNewAndCopiedPages)
{
    CFormFile form;
    form.AddPageDef(PtdPage(form, kTwoFields, u"Page 1"));
    form.AddPageDef(PtdPage(form, kTwoFields, u"page 2"));
    EXPECT_EQ(Text(form.NewPageTitle()), u"Page 3");
    EXPECT_EQ(Text(form.CopyPageTitle(CUnicodeString(u"PAGE 1"))), u"PAGE 1 (copy 2)");
    EXPECT_EQ(Text(form.CopyPageTitle(CUnicodeString(u"Other"))), u"Other");
    form.AddPageDef(PtdPage(form, kTwoFields, u"page 1 (COPY 2)"));
    EXPECT_EQ(Text(form.CopyPageTitle(CUnicodeString(u"Page 1"))), u"Page 1 (copy 3)");
}

TEST_F(FormFile, FillingModeMakesPagesFromOccurrences)
{
    CFormFile form;
    MakeForm(form, {kTwoFields, kTwoFields});
    form.GetPageDef(0).SetDefOccur(2);
    form.GetPageDef(1).SetDefOccur(0);
    DefinitionBlocks(form, 0)->GetAt(0)->SetText(CUnicodeString(u"ab"), 0);
    form.ClearModified();

    form.SetMode(CFormFile::modeFilling);
    ASSERT_EQ(form.GetDocumentPages().Size(), 2);
    EXPECT_EQ(DocumentPageNames(form), u"Page 1,Page 1");
    EXPECT_EQ(form.GetCurrentPage(), 0);
    EXPECT_FALSE(form.IsModified());
    // Own copies, values cleared, own undo stacks.
    IBlock* filled = DocumentBlocks(form, 0)->GetAt(0);
    EXPECT_TRUE(filled->GetText().IsEmpty());
    filled->SetText(CUnicodeString(u"xy"), 0);
    EXPECT_EQ(Text(DefinitionBlocks(form, 0)->GetAt(0)->GetText()), u"ab");
    EXPECT_NE(form.GetDocumentPage(0).GetUndoStack(), form.GetDocumentPage(1).GetUndoStack());
    EXPECT_TRUE(form.IsModified());

    // Leaving an unpublished form takes the first page's values back, as
    // one undo step of the definition.
    const int steps = CountSteps(form.GetPageDef(0).GetUndoStack());
    form.SetMode(CFormFile::modeDefinition);
    EXPECT_EQ(form.GetDocumentPages().Size(), 0);
    EXPECT_EQ(Text(DefinitionBlocks(form, 0)->GetAt(0)->GetText()), u"xy");
    EXPECT_EQ(CountSteps(form.GetPageDef(0).GetUndoStack()), steps + 1);
    EXPECT_TRUE(form.IsModified());
}

TEST_F(FormFile, PagesTheTreeDoesNotNameFollowTheNamedOnes)
{
    CFormFile form;
    MakeForm(form, {kTwoFields, kTwoFields, kTwoFields});
    form.GetPageDef(0).SetDefOccur(2);
    // The tree names Page 3 and Page 1 once each: the second Page 1 and
    // Page 2 are neither lost nor shown twice.
    CPageGroupTree tree;
    CItem* group = new CItem;
    group->AddPageName(CUnicodeString(u"Page 3"));
    group->AddPageName(CUnicodeString(u"Page 1"));
    tree.AddTopItem(group);
    form.SetDocumentPageTree(tree);

    form.SetMode(CFormFile::modeFilling);
    EXPECT_EQ(DocumentPageNames(form), u"Page 3,Page 1,Page 1,Page 2");
}

TEST_F(FormFile, ReorderingMovesTheCurrentPageWithItsPage)
{
    CFormFile form;
    MakeForm(form, {kTwoFields, kTwoFields, kTwoFields});
    form.SetCurrentPage(2);
    form.ClearModified();
    form.ReorderPageDefs(Order({2, 0, 1}));
    EXPECT_EQ(Text(form.GetPageDef(0).GetName()), u"Page 3");
    EXPECT_EQ(form.GetCurrentPage(), 0);
    EXPECT_TRUE(form.IsModified());

    form.SetMode(CFormFile::modeFilling);
    form.SetCurrentPage(1);
    form.ReorderDocumentPages(1, Order({1, 0}), 0);
    EXPECT_EQ(DocumentPageNames(form), u"Page 3,Page 2,Page 1");
    EXPECT_EQ(form.GetCurrentPage(), 2);
    EXPECT_FALSE(form.IsModified());
    EXPECT_NE(NObj::Testing::Caught<NObj::CInternalError>([&] { form.ReorderDocumentPages(1, Order({0, 0}), 0); }),
              nullptr);
}

TEST_F(FormFile, DeletingADefinitionTakesItOutOfTheGroupsAndKeepsTheCurrentPage)
{
    struct CCase {
        int current, deleted, currentAfter;
        std::u16string names;
    };
    for (const CCase& c : {CCase{2, 0, 1, u"Page 2,Page 3"}, CCase{1, 1, 1, u"Page 1,Page 3"},
                           CCase{2, 2, 1, u"Page 1,Page 2"}, CCase{0, 2, 0, u"Page 1,Page 2"}}) {
        CFormFile form;
        MakeForm(form, {kTwoFields, kTwoFields, kTwoFields});
        form.BuildDefaultGroupTree();
        form.SetCurrentPage(c.current);
        form.ClearModified();
        form.DeletePageDef(c.deleted);
        EXPECT_EQ(DefinitionNames(form), c.names) << c.deleted;
        CPageNameList grouped;
        CPageGroupTree::CollectPageNames(grouped, form.GetGroupTree().GetRoot());
        EXPECT_EQ(Joined(grouped), c.names) << c.deleted;
        EXPECT_EQ(form.GetCurrentPage(), c.currentAfter) << c.deleted;
        EXPECT_TRUE(form.IsModified());
    }
    CFormFile filling;
    MakeForm(filling, {kTwoFields, kTwoFields});
    filling.SetMode(CFormFile::modeFilling);
    EXPECT_NE(NObj::Testing::Caught<NObj::CInternalError>([&] { filling.DeletePageDef(0); }), nullptr);
    EXPECT_EQ(filling.GetPageDefs().Size(), 2);
}

TEST_F(FormFile, InsertedPagesStayWithinMaxOccur)
{
    CFormFile form;
    MakeForm(form, {kTwoFields});
    form.GetPageDef(0).SetMaxOccur(2);
    form.SetMode(CFormFile::modeFilling);
    form.InsertDocumentPage(0, 0);
    EXPECT_EQ(form.CountDocumentPages(0), 2);
    EXPECT_NE(NObj::Testing::Caught<NObj::CInternalError>([&] { form.InsertDocumentPage(0, 0); }), nullptr);
    EXPECT_EQ(form.CountDocumentPages(0), 2);
}

TEST_F(FormFile, ChecksFillTheErrorListAndSelectionMarksFields)
{
    CFormFile form;
    EXPECT_NE(NObj::Testing::Caught<NObj::CInternalError>([&] { form.CheckFields(); }), nullptr);
    MakeForm(form, {kTwoFields});
    form.SetMode(CFormFile::modeFilling);
    form.CheckFields();
    EXPECT_EQ(form.GetErrors().Size(), 0);

    DocumentBlocks(form, 0)->GetAt(0)->SetRequired(1);
    form.AddDocumentPage(0);
    form.CheckFields();
    ASSERT_EQ(form.GetErrors().Size(), 1);
    const CFormError& error = form.GetErrors()[0];
    EXPECT_EQ(error.level, CFormError::Error);
    EXPECT_EQ(Text(error.message), u"The field must be filled in.");
    ASSERT_EQ(error.fields.Size(), 1);
    EXPECT_EQ(error.fields[0], (CFieldRef{0, 0}));

    form.SelectError(0);
    EXPECT_FALSE(DocumentBlocks(form, 0)->GetAt(0)->IsValid());
    EXPECT_TRUE(DocumentBlocks(form, 0)->GetAt(1)->IsValid());
    form.SelectError(-1);
    EXPECT_TRUE(DocumentBlocks(form, 0)->GetAt(0)->IsValid());
    EXPECT_EQ(form.GetErrors().Size(), 1);
}

// Records what the form asks of its script.
class CFakeRunner : public IScriptRunner {
public:
    static inline std::vector<std::u16string> asked;
    bool FunctionExists(const CUnicodeString& name) override
    {
        asked.push_back(Text(name));
        return true;
    }
    bool Run(const CUnicodeString&) override { return true; }
};

TEST_F(FormFile, SetScriptAsksTheRunnerOnlyWhenTheTextChanges)
{
    CFakeRunner::asked.clear();
    const TScriptRunnerFactory previous = SetScriptRunnerFactory(
        [](CFormFile&, const CUnicodeString&) { return std::make_unique<CFakeRunner>(); });
    CFormFile form;
    MakeForm(form, {kTwoFields});
    form.AddError(CFormError());
    form.ClearModified();

    form.SetScript(CUnicodeString());
    EXPECT_FALSE(form.IsModified());
    EXPECT_EQ(form.GetErrors().Size(), 1);

    form.SetScript(CUnicodeString(u"Sub onExportToExcel\nEnd Sub"));
    EXPECT_TRUE(form.IsModified());
    EXPECT_FALSE(form.StoredExportInstructionsUsed());
    EXPECT_EQ(form.GetErrors().Size(), 0);
    EXPECT_EQ(CFakeRunner::asked, std::vector<std::u16string>{u"onExportToExcel"});
    SetScriptRunnerFactory(previous);
}

TEST_F(FormFile, ThePlainRunnerAnswersWithoutRunningTheScript)
{
    // The script's own statements fail when they run; the procedure is
    // there all the same.
    const CUnicodeString script(u"x = 1 / 0\r\nSub onExportToExcel\r\nEnd Sub\r\n");
    CFormFile form;
    const std::unique_ptr<IScriptRunner> runner = CreateScriptRunner(form, script);
    EXPECT_TRUE(runner->FunctionExists(CUnicodeString(u"onExportToExcel")));
    EXPECT_FALSE(runner->FunctionExists(CUnicodeString(u"OnAppend")));
    EXPECT_FALSE(runner->Run(CUnicodeString(u"onExportToExcel")));
    EXPECT_TRUE(CreateScriptRunner(form, CUnicodeString(u"Sub OnAppend\r\nEnd Sub"))->Run(CUnicodeString(u"OnAppend")));

    form.SetScript(script);
    EXPECT_FALSE(form.StoredExportInstructionsUsed());
    form.SetScript(CUnicodeString(u"Sub Main\r\nEnd Sub"));
    EXPECT_TRUE(form.StoredExportInstructionsUsed());
}

TEST_F(FormFile, PublishingRefusesGroupsOfOneCheckmark)
{
    CFormFile form;
    MakeForm(form, {kTwoFields, {{u"1", u"Yes", true, 100}, {u"2", u"No", true, 150}}});
    AddRadioGroup(form, 0, NObj::CRect(0, 0, 200, 50));
    const auto caught = NObj::Testing::Caught<NObj::CCheckException>([&] { form.Publish(); });
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(&caught->Error(), &ERR_QW_CHEKING_BEFORE_PUBLISHING_FAILED);
    EXPECT_EQ(Text(caught->Param(0)),
              u" Page 'Page 1', Block 'CheckmarkGroup1': A Checkmark Group should have no less than two checkmarks!\r\n");
    EXPECT_FALSE(form.IsPublished());
}

NObj::SYSTEMTIME gClockDay{2026, 12, 4, 17, 23, 59, 58, 0};

int64_t FixedClock()
{
    // 2026-12-17 23:59:58 UTC.
    return NObj::CTime::FromUnixTime(1797551998, 0).Value();
}

TEST_F(FormFile, PublishingGivesAnIdentityAndEmptiesTheUndoStacks)
{
    CFormFile form;
    MakeForm(form, {kTwoFields, {{u"1", u"Yes", true, 100}, {u"2", u"No", true, 150}}});
    AddRadioGroup(form, 1, NObj::CRect(0, 0, 200, 50));
    DefinitionBlocks(form, 0)->GetAt(0)->SetText(CUnicodeString(u"ab"), 0);
    ASSERT_TRUE(form.GetPageDef(0).GetUndoStack()->CanUndo());

    NObj::SystemSeam::SetClock(&FixedClock);
    EXPECT_TRUE(form.Publish());
    NObj::SystemSeam::SetClock(nullptr);
    EXPECT_TRUE(std::regex_match(Utf8(form.GetFormDefId()),
                                 std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})")));
    const NObj::SYSTEMTIME& on = form.GetCreatedOn();
    EXPECT_EQ((std::vector<int>{on.wYear, on.wMonth, on.wDay, on.wHour, on.wMinute}),
              (std::vector<int>{gClockDay.wYear, gClockDay.wMonth, gClockDay.wDay, gClockDay.wHour, gClockDay.wMinute}));
    for (const CPageDef& page : form.GetPageDefs())
        EXPECT_FALSE(page.GetUndoStack()->CanUndo());
    EXPECT_TRUE(DefinitionBlocks(form, 0)->GetAt(0)->GetText().IsEmpty());

    const CUnicodeString id = form.GetFormDefId();
    EXPECT_TRUE(form.Unpublish());
    EXPECT_FALSE(form.IsPublished());
    ASSERT_EQ(form.GetHistoryIds().Size(), 1);
    EXPECT_EQ(form.GetHistoryIds()[0], id);
    EXPECT_EQ(form.GetHistoryDates()[0].wYear, 2026);
    EXPECT_EQ(form.GetCreatedOn().wYear, 0);
}

TEST_F(FormFile, DefaultGroupTreeSplitsAtTheFirstRepeatingPage)
{
    CFormFile form;
    MakeForm(form, {kTwoFields, kTwoFields, kTwoFields});
    form.GetPageDef(1).SetDefOccur(2);
    form.GetPageDef(1).SetMaxOccur(3);
    form.BuildDefaultGroupTree();
    EXPECT_EQ(form.GetGroupTreeOrigin(), CFormFile::treeGenerated);
    EXPECT_TRUE(form.GroupPagesXml().IsEmpty());
    EXPECT_EQ(Text(form.GetGroupTree().GetXml()),
              u"\n<GroupPages>"
              u"\n<Group Name=\"General form\" DefOccur=\"1\" MinOccur=\"1\" MaxOccur=\"1\">"
              u"\n<ListPages>\n<ListPage>Page 1</ListPage>\n</ListPages>"
              u"\n<Group Name=\"Subform_Page 2\" DefOccur=\"2\" MinOccur=\"1\" MaxOccur=\"3\">"
              u"\n<ListPages>\n<ListPage>Page 2</ListPage>\n</ListPages>\n</Group>"
              u"\n<Group Name=\"Subform_Page 3\" DefOccur=\"1\" MinOccur=\"1\" MaxOccur=\"1\">"
              u"\n<ListPages>\n<ListPage>Page 3</ListPage>\n</ListPages>\n</Group>"
              u"\n</Group>\n</GroupPages>");
    // A tree that is there already is the form's own.
    form.BuildDefaultGroupTree();
    EXPECT_EQ(form.GetGroupTreeOrigin(), CFormFile::treeOwn);
    EXPECT_EQ(form.GroupPagesXml(), form.GetGroupTree().GetXml());
}

TEST_F(FormFile, FormDefinitionText)
{
    CFormFile form;
    form.SetFormDefId(CUnicodeString(u"{ID}"));
    form.SetCreatedBy(CUnicodeString(u"A & B"));
    form.SetCreatedOn(NObj::SYSTEMTIME{2004, 7, 0, 15, 10, 0, 0, 0});
    form.SetURLUpdateForm(CUnicodeString(u"http://forms.example/"));
    form.SetFormDescription(CUnicodeString(u"<none>"));
    form.SetFormAttributes(0x1A);
    CArray<CUnicodeString> ids;
    ids.Add(CUnicodeString(u"{OLD}"));
    form.AppendHistoryIds(ids);
    CArray<NObj::SYSTEMTIME> dates;
    dates.Add(NObj::SYSTEMTIME{2003, 1, 0, 2, 0, 0, 0, 0});
    form.AppendHistoryDates(dates);
    form.SetScript(CUnicodeString(u"Sub Main\r\nEnd Sub"));
    EXPECT_EQ(Text(form.WriteFormDefXml()),
              u"\n<FormDef Version=\"1\" FormDefId=\"{ID}\" CreatedBy=\"A &amp; B\" CreatedOn=\"2004-07-15\" "
              u"URLUpdateForm=\"http://forms.example/\" QWDataCollectServer=\"\" ServiceProvider=\"\">"
              u"\n<FormDescription>&lt;none&gt;</FormDescription>"
              u"\n<FormResolution>300</FormResolution>"
              u"\n<FormAttributes>1a</FormAttributes>"
              u"\n<FormDefsHistory>\n<FormDefsHistoryItem FormDefId=\"{OLD}\" CreatedOn=\"2003-01-02\">"
              u"\n</FormDefsHistoryItem>\n</FormDefsHistory>"
              u"\n<PageDefs Count=\"0\">\n</PageDefs>"
              u"\n<ScriptModule ScriptVersion=\"1.1\">Sub Main\r\nEnd Sub</ScriptModule>"
              u"\n<EmbeddedFonts Count=\"Fonts Count\">"
              u"\n<EmbeddedFont FontName=\"Font Name\" FontFamily=\"Font Family\" IsEncrypted=\"Encryption\">"
              u"\n</EmbeddedFont>\n</EmbeddedFonts>"
              u"\n</FormDef>");
}

TEST_F(FormFile, ClearEmptiesEverything)
{
    CFormFile form;
    MakeForm(form, {kTwoFields});
    form.SetMode(CFormFile::modeFilling);
    form.SetCreatedBy(CUnicodeString(u"me"));
    form.SetExportInstructionText(CUnicodeString(u"<x/>"));
    form.Clear();
    EXPECT_EQ(form.GetMode(), CFormFile::modeNone);
    EXPECT_EQ(form.GetPageDefs().Size() + form.GetDocumentPages().Size(), 0);
    EXPECT_TRUE(form.GetCreatedBy().IsEmpty());
    EXPECT_EQ(Text(form.GetExportInstructionText()), u"<XlsExpInstructions>\r\n</XlsExpInstructions>");
    EXPECT_EQ(form.GetGroupTree().GetRoot(), nullptr);
    EXPECT_FALSE(form.IsModified());
}

TEST_F(FormFile, ReadOnlyFilesCannotBeWritten)
{
    const CUnicodeString path = WriteText("locked.qwf", u"old");
    NObj::FileSystem::SetAttributes(path, NObj::faReadOnly);
    const auto caught = NObj::Testing::Caught<NObj::CCheckException>([&] { CFormFile::CheckNotReadOnly(path); });
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(&caught->Error(), &ERR_QW_READ_ONLY_FILE);
    EXPECT_FALSE(CFormFile::CanWriteFile(path));
    EXPECT_EQ(handler.texts.size(), 1u);
    EXPECT_TRUE(CFormFile::CanWriteFile(UPath("new.qwf")));
    EXPECT_EQ(ReadBytes("locked.qwf"), "old");
}

} // namespace

namespace {

class FormFileProfile : public CFormFileTest {
protected:
    void SetUp() override
    {
        CFormFileTest::SetUp();
        EndImageLibraryScope();
        for (const char* name : {"PAPERLY_REGISTRY", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"}) {
            const char* value = std::getenv(name);
            m_saved.push_back({name, value ? value : "", value != nullptr});
        }
        setenv("PAPERLY_REGISTRY", Path("registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        setenv("XDG_DATA_DIRS", Path("share").c_str(), 1);
        ASSERT_TRUE(NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5"));
    }
    void TearDown() override
    {
        NObj::Clean();
        for (const auto& [name, value, had] : m_saved)
            had ? setenv(name, value.c_str(), 1) : unsetenv(name);
        CFormFileTest::TearDown();
    }
    void Copy(const std::string& fixture, const std::string& to)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(to)).parent_path());
        std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/" + fixture, Path(to));
    }

    struct CSaved {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<CSaved> m_saved;
};

TEST_F(FormFileProfile, ADamagedUserProfileGivesWayToTheDefaultOne)
{
    Copy("KRV.xml", "share/Quorvel/PaperlyBrisk/KRV.xml");
    Copy("UserDamaged.xml", "mine.xml");
    GetShellSettings().SetLastUserProfile(UPath("mine.xml"));
    CFormFile form;
    EXPECT_TRUE(form.LoadUserProfile());
    EXPECT_TRUE(handler.texts.empty());
    const CUnicodeString fallback = UPath("config/Quorvel/PaperlyBrisk/DefaultUserProfile.xml");
    EXPECT_EQ(Text(GetShellSettings().LastUserProfile()), Text(fallback));
    EXPECT_EQ(Text(form.GetUserProfile().UserPath()), Text(fallback));
    EXPECT_TRUE(std::filesystem::exists(Utf8(fallback)));
    EXPECT_TRUE(ReportedErrors().empty());
}

TEST_F(FormFileProfile, WithoutABaseProfileNothingLoads)
{
    CFormFile form;
    EXPECT_FALSE(form.LoadUserProfile());
    EXPECT_EQ(ReportedErrors().size(), 1u);
}

} // namespace
