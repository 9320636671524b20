// The application's commands through the window layer's routing, over a
// recording document and a recording program: every id reaches its handler,
// the enabling without a document, and the handlers that decide on their own.

#include "DocumentTestSupport.h"

#include "AppCommandSite.h"
#include "AppCommands.h"

#include "QWDataParser.h"

#include "FileSystem.h"
#include "TempFile.h"
#include "Exceptions.h"

#include "Wnd/Commands.h"

#include <QWidget>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

using namespace DocumentTesting;
using NObj::CArray;
using NObj::CString;
using NObj::CUnicodeString;
using NObj::Testing::U;

namespace {

class CRecordingDocument : public IAppDocument {
public:
    explicit CRecordingDocument(Calls& calls) : m_calls(calls) {}

    int Mode() override { return mode; }
    bool IsPublished() override { return published; }
    bool HasPages() override { return hasPages; }
    CUnicodeString FormPath() override { return U(formPath); }
    CUnicodeString DataPath() override { return U(dataPath); }
    CUnicodeString Title() override { return u"Form"; }
    bool IsSignedData() override { return signedData; }
    int SignatureState() override { return signatureState; }
    bool CurrentPageHasImage() override { return pageHasImage; }
    CUnicodeString SendTarget() override { return u"https://collect.example/"; }
    void CheckForm() override { Record("CheckForm"); }
    int HighestErrorLevel() override { return errorLevel; }
    void SetDataFileName(const CUnicodeString& name) override { Record("SetDataFileName " + S(name)); }
    void RenewTitle() override { Record("RenewTitle"); }
    void ExportData(const CUnicodeString& to) override { Record("ExportData " + S(to)); }
    CUnicodeString DataText() override { return u"<QWData/>"; }
    bool ImportData(const CUnicodeString& from) override
    {
        Record("ImportData " + S(from));
        return true;
    }
    bool UniteData(const CUnicodeString& from) override
    {
        Record("UniteData " + S(from));
        return !failingMerges.contains(S(from));
    }
    void RefreshFormView() override { Record("RefreshFormView"); }
    void RunCommand(int id) override { Record("RunCommand " + std::to_string(id)); }
    void UpdateAllViews() override { Record("UpdateAllViews"); }
    bool SaveModified() override
    {
        Record("SaveModified");
        return true;
    }
    void DeleteContents() override { Record("DeleteContents"); }
    void SaveForm(const CUnicodeString& to) override { Record("SaveForm " + S(to)); }
    void SetPathName(const CUnicodeString& to) override { Record("SetPathName " + S(to)); }
    void SaveAsPackage(const CUnicodeString& to) override { Record("SaveAsPackage " + S(to)); }
    bool MakeEditable() override
    {
        Record("MakeEditable");
        return true;
    }
    bool InsertFile(const CUnicodeString& from) override
    {
        Record("InsertFile " + S(from));
        return insertSucceeds;
    }
    void InsertPageCopy() override { Record("InsertPageCopy"); }
    void SetPageSource(const CUnicodeString& from) override { Record("SetPageSource " + S(from)); }
    void BeginNewForm(const CUnicodeString& title, const CUnicodeString& script) override
    {
        Record("BeginNewForm " + S(title));
        newScript = script;
    }
    bool SignData(CString& signedBytes) override
    {
        Record("SignData");
        signedBytes = "signed";
        return true;
    }
    void SaveDataBytes(const CUnicodeString& to, const CString& bytes) override
    {
        Record("SaveDataBytes " + S(to) + " " + bytes.Ptr());
    }
    void SetSignatureState(int state) override { Record("SetSignatureState " + std::to_string(state)); }
    void SendData(const CString& bytes, const CString& target) override
    {
        Record("SendData " + std::string(bytes.Ptr(), size_t(bytes.Length())) + " " + target.Ptr());
    }
    void ShowSignatureInfo(const CString& bytes) override
    {
        Record("ShowSignatureInfo " + std::string(bytes.Ptr(), size_t(bytes.Length())));
    }
    void RunScriptProcedure(const CUnicodeString& name) override { Record("RunScriptProcedure " + S(name)); }
    void ShowDocumentPane() override { Record("ShowDocumentPane"); }

    int mode = 2;
    bool published = true;
    bool hasPages = true;
    std::string formPath = "/forms/Tax.mptd", dataPath;
    bool signedData = false;
    int signatureState = 0;
    bool pageHasImage = false;
    int errorLevel = -1;
    bool insertSucceeds = true;
    std::set<std::string> failingMerges;
    CUnicodeString newScript;

private:
    void Record(const std::string& call) { m_calls.push_back(call); }
    Calls& m_calls;
};

class CRecordingSite : public IAppCommandSite {
public:
    explicit CRecordingSite(Calls& calls) : document(calls), m_calls(calls) {}

    IAppDocument* Document() override { return hasDocument ? &document : nullptr; }
    void WindowLibraryCommand(int id) override { Record("WindowLibraryCommand " + std::to_string(id)); }
    void OpenFormWithDialog() override { Record("OpenFormWithDialog"); }
    bool NewDocument() override
    {
        Record("NewDocument");
        return true;
    }
    void CloseModelessDialogs() override { Record("CloseModelessDialogs"); }
    void RefreshFindDialog() override { Record("RefreshFindDialog"); }
    void FocusFormView() override { Record("FocusFormView"); }
    bool AskNewForm(CUnicodeString& title, int& source, CUnicodeString& functions) override
    {
        Record("AskNewForm");
        title = u"Tax return";
        source = sourceFile;
        functions = u"Function F()\r\nEnd Function\r\n\r\n";
        return true;
    }
    bool AskPageSource(int& source) override
    {
        Record("AskPageSource");
        source = pageSource;
        return true;
    }
    bool AskImagePath(CUnicodeString& path) override
    {
        Record("AskImagePath");
        path = u"/scans/page.tif";
        return true;
    }
    bool AskDataPaths(bool multiple, CArray<CUnicodeString>& paths) override
    {
        Record(multiple ? "AskDataPaths many" : "AskDataPaths one");
        for (const std::string& path : chosenData)
            paths.Add(U(path));
        return !chosenData.empty();
    }
    bool AskDataSavePath(const CUnicodeString& proposed, CUnicodeString& path) override
    {
        Record("AskDataSavePath " + S(proposed));
        path = U(dataAnswer);
        return !dataAnswer.empty();
    }
    bool AskTemplatePath(bool copy, const CUnicodeString& proposed, CUnicodeString& path) override
    {
        Record(std::string(copy ? "AskTemplatePath copy " : "AskTemplatePath ") + S(proposed));
        path = U(templateAnswer);
        return true;
    }
    bool AskPackagePath(const CUnicodeString& proposed, CUnicodeString& path) override
    {
        Record("AskPackagePath " + S(proposed));
        path = u"/forms/Out.mptd";
        return true;
    }
    bool AskFormPath(CUnicodeString&) override
    {
        Record("AskFormPath");
        return false;
    }
    CUnicodeString TemplateExtension() override { return u".qwf"; }
    void ShowAbout() override { Record("ShowAbout"); }
    bool RunSheet(int id) override
    {
        Record("RunSheet " + std::to_string(id));
        return true;
    }
    bool HasSheet(int) override { return true; }
    bool ScanImage(CUnicodeString& path) override
    {
        Record("ScanImage");
        path = u"/tmp/scan.tif";
        return true;
    }
    void SetScanning(bool scanning) override { Record(scanning ? "Scanning on" : "Scanning off"); }
    bool SelectScanSource() override
    {
        Record("SelectScanSource");
        return true;
    }
    void AddToRecentFileList(const CUnicodeString& path) override { Record("AddToRecentFileList " + S(path)); }
    void OpenRecentFile(int index) override { Record("OpenRecentFile " + std::to_string(index)); }
    bool HasRecentFile(int index) override { return index < recentFiles; }
    bool LoadDataFile(const CUnicodeString& path, bool& loaded) override
    {
        Record("LoadDataFile " + S(path));
        loaded = true;
        return true;
    }
    bool OpenDocumentFile(const CUnicodeString& path) override
    {
        Record("OpenDocumentFile " + S(path));
        return true;
    }
    CUnicodeString ReadDataFormId(const CUnicodeString&) override { return u"TAX-1"; }
    CUnicodeString FindNewestForm(const CUnicodeString& pattern, const CUnicodeString&) override
    {
        Record("FindNewestForm " + S(pattern));
        return u"/data/Tax.mptd";
    }
    int FormVersionKind(const CUnicodeString&, const CUnicodeString&) override { return 1; }
    void RememberDataFolder(const CUnicodeString& folder) override { Record("RememberDataFolder " + S(folder)); }
    void Submit(const CUnicodeString& text) override { Record("Submit " + S(text)); }
    bool DocumentPaneShown() override { return true; }
    void SaveShellSettings() override { Record("SaveShellSettings"); }
    void BroadcastShellSettings() override { Record("BroadcastShellSettings"); }
    void ClearFirstLineFeedDialog() override { Record("ClearFirstLineFeedDialog"); }
    void ShowHelpTopic(const CUnicodeString& topic) override { Record("ShowHelpTopic " + S(topic)); }
    bool UpdateCheckRunning() override { return updateRunning; }
    void StartUpdateCheck() override { Record("StartUpdateCheck"); }

    CRecordingDocument document;
    bool hasDocument = true;
    int recentFiles = 16;
    int pageSource = sourceFile;
    std::vector<std::string> chosenData;
    std::string dataAnswer = "/data/Out.qwdata";
    std::string templateAnswer = "/forms/Copy.qwf";
    bool updateRunning = false;

private:
    void Record(const std::string& call) { m_calls.push_back(call); }
    Calls& m_calls;
};

class AppCommands : public ShellTesting::CApplicationTest {
protected:
    AppCommands() : site(calls), commands(site) { commands.Install(target); }
    void SetUp() override
    {
        CApplicationTest::SetUp();
        FrameTesting::UseEnglishTexts();
        NObj::SetCurrentLanguageCode(0);
        messageSwitcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&messages);
    }
    void TearDown() override
    {
        messageSwitcher.reset();
        CApplicationTest::TearDown();
    }

    // The command through the routing; what the handler did.
    Calls Run(int id, std::vector<int> answers = {})
    {
        calls.clear();
        messages.Reset(std::move(answers));
        // Straight to the handler: the enabling is tested on its own.
        EXPECT_TRUE(target.OnCmdMsg(id, Wnd::cmdCommand, nullptr)) << id;
        return calls;
    }
    std::optional<bool> Enabled(int id)
    {
        Wnd::RecordingCmdUI ui(id);
        ui.DoUpdate(target, true);
        return ui.enabled;
    }

    Calls calls;
    CRecordingSite site;
    CAppCommands commands;
    Wnd::CommandTarget target;
    CScriptedMessages messages;
    std::unique_ptr<NObj::CMessageHandlerSwitcher> messageSwitcher;
};

// The first thing each command does with a filling-mode document.
TEST_F(AppCommands, EveryIdReachesItsHandler)
{
    const std::map<int, std::string> first = {
        {ID_HELP_KEY, "WindowLibraryCommand 57669"},
        {ID_HELP_TOPICS, "WindowLibraryCommand 40004"},
        {ID_NEW_FORM, "NewDocument"},
        {ID_OPEN_FORM, "OpenFormWithDialog"},
        {ID_CLOSE, "CheckForm"},
        {ID_PRINT_SETUP, "WindowLibraryCommand 57606"},
        {ID_SAVE_COPY, "AskTemplatePath copy "},
        {ID_SAVE_AS, "AskTemplatePath Form"},
        {ID_SAVE_AS_MPTD, "AskPackagePath Tax"},
        {ID_SAVE_DATA_AS, "CheckForm"},
        {ID_SAVE_DATA, "CheckForm"},
        {ID_UNIFICATION, "AskDataPaths many"},
        {ID_LOAD_DATA, "SaveModified"},
        {ID_IMPORT_DATA, "AskDataPaths one"},
        {ID_TRANSFER_DATA, "CheckForm"},
        {ID_CLEAR_FORM, "RunCommand 40177"},
        {ID_PRINT, "RunCommand 57607"},
        {ID_PRINT_PREVIEW, "RunCommand 57609"},
        {ID_RECENT_FIRST, "OpenRecentFile 0"},
        {ID_OPTIONS, "RunSheet 40007"},
        {ID_FORM_PROPERTIES, "RunCommand 40158"},
        {ID_USER_SETTINGS, "RunCommand 40162"},
        {ID_PAGE_ORDER, "RunCommand 40128"},
        {ID_PAGE_PROPERTIES, "RunCommand 40129"},
        {ID_EDIT_SCRIPT, "RunCommand 40144"},
        {ID_CHECK_FORM, "RunCommand 40143"},
        {ID_PUBLISH, "RunCommand 40159"},
        {ID_EDIT_PUBLISHED, "AskTemplatePath Tax.mptd"},
        {ID_CHANGE_SOURCE, "AskPageSource"},
        {ID_INSERT_PAGE, "InsertPageCopy"},
        {ID_DUPLICATE_PAGE, "RunCommand 40163"},
        {ID_DELETE_PAGE, "RunCommand 40127"},
        {ID_INSERT_SUBFORM, "InsertPageCopy"},
        {ID_SUBFORM_UP, "RunCommand 40221"},
        {ID_SUBFORM_DOWN, "RunCommand 40220"},
        {ID_APPLY_PROFILE, "RunCommand 40230"},
        {ID_DUPLICATE_SUBFORM, "RunCommand 40210"},
        {ID_DELETE_SUBFORM, "RunCommand 40211"},
        {ID_PAGE_VALUES_TO_TEMPLATE, "RunCommand 40140"},
        {ID_SIGN, "SignData"},
        {ID_SEND, "SendData"},
        {ID_EDIT_SIGNED, "SetSignatureState 0"},
        {ID_SIGN_INFO_CORRECT, "ShowSignatureInfo"},
        {ID_SIGN_INFO_INCORRECT, "ShowSignatureInfo"},
        {ID_SETTINGS, "RunSheet 40169"},
        {ID_CONTEXT_HELP, "WindowLibraryCommand 57670"},
        {ID_SUPPORT, "ShowHelpTopic Support"},
        {ID_CHECK_UPDATES, "StartUpdateCheck"},
        {ID_ABOUT, "ShowAbout"},
        {ID_EXPORT_EXCEL, "CheckForm"},
        {ID_SELECT_SCAN_SOURCE, "SelectScanSource"},
    };
    // Send and the signature information read the signed data file.
    WriteBytes("Signed.qwdata", "bytes");
    site.document.dataPath = Path("Signed.qwdata");
    site.document.pageHasImage = false;
    site.document.mode = 2;
    for (const int id : CAppCommands::Ids()) {
        ASSERT_TRUE(first.contains(id)) << id;
        // Change of source is a design-mode command of an unpublished form.
        site.document.mode = id == ID_CHANGE_SOURCE ? 1 : 2;
        site.document.published = id != ID_CHANGE_SOURCE;
        site.chosenData = {};
        const Calls made = Run(id, {NObj::idYes});
        ASSERT_FALSE(made.empty()) << id;
        EXPECT_EQ(made[0].substr(0, first.at(id).size()), first.at(id)) << id << ": " << Joined(made);
    }
}

TEST_F(AppCommands, DocumentCommandsAreDisabledWithoutADocument)
{
    site.hasDocument = false;
    for (const int id : CAppCommands::Ids())
        EXPECT_EQ(Enabled(id).value_or(true), !CAppCommands::NeedsDocument(id)) << id;
    for (const int id : {ID_NEW_FORM, ID_OPEN_FORM, ID_ABOUT, ID_CHECK_UPDATES, ID_SETTINGS, ID_RECENT_LAST})
        EXPECT_FALSE(CAppCommands::NeedsDocument(id)) << id;
    // A disabled command is not carried out.
    calls.clear();
    target.SendCommand(ID_SAVE_DATA);
    EXPECT_TRUE(calls.empty()) << Joined(calls);

    site.hasDocument = true;
    for (const int id : CAppCommands::Ids())
        EXPECT_TRUE(Enabled(id).value_or(true)) << id;
}

TEST_F(AppCommands, RecentFilesAreDisabledForUnverifiedSignedData)
{
    site.document.signedData = true;
    site.document.signatureState = 0;
    EXPECT_EQ(Enabled(ID_RECENT_FIRST), std::optional<bool>(false));
    site.document.signatureState = 1;
    EXPECT_TRUE(Enabled(ID_RECENT_LAST).value_or(true));
}

TEST_F(AppCommands, ARecentFileWithoutItsEntryIsDisabled)
{
    site.recentFiles = 0;
    EXPECT_EQ(Enabled(ID_RECENT_FIRST), std::optional<bool>(false));
    site.recentFiles = 2;
    EXPECT_TRUE(Enabled(ID_RECENT_FIRST + 1).value_or(true));
    EXPECT_EQ(Enabled(ID_RECENT_FIRST + 2), std::optional<bool>(false));
}

TEST_F(AppCommands, SavingDataWritesTheDataFileOrAsksForOne)
{
    // A form opened alone has no data file: the data get a name of their
    // own, never the form's path.
    site.document.dataPath.clear();
    const Calls saveAs = Run(ID_SAVE_DATA_AS);
    EXPECT_EQ(Run(ID_SAVE_DATA), saveAs);
    EXPECT_EQ(Joined(saveAs), "CheckForm | AskDataSavePath Tax | ExportData /data/Out.qwdata | "
                              "SetDataFileName /data/Out.qwdata | RenewTitle | ");

    site.document.dataPath = "/data/Mine.qwdata";
    EXPECT_EQ(Joined(Run(ID_SAVE_DATA)), "CheckForm | ExportData /data/Mine.qwdata | ");
}

TEST_F(AppCommands, TheCheckBeforeExportAsksAboutWarningsAndErrors)
{
    struct CCase {
        int level;
        int answer;
        const char16_t* question;
        bool saved;
    };
    const CCase cases[] = {
        {-1, NObj::idNo, nullptr, true},
        {0, NObj::idYes, u"warnings", true},
        {0, NObj::idNo, u"warnings", false},
        {1, NObj::idNo, u"errors", false},
        {2, NObj::idYes, u"errors", true},
    };
    site.document.dataPath = "/data/Mine.qwdata";
    for (const CCase& c : cases) {
        site.document.errorLevel = c.level;
        const Calls made = Run(ID_SAVE_DATA, {c.answer});
        EXPECT_EQ(made.back() == "ExportData /data/Mine.qwdata", c.saved) << c.level;
        if (!c.question) {
            EXPECT_TRUE(messages.texts.empty());
            continue;
        }
        ASSERT_EQ(messages.texts.size(), 1u) << c.level;
        EXPECT_NE(messages.texts[0].find(c.question), std::u16string::npos) << c.level;
        EXPECT_EQ(messages.flags[0], NObj::mbYesNo | NObj::mbDefaultButton2);
    }
}

TEST_F(AppCommands, TransferWithErrorsNeverReachesTheAddIn)
{
    struct CCase {
        int level;
        std::vector<int> answers;
        bool submitted;
        const char16_t* shown;
    };
    const CCase cases[] = {
        {1, {NObj::idYes}, false, u"Correct them"},
        {2, {NObj::idYes}, false, u"crucial errors"},
        {0, {NObj::idNo}, false, u"warnings"},
        {0, {NObj::idYes}, true, u"warnings"},
        {-1, {}, true, nullptr},
    };
    for (const CCase& c : cases) {
        site.document.errorLevel = c.level;
        const Calls made = Run(ID_TRANSFER_DATA, c.answers);
        EXPECT_EQ(made.back() == "Submit <QWData/>", c.submitted) << c.level;
        EXPECT_EQ(messages.texts.size(), c.shown ? 1u : 0u) << c.level;
        if (c.shown && !messages.texts.empty()) {
            EXPECT_NE(messages.texts[0].find(c.shown), std::u16string::npos) << c.level;
        }
    }
}

TEST_F(AppCommands, UnificationStopsAtTheFailingFileAndNamesTheResult)
{
    const std::string a = Path("a.qwdata"), b = Path("b.qwdata"), c = Path("c.qwdata");
    for (const char* name : {"a.qwdata", "b.qwdata", "c.qwdata"})
        WriteBytes(name, "<QWData/>");
    site.chosenData = {a, "", Path("missing.qwdata"), Path("tmp"), b, c};
    site.document.failingMerges = {b};
    const Calls made = Run(ID_UNIFICATION);
    EXPECT_EQ(Joined(made), "AskDataPaths many | UniteData " + a + " | UniteData " + b +
                                " | SetDataFileName Unification.qwdata | RenewTitle | ");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find(QString::fromStdString(b).toStdU16String()), std::u16string::npos);

    // Without a form: the first file's form is opened, the first file
    // imported, the others merged.
    site.document.hasPages = false;
    site.document.failingMerges.clear();
    site.chosenData = {a, c};
    const std::string folderPath = std::filesystem::path(a).parent_path().string() + "/";
    EXPECT_EQ(Joined(Run(ID_UNIFICATION)),
              "AskDataPaths many | FindNewestForm " + folderPath + "*.mptd | OpenDocumentFile /data/Tax.mptd | "
              "RememberDataFolder /data/ | ImportData " + a + " | UniteData " + c +
                  " | SetDataFileName Unification.qwdata | RenewTitle | ");
}

TEST_F(AppCommands, EditingAPublishedFormRefusesItsOwnFileInAnyCase)
{
    site.document.mode = 1;
    site.document.formPath = "/forms/Tax.qwf";
    site.templateAnswer = "/FORMS/tax.QWF";
    Calls made = Run(ID_EDIT_PUBLISHED);
    EXPECT_EQ(Joined(made), "AskTemplatePath Tax.qwf | ");
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_NE(messages.texts[1].find(u"same name"), std::u16string::npos);

    site.templateAnswer = "/forms/Editable.txt";
    EXPECT_EQ(Joined(Run(ID_EDIT_PUBLISHED)), "AskTemplatePath Tax.qwf | MakeEditable | "
                                              "SaveForm /forms/Editable.qwf | SetPathName /forms/Editable.qwf | ");
}

TEST_F(AppCommands, TheUpdateCommandLeavesARunningCheckAlone)
{
    site.updateRunning = true;
    EXPECT_TRUE(Run(ID_CHECK_UPDATES).empty());
    site.updateRunning = false;
    EXPECT_EQ(Joined(Run(ID_CHECK_UPDATES)), "StartUpdateCheck | ");
}

TEST_F(AppCommands, NewFormFromAnImageFile)
{
    const Calls made = Run(ID_NEW_FORM);
    EXPECT_EQ(Joined(made), "NewDocument | CloseModelessDialogs | AskNewForm | AskImagePath | "
                            "BeginNewForm Tax return | InsertFile /scans/page.tif | FocusFormView | ");
    const std::u16string hyphens = u"'" + std::u16string(70, u'-') + u"\r\n";
    const std::u16string script =
        u"Option Explicit\r\n\r\n' This function starts execution of the script\r\nSub Main()\r\n\t'Add your code "
        u"here\r\nEnd Sub\r\n\r\nSub onAppend()\r\n\t'Add your code here\r\nEnd Sub\r\n\r\nSub onInit()\r\n\t'Add "
        u"your code here\r\nEnd Sub\r\n\r\n' Sub onExportToExcel()\r\n\t'Add your code here\r\n' End "
        u"Sub\r\n\r\n' Add your procedures and functions here\r\n\r\n" +
        hyphens + u"' Description: Standard functions for processing form fields\r\n" + hyphens + u"\r\n" +
        u"Function F()\r\nEnd Function\r\n\r\n";
    EXPECT_EQ(Text(site.document.newScript), script);

    // A failed insertion leaves a new empty document.
    site.document.insertSucceeds = false;
    EXPECT_EQ(Joined(Run(ID_NEW_FORM)), "NewDocument | CloseModelessDialogs | AskNewForm | AskImagePath | "
                                        "BeginNewForm Tax return | InsertFile /scans/page.tif | DeleteContents | "
                                        "NewDocument | RefreshFindDialog | ");
}

TEST_F(AppCommands, ScanningPagesKeepsTheScanFlagsAroundTheScan)
{
    site.document.mode = 1;
    site.document.published = false;
    site.pageSource = sourceScanner;
    EXPECT_EQ(Joined(Run(ID_INSERT_PAGE)),
              "AskPageSource | Scanning on | ScanImage | Scanning off | InsertFile /tmp/scan.tif | ");
    EXPECT_EQ(Joined(Run(ID_CHANGE_SOURCE, {NObj::idYes})),
              "AskPageSource | Scanning on | ScanImage | Scanning off | SetPageSource /tmp/scan.tif | ");
    // Anything but Yes keeps the page source.
    EXPECT_TRUE(Run(ID_CHANGE_SOURCE, {NObj::idNo}).empty());
    site.document.pageHasImage = true;
    EXPECT_EQ(Joined(Run(ID_CHANGE_SOURCE, {NObj::idYes})), "AskImagePath | SetPageSource /scans/page.tif | ");
}

TEST_F(AppCommands, SigningAndItsCancel)
{
    site.document.dataPath = "/data/In.qwdata";
    EXPECT_EQ(Joined(Run(ID_SIGN)), "SignData | AskDataSavePath In | SaveDataBytes /data/Out.qwdata signed | "
                                    "SetDataFileName /data/Out.qwdata | RenewTitle | SetSignatureState 1 | ");
    site.dataAnswer.clear();
    EXPECT_EQ(Joined(Run(ID_SIGN)), "SignData | AskDataSavePath In | SetSignatureState 0 | ");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find(u"not been signed"), std::u16string::npos);
    EXPECT_TRUE(Run(ID_EDIT_SIGNED, {NObj::idNo}).empty());
}

TEST_F(AppCommands, SendingAVanishedFileIsAFileErrorNotAPartialSend)
{
    site.document.dataPath = "/nonexistent/Signed.qwdata";
    calls.clear();
    bool raised = false;
    try {
        commands.Run(ID_SEND);
    } catch (NObj::CFileException* e) {
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(calls.empty()) << Joined(calls);
}

TEST_F(AppCommands, ConfirmedSettingsReachEveryWindow)
{
    EXPECT_EQ(Joined(Run(ID_OPTIONS)), "RunSheet 40007 | SaveShellSettings | BroadcastShellSettings | ");
    EXPECT_EQ(Joined(Run(ID_SETTINGS)),
              "RunSheet 40169 | ClearFirstLineFeedDialog | SaveShellSettings | BroadcastShellSettings | ");

    // The event of the window layer: the window and each descendant.
    struct CListener : QWidget {
        using QWidget::QWidget;
        bool event(QEvent* event) override
        {
            if (event->type() == ShellSettingsEventType())
                ++received;
            return QWidget::event(event);
        }
        int received = 0;
    };
    CListener main;
    auto* child = new CListener(&main);
    auto* grandchild = new CListener(child);
    BroadcastShellSettingsUpdate(&main);
    EXPECT_EQ(main.received, 1);
    EXPECT_EQ(child->received, 1);
    EXPECT_EQ(grandchild->received, 1);
}

} // namespace

namespace {

// The commands over the program's own document.
class AppCommandsOverTheDocument : public DocumentTest {
protected:
    // The program's document, with what it held when an insertion began.
    class CWatchedDocument : public CPaperlyDocCommands {
    public:
        explicit CWatchedDocument(CPaperlyDoc& document) : CPaperlyDocCommands(document), m_document(document) {}
        bool InsertFile(const CUnicodeString& path) override
        {
            const CFormFile& form = m_document.GetFormFile();
            modeAtInsert = form.GetMode();
            titleAtInsert = m_document.GetTitle();
            scriptAtInsert = Text(form.GetScript());
            return CPaperlyDocCommands::InsertFile(path);
        }
        int modeAtInsert = -1;
        QString titleAtInsert;
        std::u16string scriptAtInsert;

    private:
        CPaperlyDoc& m_document;
    };
    class CSite : public CRecordingSite {
    public:
        CSite(Calls& calls, CPaperlyDoc& document) : CRecordingSite(calls), real(document) {}
        IAppDocument* Document() override { return &real; }
        bool NewDocument() override
        {
            CRecordingSite::NewDocument();
            return !newDocument || newDocument();
        }
        CWatchedDocument real;
        std::function<bool()> newDocument;
    };
};

TEST_F(AppCommandsOverTheDocument, SavingDataAsWritesTheFileAndNamesTheDocumentAfterIt)
{
    ASSERT_TRUE(Open(Form(u"")));
    SetField(u"Name", u"Ona");
    SetField(u"City", u"Kaunas");
    Calls made;
    CSite site(made, *doc);
    site.dataAnswer = Path("Ona.qwdata");
    CAppCommands commands(site);
    messages.Reset();
    commands.Run(ID_SAVE_DATA_AS);
    EXPECT_TRUE(messages.texts.empty()) << Joined(messages.texts);
    std::ifstream file(site.dataAnswer, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("Kaunas"), std::string::npos);
    EXPECT_EQ(Text(doc->GetFormFile().GetDataFilePath()), QString::fromStdString(site.dataAnswer).toStdU16String());
    EXPECT_NE(doc->GetTitle().toStdString().find("Ona.qwdata"), std::string::npos);
}

TEST_F(AppCommandsOverTheDocument, SavingDataWritesTheDataFileAndNeverTheForm)
{
    const std::string package = CopySample("forms/Sample.mptd");
    const std::string form = ReadBytes("forms/Sample.mptd");
    ASSERT_TRUE(OpenThroughTemplate(package));
    Calls made;
    CSite site(made, *doc);
    site.dataAnswer = Path("forms/Mine.qwdata");
    CAppCommands commands(site);
    // The check's question each time: the sample has an empty required field.
    const auto save = [&](const char16_t* name) {
        SetField(u"Name", name);
        made.clear();
        messages.Reset({NObj::idYes});
        commands.Run(ID_SAVE_DATA);
    };
    const auto holds = [&](const std::string& file, const char* text) {
        return ReadBytes(file).find(text) != std::string::npos;
    };

    // Opened from the package: the data get a name of their own.
    save(u"Ona");
    EXPECT_NE(std::find(made.begin(), made.end(), "AskDataSavePath Sample"), made.end()) << Joined(made);
    EXPECT_TRUE(holds("forms/Mine.qwdata", "Ona"));
    save(u"Jonas");
    EXPECT_EQ(std::count_if(made.begin(), made.end(), [](const std::string& c) { return c.starts_with("Ask"); }), 0)
        << Joined(made);
    EXPECT_TRUE(holds("forms/Mine.qwdata", "Jonas"));
    EXPECT_EQ(ReadBytes("forms/Sample.mptd"), form);

    // Opened from a data file: that file is written.
    std::filesystem::copy_file(PROGRAM_DIR "/Samples/Sample.qwdata", Path("forms/Data.qwdata"));
    ASSERT_TRUE(doc->ImportData(UPath("forms/Data.qwdata")));
    doc->SetDataFileName(UPath("forms/Data.qwdata"));
    save(u"Petras");
    EXPECT_TRUE(holds("forms/Data.qwdata", "Petras"));
    EXPECT_FALSE(holds("forms/Mine.qwdata", "Petras"));
    EXPECT_EQ(ReadBytes("forms/Sample.mptd"), form);
    EXPECT_TRUE(messages.answers.empty());
}

// Save Data killed at random moments: a child of this process saves the
// document's data through the command, version after version, and is killed
// with SIGKILL; the data file must read as the last version saved or the one
// being saved, and a save that ran to its end leaves nothing beside it.
TEST_F(AppCommandsOverTheDocument, SavingDataKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    const std::string package = Form(u"");
    ASSERT_TRUE(OpenThroughTemplate(package));
    const std::string data = Path("kill/Data.qwdata");
    std::filesystem::create_directories(Path("kill"));
    doc->SetDataFileName(UPath("kill/Data.qwdata"));
    // Large: the write takes many blocks.
    SetField(u"City", std::u16string(400000, u'x').c_str());
    Calls made;
    CSite site(made, *doc);
    CAppCommands commands(site);
    const auto save = [&](int version) {
        const std::string digits = std::to_string(version);
        SetField(u"Name", (u"v" + std::u16string(digits.begin(), digits.end())).c_str());
        commands.Run(ID_SAVE_DATA);
    };
    // The version the file holds; -1 when it does not read.
    const auto onDisk = [&] {
        CFormFile form;
        if (!form.Open(U(package), false))
            return -1;
        form.SetMode(CFormFile::modeFilling);
        try {
            if (CQWDataParser().LoadData(U(data), form) < 0)
                return -1;
        } catch (NObj::CException* e) {
            e->Delete();
            return -1;
        }
        IBlock* name = FindBlockByName(form.GetDocumentPage(0).GetLayout()->GetBlocks(), CUnicodeString(u"Name"));
        const std::string text = name ? S(name->GetText()) : std::string();
        return text.size() > 1 && text[0] == 'v' ? std::atoi(text.c_str() + 1) : -1;
    };
    const auto beside = [&] {
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Path("kill")))
            files += entry.path().filename() != "Data.qwdata";
        return files;
    };

    int saved = 1;
    save(saved);
    ASSERT_EQ(onDisk(), saved);
    const auto begin = std::chrono::steady_clock::now();
    save(++saved);
    const auto oneSave = std::chrono::steady_clock::now() - begin;
    ASSERT_EQ(onDisk(), saved);
    ASSERT_TRUE(messages.texts.empty()) << Joined(messages.texts);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(progress[0]);
            try {
                for (int version = saved + 1;; ++version) {
                    save(version);
                    if (write(progress[1], &version, sizeof version) != sizeof version)
                        std::_Exit(4);
                }
            } catch (...) {
            }
            std::_Exit(5);
        }
        close(progress[1]);
        const auto next = [&] {
            int version = -1;
            return read(progress[0], &version, sizeof version) == sizeof version ? version : -1;
        };
        int done = next();
        ASSERT_EQ(done, saved + 1);
        for (int more = int(random() % 3); more > 0; --more)
            done = next();
        const auto at = std::chrono::steady_clock::now() +
                        std::chrono::nanoseconds(random() % uint64_t(oneSave.count() + 1));
        while (std::chrono::steady_clock::now() < at) {
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        for (int reported; (reported = next()) > 0;)
            done = reported;
        close(progress[0]);
        const int found = onDisk();
        ASSERT_TRUE(found == done || found == done + 1) << "on disk " << found << ", last saved " << done;
        saved = found;
    }
    // An undisturbed save clears what the killed ones left.
    save(++saved);
    EXPECT_EQ(onDisk(), saved);
    EXPECT_EQ(beside(), 0);
}

TEST_F(AppCommandsOverTheDocument, TheErrorsOfTheFormDecideTheTransfer)
{
    ASSERT_TRUE(Open(Form(u"")));
    Calls made;
    CSite site(made, *doc);
    CAppCommands commands(site);
    struct CCase {
        const char16_t* name;
        const char16_t* city;
        std::vector<int> answers;
        bool submitted;
    };
    // "City" is required; the name "warn" is a warning of "Main".
    const CCase cases[] = {
        {u"Ona", u"", {}, false},
        {u"warn", u"Kaunas", {NObj::idNo}, false},
        {u"warn", u"Kaunas", {NObj::idYes}, true},
        {u"Ona", u"Kaunas", {}, true},
    };
    for (const CCase& c : cases) {
        SetField(u"Name", c.name);
        SetField(u"City", c.city);
        made.clear();
        messages.Reset(c.answers);
        commands.Run(ID_TRANSFER_DATA);
        EXPECT_EQ(!made.empty() && made.back().starts_with("Submit "), c.submitted) << Joined(made);
    }
}

TEST_F(AppCommandsOverTheDocument, ANewFormIsInDesignModeWithItsTitleAndScript)
{
    Calls made;
    CSite site(made, *doc);
    CAppCommands commands(site);
    site.newDocument = [this] { return docTemplate->OpenDocumentFile(QString(), false) != nullptr; };
    messages.Reset();
    commands.Run(ID_NEW_FORM);
    EXPECT_EQ(site.real.modeAtInsert, CFormFile::modeDefinition);
    EXPECT_EQ(site.real.titleAtInsert, QStringLiteral("Tax return"));
    EXPECT_EQ(site.real.scriptAtInsert, Text(NewFormScript() + u"Function F()\r\nEnd Function\r\n\r\n"));
    // The image is not there: its warning, then a new empty document without a question.
    EXPECT_EQ(messages.texts.size(), 1u) << Joined(messages.texts);
    EXPECT_EQ(doc->GetFormFile().GetMode(), CFormFile::modeNone);
    EXPECT_EQ(std::count(made.begin(), made.end(), "NewDocument"), 2) << Joined(made);
}

TEST_F(AppCommandsOverTheDocument, TheFrameRoutesTheCommandsToTheApplication)
{
    ASSERT_TRUE(Open(Form(u"")));
    Calls made;
    CSite site(made, *doc);
    CAppCommands commands(site);
    commands.Install(*window);
    Wnd::FrameWindow* frame = docTemplate->GetFrame();
    ASSERT_NE(frame, nullptr);
    calls.clear();
    EXPECT_TRUE(frame->SendCommand(ID_CHECK_FORM));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RefreshErrorList"), calls.end()) << Joined(calls);
    EXPECT_TRUE(frame->SendCommand(ID_ABOUT));
    EXPECT_EQ(made, Calls{"ShowAbout"});
}

TEST_F(AppCommandsOverTheDocument, CloseAsksOnceAndLeavesANewEmptyDocument)
{
    ASSERT_TRUE(Open(Form(u"")));
    SetField(u"Name", u"Ona");
    SetField(u"City", u"Kaunas");
    ASSERT_TRUE(doc->IsModified());
    Calls made;
    CSite site(made, *doc);
    site.newDocument = [this] { return docTemplate->OpenDocumentFile(QString(), false) != nullptr; };
    CAppCommands commands(site);
    // Not saved: the data question once, answered No.
    messages.Reset({NObj::idNo});
    try {
        commands.Run(ID_CLOSE);
    } catch (NObj::CException* e) {
        ADD_FAILURE() << S(e->GetMessageText()) << " " << typeid(*e).name();
        e->Delete();
    }
    EXPECT_EQ(messages.texts.size(), 1u) << Joined(messages.texts);
    EXPECT_EQ(doc->GetFormFile().GetMode(), CFormFile::modeNone);
    EXPECT_FALSE(doc->IsModified());
}

} // namespace
