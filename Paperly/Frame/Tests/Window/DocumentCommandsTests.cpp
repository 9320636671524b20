// The document's page, subform, profile and script commands over a form
// built here: a cover page and a repeatable subform "Items" of the pages "A"
// and "B", fields bound to profile settings, and a script that reports every
// "OnAddPage" as an error entry.

#include "DocumentTestSupport.h"

#include "FrameTestSupport.h"

#include "DocumentRules.h"
#include "RenderSystem.h"

#include "FormatInfo.h"
#include "TiffImageDocument.h"
#include "PageGroupTree.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "TempFile.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

using namespace DocumentTesting;
using NObj::CUnicodeString;
using NObj::Testing::U;

namespace {

const char kProfile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<KRV>
  <GeneralSettings>
    <Properties>
      <Property Name="City" Description="">Vilnius</Property>
      <Property Name="Phone" Description="">+370</Property>
      <Property Name="Blank" Description="">General</Property>
      <Property Name="Code" Description="">ABCDEFGH</Property>
    </Properties>
  </GeneralSettings>
  <Providers>
    <Provider Name="Lib">
      <Properties>
        <Property Name="City" Description="">Kaunas</Property>
        <Property Name="Blank" Description="">   </Property>
        <Property Name="Code" Description="">ABCDEFGH</Property>
      </Properties>
    </Provider>
  </Providers>
</KRV>
)";

class DocumentCommands : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        std::filesystem::create_directories(Path("common/Quorvel/PaperlyBrisk"));
        WriteBytes("common/Quorvel/PaperlyBrisk/KRV.xml", kProfile);
        env.Set("PAPERLY_COMMON_APPDATA", Path("common"));
        std::filesystem::create_directories(Path("scripts"));
        NObj::TempFile::SetTemporaryDirOverride(UPath("scripts"));
        ShellSettings& settings = GetShellSettings();
        saved = {settings.IsExtEditor, settings.ExternalEditor};
    }
    void TearDown() override
    {
        GetShellSettings().IsExtEditor = saved.first;
        GetShellSettings().ExternalEditor = saved.second;
        NObj::TempFile::SetTemporaryDirOverride(CUnicodeString());
        DocumentTest::TearDown();
    }

    // An editor: a shell script in a folder whose name holds a blank.
    std::string Editor(const std::string& body)
    {
        std::filesystem::create_directories(Path("my editors"));
        const std::string path = Path("my editors/edit " + std::to_string(++m_editors) + ".sh");
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    void UseEditor(const std::string& path)
    {
        doc->GetFormFile().SetFormDefId(CUnicodeString());
        GetShellSettings().IsExtEditor = 1;
        GetShellSettings().ExternalEditor = U(path);
    }
    // No copy of the script is left behind.
    bool TemporaryFolderEmpty() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(Path("scripts")))
            if (entry.path().filename().string().rfind("eZR", 0) == 0)
                return false;
        return true;
    }

    std::pair<int, CUnicodeString> saved;

private:
    int m_editors = 0;
};

// ---------------------------------------------------------------- profile

TEST_F(DocumentCommands, TheProfileFillsBoundFieldsByItsRules)
{
    BuildForm();
    messages.Reset({NObj::idYes});
    doc->ApplyProfile();
    EXPECT_EQ(messages.texts, (std::vector<std::u16string>{Text(MSG_QW_BY_APPLYING_PROFILE.UnicodeStr())}));
    const struct {
        const char16_t* field;
        int page;
        const char16_t* value;
    } cases[] = {
        {u"City", 1, u"Kaunas"},   // the provider's own
        {u"Blank", 2, u"General"}, // blanks only at the provider
        {u"Phone", 1, u"+370"},    // unknown to the provider
        {u"Nothing", 2, u""},      // unknown to both
        {u"Code", 2, u"ABCDE"},    // five cells of eight characters
        {u"Note", 0, u""},         // not bound
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldText(c.field, c.page), c.value) << QString::fromStdU16String(c.field).toStdString();

    SetField(u"City", u"mine", 1);
    messages.Reset({NObj::idNo});
    doc->ApplyProfile();
    EXPECT_EQ(FieldText(u"City", 1), u"mine");
}

TEST_F(DocumentCommands, UserSettingsAndFormPropertiesGoToTheirDialogs)
{
    BuildForm();
    doc->EditUserSettings();
    doc->EditFormProperties();
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"UserProperties", "FormProperties read-only"}));
}

// ---------------------------------------------------------------- unification

class DocumentMerge : public DocumentCommands {
protected:
    // The document's own data, without their subforms when asked.
    CUnicodeString DataFile(bool withSubforms, const char16_t* formDefId = nullptr)
    {
        const CFormFile& form = doc->GetFormFile();
        std::u16string root = Text(form.WriteQWDataXml());
        // A form without groups of its own writes none.
        const std::u16string subforms = Text(form.DocumentPagesXml());
        if (!withSubforms && root.find(subforms) != std::u16string::npos)
            root.erase(root.find(subforms), subforms.size());
        if (formDefId) {
            const std::u16string id = Text(form.GetFormDefId());
            root.replace(root.find(id), id.size(), formDefId);
        }
        const CUnicodeString path = UPath("merged" + std::to_string(++m_files) + ".qwdata");
        WriteXmlFile(path, CUnicodeString(root.c_str()));
        return path;
    }
    // The page tree's labels, each item before its children.
    std::vector<std::u16string> Labels()
    {
        std::vector<std::u16string> labels;
        std::function<void(const CPageTreeItem*)> add = [&](const CPageTreeItem* item) {
            for (; item; item = item->NextSibling()) {
                labels.push_back(Text(item->label));
                add(item->FirstChild());
            }
        };
        add(container->tree.GetFirstItem());
        return labels;
    }
    std::u16string StoredTree() { return Text(doc->GetFormFile().DocumentPagesXml()); }

private:
    int m_files = 0;
};

TEST_F(DocumentMerge, AMergeThatAddsNoPagesLeavesTreeAndPages)
{
    // The subform may not repeat and the cover is there already.
    BuildForm(3, 1);
    const std::vector<std::u16string> labels = Labels();
    const std::u16string tree = StoredTree();
    EXPECT_TRUE(doc->MergeData(DataFile(true)));
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Cover", u"A (1)", u"B (1)"}));
    EXPECT_EQ(Labels(), labels);
    EXPECT_EQ(StoredTree(), tree);
    EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 0);
}

TEST_F(DocumentMerge, SubformsOfTheFileBecomeInstancesOfTheirOwn)
{
    BuildForm();
    EXPECT_TRUE(doc->MergeData(DataFile(true)));
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Cover", u"A (1)", u"B (1)", u"A (2)", u"B (2)"}));
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"General", u"Cover", u"Items (1)", u"A (1)", u"B (1)",
                                                     u"Items (2)", u"A (2)", u"B (2)"}));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RefreshErrorList"), calls.end()) << Joined(calls);
}

TEST_F(DocumentMerge, PagesOfAFormWithoutGroupsOfItsOwnGetTheirSubforms)
{
    BuildForm();
    doc->GetFormFile().SetGroupTreeOrigin(CFormFile::treeGenerated);
    SetField(u"City", u"Riga", 1);
    EXPECT_TRUE(doc->MergeData(DataFile(false)));
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Cover", u"A (1)", u"B (1)", u"A (2)", u"B (2)"}));
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"General", u"Cover", u"Items (1)", u"A (1)", u"B (1)",
                                                     u"Items (2)", u"A (2)", u"B (2)"}));
    // The pages follow the tree: the merged A after the first B.
    EXPECT_EQ(FieldText(u"City", 3), u"Riga");
    std::vector<int> order;
    for (int index : PageIndexesInTreeOrder(container->tree))
        order.push_back(index);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(doc->GetFormFile().IsModified());
}

TEST_F(DocumentMerge, AFailingMergeRestoresTheTreeAndAnswersFalse)
{
    struct CCase {
        const char* what;
        bool withSubforms;
        const char16_t* formDefId;
        std::vector<std::u16string> shown;
    };
    const CCase cases[] = {
        // The reader refuses pages without subforms for a form with groups of its own.
        {"Refused", false, nullptr, {}},
        {"AnotherForm", true, u"{99999999-2222-3333-4444-555555555555}",
         {u"Cannot load the data as these are the data of another form."}},
    };
    for (const CCase& c : cases) {
        BuildForm();
        const std::vector<std::u16string> labels = Labels();
        const std::u16string tree = StoredTree();
        const CUnicodeString path = DataFile(c.withSubforms, c.formDefId);
        messages.Reset();
        EXPECT_FALSE(doc->MergeData(path)) << c.what;
        EXPECT_EQ(messages.texts, c.shown) << c.what;
        EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Cover", u"A (1)", u"B (1)"})) << c.what;
        EXPECT_EQ(Labels(), labels) << c.what;
        EXPECT_EQ(StoredTree(), tree) << c.what;
        ASSERT_NE(doc->GetRenderSystem(), nullptr) << c.what;
    }
}

// ---------------------------------------------------------------- pages and subforms

TEST_F(DocumentCommands, DeletingAPageMakesTheFollowingOneCurrentOrTheLastOne)
{
    BuildForm();
    doc->SetCurrentPage(2, true);
    messages.Reset({NObj::idYes});
    doc->DeletePage();
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Cover", u"A (1)"}));
    EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 1);

    doc->SetCurrentPage(0, true);
    messages.Reset({NObj::idYes});
    doc->DeletePage();
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"A (1)"}));
    EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 0);
    ASSERT_NE(doc->GetRenderSystem(), nullptr);
    EXPECT_EQ(doc->GetRenderSystem()->GetLayout(), doc->GetFormFile().GetDocumentPages()[0].GetLayout());

    messages.Reset({NObj::idNo});
    doc->DeletePage();
    EXPECT_EQ(Titles().size(), 1u);
}

TEST_F(DocumentCommands, OnePageInDesignModeIsNotDeleted)
{
    ASSERT_TRUE(Open(Form(u"")));
    doc->SetMode(CFormFile::modeDefinition);
    messages.Reset();
    doc->DeletePage();
    EXPECT_EQ(messages.texts, (std::vector<std::u16string>{Text(MSG_QW_FILE_MUST_HAVE_ONE_PAGE_AT_LEAST.UnicodeStr())}));
    EXPECT_EQ(doc->GetFormFile().GetPageDefs().Size(), 1);
}

TEST_F(DocumentCommands, DeletingAPageInDesignModeRemovesItsDefinition)
{
    BuildForm();
    doc->SetMode(CFormFile::modeDefinition);
    doc->SetCurrentPage(1, true);
    messages.Reset({NObj::idYes});
    doc->DeletePage();
    const CFormFile& form = doc->GetFormFile();
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Cover", u"B"}));
    EXPECT_EQ(form.GetCurrentPage(), 1);
    const CItem* items = form.GetGroupTree().GetRoot()->GetFirstChild()->GetFirstChild();
    ASSERT_EQ(items->GetPageNames().Size(), 1);
    EXPECT_EQ(Text(items->GetPageNames()[0]), u"B");
    ASSERT_NE(doc->GetRenderSystem(), nullptr);
    EXPECT_EQ(doc->GetRenderSystem()->GetLayout(), form.GetPageDefs()[1].GetLayout());
    EXPECT_TRUE(form.IsModified());

    doc->DeleteCurrentPage();
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Cover"}));
    EXPECT_EQ(form.GetCurrentPage(), 0);
    EXPECT_EQ(items->GetPageNames().Size(), 0);
}

TEST_F(DocumentCommands, AChangedImageIsReloadedFromTheBoundDefinition)
{
    ASSERT_TRUE(Open(Form(u"")));
    doc->SetMode(CFormFile::modeDefinition);
    doc->SetCurrentPage(0, true);
    CPageDef& pageDef = doc->GetFormFile().GetPageDef(0);
    dialogs.accept = true;
    dialogs.changeImage = true;
    // A package's page keeps its definition and reloads the image from it.
    ASSERT_TRUE(pageDef.IsBoundToPtd());
    const CImageSource* before = pageDef.GetImageSource();
    ILayout* layout = pageDef.GetLayout();
    calls.clear();
    doc->EditPageProperties();
    EXPECT_NE(pageDef.GetImageSource(), before);
    EXPECT_EQ(pageDef.GetLayout(), layout);
    EXPECT_EQ(layout->GetBlocks()->Size(), 2);
    ASSERT_NE(doc->GetRenderSystem(), nullptr);
    EXPECT_EQ(doc->GetRenderSystem()->GetLayout(), layout);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "OnPageReset"), calls.end()) << Joined(calls);
}

TEST_F(DocumentCommands, APublishedFormReachesTheDialogsLockedAndReadOnly)
{
    const struct {
        const char* what;
        bool published;
        int mode;
        std::vector<std::string> shown;
    } cases[] = {
        {"an unpublished form's definitions", false, CFormFile::modeDefinition,
         {"MovePages", "PageProperties", "FormProperties", "ScriptEditor"}},
        {"a published form's definitions", true, CFormFile::modeDefinition,
         {"MovePages locked", "PageProperties read-only", "FormProperties read-only", "ScriptEditor read-only"}},
        {"a published form's filled pages", true, CFormFile::modeFilling,
         {"MovePages", "PageProperties read-only", "FormProperties read-only", "ScriptEditor read-only"}},
        // The script follows the publication alone.
        {"an unpublished form's filled pages", false, CFormFile::modeFilling,
         {"MovePages", "PageProperties read-only", "FormProperties read-only", "ScriptEditor"}},
    };
    GetShellSettings().IsExtEditor = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open(Form(u"")));
        if (!c.published)
            doc->GetFormFile().SetFormDefId(NObj::CUnicodeString());
        doc->SetMode(c.mode);
        doc->SetCurrentPage(0, true);
        dialogs.Reset();
        doc->ChangePageOrder();
        doc->EditPageProperties();
        doc->EditFormProperties();
        doc->EditScript();
        EXPECT_EQ(dialogs.shown, c.shown);
    }
}

TEST_F(DocumentCommands, TheTopSubformIsNeverDeletedButTheViewsRefresh)
{
    BuildForm();
    Select(u"General");
    messages.Reset({NObj::idYes});
    doc->DeleteSubform();
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Cover", u"A (1)", u"B (1)"}));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RefreshErrorList"), calls.end()) << Joined(calls);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Update"), calls.end()) << Joined(calls);
}

TEST_F(DocumentCommands, DuplicatingASubformAddsItsEmptyPagesAsTheNextSubform)
{
    BuildForm();
    SetField(u"Phone", u"typed", 1);
    Select(u"Items");
    doc->DuplicateSubform();
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Cover", u"A (1)", u"B (1)", u"A (2)", u"B (2)"}));
    EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"A 2", u"B 2"}));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowErrorList"), calls.end()) << Joined(calls);
    // The new pages are empty but for the general settings.
    EXPECT_EQ(FieldText(u"Phone", 1), u"typed");
    EXPECT_EQ(FieldText(u"Phone", 3), u"+370");
    EXPECT_EQ(FieldText(u"City", 3), u"Vilnius");
    // Shown as the next subform, its first page current.
    CPageTreeItem* selected = container->tree.GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(Text(selected->label), u"Items (2)");
    EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 3);
    ASSERT_NE(doc->GetRenderSystem(), nullptr);
    EXPECT_EQ(doc->GetRenderSystem()->GetLayout(), doc->GetFormFile().GetDocumentPages()[3].GetLayout());
    std::vector<int> order;
    for (int index : PageIndexesInTreeOrder(container->tree))
        order.push_back(index);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(DocumentCommands, AtThePageMaximumNothingIsDuplicated)
{
    BuildForm(2);
    Select(u"Items");
    doc->DuplicateSubform();
    ASSERT_EQ(Titles().size(), 5u);
    Select(u"Items");
    doc->DuplicateSubform();
    EXPECT_EQ(Titles().size(), 5u);
}

TEST_F(DocumentCommands, ChangingThePageOrderKeepsTheCurrentPage)
{
    BuildForm();
    doc->SetCurrentPage(1, true);
    dialogs.pageOrder = {2, 1, 0};
    doc->ChangePageOrder();
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"B (1)", u"A (1)", u"Cover"}));
    EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 1);
}

TEST_F(DocumentCommands, CopyingValuesIntoTheTemplateIsOneUndoStep)
{
    BuildForm();
    doc->SetCurrentPage(1, true);
    SetField(u"City", u"Riga", 1);
    SetField(u"Phone", u"123", 1);
    CPageDef& pageDef = doc->GetFormFile().GetPageDef(1);
    IUndoStack* undo = pageDef.GetUndoStack();
    ASSERT_NE(undo, nullptr);
    undo->Clear();
    doc->CopyPageValuesToTemplate();
    IBlocks* blocks = pageDef.GetLayout()->GetBlocks();
    EXPECT_EQ(Text(blocks->GetAt(0)->GetText()), u"Riga");
    EXPECT_EQ(Text(blocks->GetAt(1)->GetText()), u"123");
    undo->Undo();
    EXPECT_EQ(Text(blocks->GetAt(0)->GetText()), u"");
    EXPECT_EQ(Text(blocks->GetAt(1)->GetText()), u"");
    EXPECT_FALSE(undo->CanUndo());
}

TEST_F(DocumentCommands, AMissingFileIsNotInserted)
{
    ASSERT_TRUE(Open(Form(u"")));
    doc->SetMode(CFormFile::modeDefinition);
    messages.Reset();
    EXPECT_FALSE(doc->InsertFile(UPath("missing.mptd")));
    EXPECT_EQ(messages.texts, (std::vector<std::u16string>{u"File access error. The file may not exist."}));
    EXPECT_EQ(doc->GetFormFile().GetPageDefs().Size(), 1);
}

TEST_F(DocumentCommands, ABrokenReplacementSourceKeepsTheImage)
{
    // The image library's stand-in reads the replacement, unless the library
    // itself was loaded earlier in this process.
    std::optional<PixwellDouble::CRegistration> pixwell;
    if (!NObj::IsRegisteredClassName(u"Pixwell"))
        pixwell.emplace();
    BuildForm();
    doc->SetMode(CFormFile::modeDefinition);
    doc->SetCurrentPage(0, true);
    const CImageSource* before = doc->GetFormFile().GetPageDefs()[0].GetImageSource();
    WriteBytes("broken.tif", "no picture");
    messages.Reset();
    doc->ReplacePageSource(UPath("broken.tif"));
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(doc->GetFormFile().GetPageDefs()[0].GetImageSource(), before);
    EXPECT_NE(doc->GetRenderSystem(), nullptr);
}

// ---------------------------------------------------------------- the script

TEST_F(DocumentCommands, APublishedFormOpensTheProgramsEditor)
{
    ASSERT_TRUE(Open(Form(u"")));
    GetShellSettings().IsExtEditor = 1;
    GetShellSettings().ExternalEditor = U(Editor("exit 0"));
    doc->EditScript();
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"ScriptEditor read-only"}));
    EXPECT_TRUE(TemporaryFolderEmpty());
}

TEST_F(DocumentCommands, TheExternalEditorsTextComesBack)
{
    ASSERT_TRUE(Open(Form(u"")));
    const struct {
        const char* what;
        std::string editor;
        const char16_t* script;
        const char16_t* result;
    } cases[] = {
        {"a line feed alone", "printf 'a\\nb' > \"$1\"", u"x", u"a\r\nb"},
        {"left as it was", "exit 0", u"a\r\nb", u"a\r\nb"},
        {"saved as UTF-8", "printf 'Sub \\303\\251\\342\\202\\254\\360\\237\\230\\200\\r\\n' > \"$1\"", u"x",
         u"Sub \u00E9\u20AC\U0001F600\r\n"},
        {"saved as UTF-8 with its mark", "printf '\\357\\273\\277a\\n' > \"$1\"", u"x", u"a\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseEditor(Editor(c.editor));
        doc->GetFormFile().SetScript(CUnicodeString(c.script));
        doc->EditScript();
        EXPECT_EQ(Text(doc->GetFormFile().GetScript()), c.result);
        EXPECT_TRUE(TemporaryFolderEmpty());
    }
}

TEST_F(DocumentCommands, AMissingEditorIsReported)
{
    ASSERT_TRUE(Open(Form(u"")));
    UseEditor(Path("my editors/none.sh"));
    doc->GetFormFile().SetScript(CUnicodeString(u"kept"));
    std::u16string text;
    try {
        doc->EditScript();
    } catch (NObj::CCheckException* e) {
        text = Text(e->GetMessageText());
        e->Delete();
    }
    EXPECT_EQ(text, u"Can\u2019t launch the external editor. Details: File not found.");
    EXPECT_EQ(Text(doc->GetFormFile().GetScript()), u"kept");
    EXPECT_TRUE(TemporaryFolderEmpty());
}

TEST_F(DocumentCommands, TheProgramRunsWhileTheEditorIsOpen)
{
    ASSERT_TRUE(Open(Form(u"")));
    // The editor ends once the program's timer has fired three times.
    UseEditor(Editor("n=0\nwhile [ ! -e \"" + Path("go") + "\" ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n"
                     "printf 'done' > \"$1\""));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            WriteBytes("go", "");
    });
    timer.start(10);
    doc->EditScript();
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(Text(doc->GetFormFile().GetScript()), u"done");
    EXPECT_TRUE(TemporaryFolderEmpty());
}

TEST_F(DocumentCommands, CancellingTheWaitKeepsTheScript)
{
    ASSERT_TRUE(Open(Form(u"")));
    UseEditor(Editor("n=0\nwhile [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\nprintf 'late' > \"$1\""));
    doc->GetFormFile().SetScript(CUnicodeString(u"kept"));
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto* wait = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            wait->reject();
    });
    cancel.start(10);
    doc->EditScript();
    EXPECT_EQ(Text(doc->GetFormFile().GetScript()), u"kept");
    EXPECT_TRUE(TemporaryFolderEmpty());
}

} // namespace
