// The program's document over real forms: opening with the views told in
// order, the current page and its renderer, Clear Form, the modified flag,
// saving the form and the data, closing, publishing and signing. The views,
// the save prompt and the dialogs are recording doubles; the message boxes
// answer from a script.

#include "DocumentTestSupport.h"

#include "DocumentRules.h"
#include "RenderSystem.h"

#include "FormBlockBase.h"

#include "Exceptions.h"
#include "FileSystem.h"

#include <csignal>
#include <regex>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace DocumentTesting;
using namespace ShellTesting;
using NObj::CUnicodeString;
using NObj::Testing::U;

namespace {

// Whether body raises the check error.
template <class F>
bool RaisesCheck(const NObj::CError& error, F body)
{
    // Only check errors are caught. An exception of another type passes through and fails the
    // test, while a body that raises nothing gives false.
    try {
        body();
    } catch (NObj::CCheckException* e) {
        // Compares the address of the error object, not its text, so two errors with equal wording
        // stay distinct. This must come before Delete, which ends the exception.
        const bool same = &e->Error() == &error;
        e->Delete();
        return same;
    }
    return false;
}

// ---------------------------------------------------------------- opening

TEST_F(DocumentTest, AMissingPathChangesAndShowsNothing)
{
    // A form is open first, so the test can show that a failed opening leaves it in place.
    ASSERT_TRUE(Open(Sample()));
    calls.clear();
    EXPECT_FALSE(doc->OnOpenDocument(QString::fromStdString(Path("missing.mptd"))));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(doc->GetFormFile().GetMode(), CFormFile::modeFilling);
    // The renderer survives as well, so the old form can still be drawn.
    EXPECT_NE(doc->GetRenderSystem(), nullptr);
}

TEST_F(DocumentTest, APictureFileEndsWithNoForm)
{
    ASSERT_TRUE(Open(Sample()));
    // A valid picture, so the refusal comes from its not being a form and not from a damaged file.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(QString::fromStdString(Path("page.png"))));
    EXPECT_TRUE(RaisesCheck(ERR_CANT_OPEN_DOCUMENT, [&] { doc->OnOpenDocument(QString::fromStdString(Path("page.png"))); }));
    // Unlike the missing path, this file exists, and by the time it is refused the earlier form is
    // already gone.
    EXPECT_EQ(doc->GetFormFile().GetMode(), CFormFile::modeNone);
    EXPECT_EQ(doc->GetTitle().toStdU16String(), u"Form");
    EXPECT_EQ(doc->GetFormFile().GetErrors().Size(), 0);
    EXPECT_EQ(doc->GetRenderSystem(), nullptr);
    // The form file told the user (an image library loaded earlier in this
    // process may have read the picture first).
    ASSERT_FALSE(messages.texts.empty());
    // Only the last box is compared, which leaves room for another one before it.
    EXPECT_EQ(messages.texts.back(), Text(ERR_QW_FORM_FORMAT_NOT_SUPPORTED.UnicodeStr())) << Joined(messages.texts);
}

TEST_F(DocumentTest, TheSampleEndsInFillingModeWithARendererOfItsFirstPage)
{
    // Called directly because the fixture's Open would clear the calls checked below.
    ASSERT_TRUE(doc->OnOpenDocument(QString::fromStdString(Sample())));
    EXPECT_EQ(doc->GetFormFile().GetMode(), CFormFile::modeFilling);
    EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 0);
    ASSERT_NE(doc->GetRenderSystem(), nullptr);
    // The same layout object, not an equal one: the renderer must draw the page that the form file
    // holds.
    EXPECT_EQ(doc->GetRenderSystem()->GetLayout(), doc->GetFormFile().GetDocumentPages()[0].GetLayout());
    // The signature indicator first; at the end the renderer, the views,
    // the error list and the document pane.
    const std::vector<std::string> tail = {"OnPageReset", "UpdateZoom",       "OnPageReset",
                                           "Update",      "RefreshErrorList", "RebuildDocumentPane"};
    // Six closing calls and at least one before them. This also keeps the iterators below within
    // the list.
    ASSERT_GE(calls.size(), tail.size() + 1);
    EXPECT_EQ(std::vector<std::string>(calls.end() - long(tail.size()), calls.end()), tail) << Joined(calls);
    const auto signature = std::find(calls.begin(), calls.end(), "Signature 0");
    ASSERT_NE(signature, calls.end()) << Joined(calls);
    // Strictly before the closing calls: the indicator must be set by the time the views are
    // refreshed.
    EXPECT_LT(signature, calls.end() - long(tail.size())) << Joined(calls);
}

// ---------------------------------------------------------------- current page

TEST_F(DocumentTest, OnlyAnotherPageRenewsTheRendererAndSelectsItsTreeItem)
{
    BuildForm();
    // BuildForm left the document on page 0, so asking for that page again must not reach the
    // views.
    doc->SetCurrentPage(0, true);
    EXPECT_TRUE(calls.empty()) << Joined(calls);

    doc->SetCurrentPage(2, true);
    // The whole list is compared, so an extra refresh or a changed order fails as well.
    EXPECT_EQ(calls, (std::vector<std::string>{"OnPageReset", "UpdateZoom", "OnPageReset", "Update", "PropertiesSheet"}));
    ASSERT_NE(doc->GetRenderSystem(), nullptr);
    EXPECT_EQ(doc->GetRenderSystem()->GetLayout(), doc->GetFormFile().GetDocumentPages()[2].GetLayout());
    ASSERT_NE(container->tree.GetSelectedItem(), nullptr);
    // The selection follows the document: nothing here touched the tree.
    EXPECT_EQ(container->tree.GetSelectedItem()->record.pageIndex, 2);
}

TEST_F(DocumentTest, ClearFormRemakesThePagesOnlyOnYes)
{
    ASSERT_TRUE(Open(Form(u"init-city")));
    // Shows that OnInit ran on opening, which the check after clearing relies on.
    ASSERT_EQ(FieldText(u"City"), u"Vilnius");
    SetField(u"Name", u"Ona");
    SetField(u"City", u"Kaunas");

    // Assigned directly, so the recorded texts stay. Open has already emptied them.
    messages.answers = {NObj::idNo};
    calls.clear();
    doc->ClearForm();
    EXPECT_EQ(messages.texts, (std::vector<std::u16string>{Text(MSG_QW_CLEAR_FORM_DATA_PROMPT.UnicodeStr())}));
    // After No the views hear nothing, and the typed values stay.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(FieldText(u"Name"), u"Ona");

    // The field blocks are looked up anew after this call, since clearing remakes the pages.
    messages.answers = {NObj::idYes};
    doc->ClearForm();
    EXPECT_EQ(FieldText(u"Name"), u"");
    // "OnInit" ran again.
    EXPECT_EQ(FieldText(u"City"), u"Vilnius");
    EXPECT_NE(doc->GetRenderSystem(), nullptr);
}

// ---------------------------------------------------------------- modified flag

TEST_F(DocumentTest, TheModifiedFlagIsRecomputedWhenAsked)
{
    ASSERT_TRUE(Open(Sample()));
    SetField(u"Name", u"Ona");
    doc->DeleteContents();
    // The changed field went with the contents, so there is nothing left to save.
    EXPECT_FALSE(doc->IsModified());

    // Never saved: no path.
    ASSERT_TRUE(doc->OnOpenDocument(QString::fromStdString(Sample())));
    // Nothing was typed here: the missing path alone makes the form count as modified.
    EXPECT_TRUE(doc->IsModified());

    // Both steps are needed for an unmodified state: a path, and a form file with no changes.
    doc->SetPathName(QString::fromStdString(Sample()));
    doc->GetFormFile().ClearModified();
    EXPECT_FALSE(doc->IsModified());
    // Changed without the document being told.
    FieldBlock(u"Name")->SetText(CUnicodeString(u"Jonas"), 0);
    // The answer comes from the form's present state, not from a flag that the document must have
    // been given.
    EXPECT_TRUE(doc->IsModified());
}

// ---------------------------------------------------------------- saving the form

TEST_F(DocumentTest, AFormFromAPackageIsNeverSavedIntoThePackage)
{
    const std::string package = CopySample("forms/Sample.mptd");
    // The bytes are kept so that the package can be compared exactly after the save.
    const std::string before = ReadBytes("forms/Sample.mptd");
    ASSERT_TRUE(OpenThroughTemplate(package));
    // Differs from the proposal on purpose, to show that the answered path is the one used.
    prompt.answer = Path("forms/Saved.qwf");
    doc->OnFileSave();
    ASSERT_EQ(prompt.proposed.size(), 1u);
    // Same folder and base name with the extension changed: forms/Sample.mptd proposes
    // forms/Sample.qwf.
    EXPECT_EQ(prompt.proposed[0], Path("forms/Sample.qwf"));
    EXPECT_EQ(ReadBytes("forms/Sample.mptd"), before);
    EXPECT_TRUE(std::filesystem::exists(Path("forms/Saved.qwf")));
    // The path is read through the base class, to show that the saved path arrived there too.
    EXPECT_EQ(Text(doc->CDocumentCore::GetPathName()), Text(UPath("forms/Saved.qwf")));
    EXPECT_FALSE(doc->IsModified());

    // Saved as a form file, it is saved in place from then on.
    doc->OnFileSave();
    // The count is still 1, so the second save did not ask.
    EXPECT_EQ(prompt.proposed.size(), 1u);
}

TEST_F(DocumentTest, ANeverSavedFormProposesItsTitleInTheSaveFolder)
{
    GetShellSettings().SaveTemplatePath = UPath("templates");
    ASSERT_TRUE(Open(Sample()));
    doc->SetTitle(QStringLiteral("My #1 form"));
    // The prompt has no answer, so it is cancelled and the save reports false.
    EXPECT_FALSE(doc->DoSave(QString(), true));
    ASSERT_EQ(prompt.proposed.size(), 1u);
    // The title is cut at the "#": "My #1 form" leaves "My " with its trailing space, and the
    // extension follows.
    EXPECT_EQ(prompt.proposed[0], Path("templates") + "/My .qwf");
    // The setting lives outside the fixture, so it is put back for later tests.
    GetShellSettings().SaveTemplatePath = CUnicodeString();
}

TEST_F(DocumentTest, AReadOnlyTargetPromptsOrRaises)
{
    ASSERT_TRUE(OpenThroughTemplate(CopySample("forms/Sample.mptd")));
    prompt.answer = Path("forms/Locked.qwf");
    // This save creates the file and makes it the document's own path, so the next one would
    // normally not ask.
    doc->OnFileSave();
    ASSERT_TRUE(std::filesystem::exists(Path("forms/Locked.qwf")));
    // Read permission only, for owner, group and others.
    chmod(Path("forms/Locked.qwf").c_str(), 0444);

    prompt.answer.clear();
    doc->OnFileSave();
    // One prompt from the first save and one because the target is now read-only; the second is
    // cancelled.
    EXPECT_EQ(prompt.proposed.size(), 2u);
    const QString locked = QString::fromStdString(Path("forms/Locked.qwf"));
    // Given an explicit path, the document has nobody to ask, so it raises instead.
    EXPECT_TRUE(RaisesCheck(ERR_QW_READ_ONLY_FILE, [&] { doc->OnSaveDocument(locked); }));
    EXPECT_TRUE(RaisesCheck(ERR_QW_READ_ONLY_FILE, [&] { doc->SaveFormFile(UPath("forms/Locked.qwf")); }));
    // Another path than the open form file's.
    doc->GetFormFile().SetPath(UPath("forms/Other.qwf"));
    EXPECT_TRUE(RaisesCheck(ERR_QW_READ_ONLY_FILE, [&] { doc->SaveFormFile(UPath("forms/Locked.qwf")); }));
}

// ---------------------------------------------------------------- data

TEST_F(DocumentTest, ExportedDataAreUtf8AfterTheDeclaration)
{
    ASSERT_TRUE(Open(Sample()));
    // One character each of two, three and four UTF-8 bytes; the last is a surrogate pair in
    // UTF-16.
    SetField(u"Name", u"\u00E9\u20AC\U0001F600");
    doc->ExportData(UPath("out.qwdata"));
    const std::string bytes = ReadBytes("out.qwdata");
    // Searching backwards from position 0 can match only at the very start, so the declaration
    // must be the first bytes.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << bytes.substr(0, 60);
    EXPECT_NE(bytes.find("<QWData"), std::string::npos);
    EXPECT_NE(bytes.find("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), std::string::npos);
    // No three-byte halves of a surrogate pair.
    EXPECT_EQ(bytes.find("\xED\xA0"), std::string::npos);
    // Exporting also leaves the form file with no pending change.
    EXPECT_FALSE(doc->GetFormFile().IsModified());
}

TEST_F(DocumentTest, AWriteFailingMidwayLeavesTheOldDataFile)
{
    ASSERT_TRUE(Open(Sample()));
    const std::string old(64, 'x');
    WriteBytes("old.qwdata", old);
    // By default this signal ends the process. Ignored, it lets the write past the limit fail with
    // an error the program can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again. The old file's 64 bytes
    // are within it, and the exported data must be larger for the write to fail midway.
    small.rlim_cur = 256;
    setrlimit(RLIMIT_FSIZE, &small);
    bool failed = false;
    try {
        doc->ExportData(UPath("old.qwdata"));
    } catch (NObj::CException* e) {
        failed = true;
        e->Delete();
    }
    // Restored before any check runs, so that output of the test run itself is not cut off at 256
    // bytes.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadBytes("old.qwdata"), old);
    size_t files = 0;
    // Counts names that contain the file name, so a leftover such as old.qwdata.tmp would make it
    // 2.
    for (const auto& entry : std::filesystem::directory_iterator(Path("")))
        files += entry.path().filename().string().find("old.qwdata") != std::string::npos;
    EXPECT_EQ(files, 1u);
}

TEST_F(DocumentTest, DataAndTheFormAreNeverSavedOverEachOthersFile)
{
    const std::string package = CopySample("forms/Sample.mptd");
    const std::string form = ReadBytes("forms/Sample.mptd");
    ASSERT_TRUE(OpenThroughTemplate(package));
    WriteBytes("forms/Data.qwdata", "data");
    // Tells the document which file holds its data; the form's own path came with the opening.
    doc->SetDataFileName(UPath("forms/Data.qwdata"));
    const CUnicodeString formPath = UPath("forms/Sample.mptd"), dataPath = UPath("forms/Data.qwdata");

    const NObj::CString bytes("bytes");
    // Three ways of writing data are tried on the form's path, then three ways of saving the form
    // on the data path.
    EXPECT_TRUE(RaisesCheck(ERR_QW_DATA_OVER_FORM_FILE, [&] { doc->ExportData(formPath); }));
    EXPECT_TRUE(RaisesCheck(ERR_QW_DATA_OVER_FORM_FILE, [&] { doc->WriteDataBytes(formPath, bytes); }));
    EXPECT_TRUE(RaisesCheck(ERR_QW_DATA_OVER_FORM_FILE, [&] { doc->SaveDataBytes(formPath, bytes); }));
    EXPECT_TRUE(RaisesCheck(ERR_QW_FORM_OVER_DATA_FILE, [&] { doc->SaveAsPackage(dataPath); }));
    EXPECT_TRUE(RaisesCheck(ERR_QW_FORM_OVER_DATA_FILE, [&] { doc->SaveFormFile(dataPath); }));
    EXPECT_TRUE(RaisesCheck(ERR_QW_FORM_OVER_DATA_FILE, [&] { doc->OnSaveDocument(QString::fromStdString(Path("forms/Data.qwdata"))); }));
    // Both files are unchanged, so each refusal comes before anything is written.
    EXPECT_EQ(ReadBytes("forms/Sample.mptd"), form);
    EXPECT_EQ(ReadBytes("forms/Data.qwdata"), "data");

    // The data go to their own file.
    doc->ExportData(dataPath);
    EXPECT_NE(ReadBytes("forms/Data.qwdata").find("<QWData"), std::string::npos);
}

// ---------------------------------------------------------------- closing

TEST_F(DocumentTest, SignedDataCloseWithoutAQuestion)
{
    ASSERT_TRUE(Open(Form(u"")));
    // Set directly, without signing anything, since closing looks at the state.
    doc->SetSignatureState(1);
    // A change that would bring up the save question if the data were not signed.
    SetField(u"Name", u"changed");
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(messages.texts.empty());
}

// One way of closing: the field values, the scripted answers, and what must follow from them.
struct CClosingCase {
    const char* name;
    const char16_t* nameValue; // "warn" and "err" make the script report
    const char16_t* city;
    std::vector<int> answers;
    // Keys into the table of texts, in the order the boxes must appear.
    std::vector<std::string> questions; // "warning", "error", "save"
    bool closes;
    bool dialogShown;
    // Whether the data path is still set afterwards. In these cases it is kept exactly when the
    // document stays open.
    bool dataFileKept;
};

TEST_F(DocumentTest, ClosingFilledDataAsksByWhatTheCheckFound)
{
    // In the second case Yes to the warning leads on to the save question, and No there closes
    // without saving. In the third the required City is empty, so the check finds an error and No
    // keeps the document open.
    const std::vector<CClosingCase> cases = {
        {"warnings, No keeps it", u"warn", u"Vilnius", {NObj::idNo}, {"warning"}, false, false, true},
        {"warnings, Yes, then No", u"warn", u"Vilnius", {NObj::idYes, NObj::idNo}, {"warning", "save"}, true, false, false},
        {"errors ask the error question", u"", u"", {NObj::idNo}, {"error"}, false, false, true},
        {"clean, Yes saves through the dialog", u"", u"Vilnius", {NObj::idYes}, {"save"}, true, true, false},
        {"clean, No closes", u"", u"Vilnius", {NObj::idNo}, {"save"}, true, false, false},
        {"clean, Cancel stays", u"", u"Vilnius", {NObj::idCancel}, {"save"}, false, false, true},
    };
    const std::map<std::string, std::u16string> texts = {
        {"warning", Text(MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_WARNING.UnicodeStr())},
        {"error", Text(MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_FAILS.UnicodeStr())},
        {"save", u"Save changed data to Report?"},
    };
    for (const CClosingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form for each case, so values and errors of the one before cannot carry over.
        ASSERT_TRUE(Open(Form(u"")));
        doc->SetDataFileName(UPath("Report.qwdata"));
        SetField(u"Name", c.nameValue);
        SetField(u"City", c.city);
        // Must follow the opening, which empties the script.
        messages.Reset(c.answers);
        dialogs.Reset(Path("saved.qwdata"));
        // Removed first, so that its presence below is due to this case alone.
        std::filesystem::remove(Path("saved.qwdata"));

        EXPECT_EQ(doc->SaveModified(), c.closes);
        std::vector<std::u16string> expected;
        for (const std::string& q : c.questions)
            expected.push_back(texts.at(q));
        EXPECT_EQ(messages.texts, expected);
        // The mask drops bits 4 to 7 and keeps the rest of the low twelve: 0x134 would become
        // 0x104. With no box at all the value is 0, which matches neither expectation.
        EXPECT_EQ(messages.flags.empty() ? 0 : messages.flags[0] & 0xF0F, c.questions[0] == "save" ? 0x3 : 0x104);
        // The dialog is offered the data file's name without its extension: Report.qwdata gives
        // "Report".
        EXPECT_EQ(dialogs.savedData, c.dialogShown ? std::vector<std::u16string>{u"Report"} : std::vector<std::u16string>{});
        EXPECT_EQ(std::filesystem::exists(Path("saved.qwdata")), c.dialogShown);
        EXPECT_EQ(doc->GetFormFile().GetDataFilePath().IsEmpty(), !c.dataFileKept);
    }
}

TEST_F(DocumentTest, ClosingAChangedFormInDesignModeAsksToSaveIt)
{
    ASSERT_TRUE(OpenThroughTemplate(CopySample("forms/Sample.mptd")));
    doc->SetMode(CFormFile::modeDefinition);
    // Switching the mode is not relied on to mark the form as changed.
    doc->GetFormFile().SetModified();
    messages.Reset({NObj::idCancel});
    EXPECT_FALSE(doc->SaveModified());
    // The question names the file that would be written, Sample.qwf, not the package that was
    // opened.
    EXPECT_EQ(messages.texts, (std::vector<std::u16string>{u"Save changes to Sample.qwf?"}));

    // After Cancel the form is still changed, so closing asks again. Yes leads to the save prompt,
    // because a package is not saved in place.
    messages.Reset({NObj::idYes});
    prompt.answer = Path("forms/Design.qwf");
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(std::filesystem::exists(Path("forms/Design.qwf")));
}

// ---------------------------------------------------------------- publishing

TEST_F(DocumentTest, PublishingSavesPublishesAndSavesAgain)
{
    ASSERT_TRUE(OpenThroughTemplate(CopySample("forms/Sample.mptd")));
    // A copy, because editing the published form empties the original.
    const CUnicodeString oldId = doc->GetFormFile().GetFormDefId();
    doc->SetMode(CFormFile::modeDefinition);
    ASSERT_TRUE(doc->EditPublishedForm());
    EXPECT_TRUE(doc->GetFormFile().GetFormDefId().IsEmpty());
    const auto& history = doc->GetFormFile().GetHistoryIds();
    ASSERT_GT(history.Size(), 0);
    // The old id moves to the end of the history, so the form stays linked to what it was
    // published as.
    EXPECT_EQ(Text(history[history.Size() - 1]), Text(oldId));

    prompt.answer = Path("forms/Published.qwf");
    ASSERT_TRUE(doc->Publish()) << Joined(messages.texts);
    // The first save asks for a path and the one after publishing reuses it, so there is one
    // prompt for two saves.
    EXPECT_EQ(prompt.proposed.size(), 1u);
    EXPECT_FALSE(doc->IsModified());

    // A separate form file reads the result back, so the checks see what is on disk and not what
    // the document holds in memory.
    CFormFile reloaded;
    ASSERT_TRUE(reloaded.Open(UPath("forms/Published.qwf"), false));
    const std::string id = S(reloaded.GetFormDefId());
    // Braces around hexadecimal groups of 8, 4, 4, 4 and 12 digits, in either case.
    EXPECT_TRUE(std::regex_match(id, std::regex("\\{[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\\}"))) << id;
    EXPECT_NE(Text(reloaded.GetFormDefId()), Text(oldId));
}

// ---------------------------------------------------------------- signing

TEST_F(DocumentTest, WithoutTheComponentSigningAnswersNothing)
{
    ASSERT_TRUE(Open(Form(u"")));
    // Each call below must return its negative answer quietly, without raising or showing a box.
    NObj::CString signedData;
    EXPECT_FALSE(doc->SignData(signedData));
    EXPECT_FALSE(doc->IsSignedDocument(UPath("none.qwdata")));
    EXPECT_EQ(doc->SendData(NObj::CString("x"), NObj::CString("https://127.0.0.1/")), 0);
    EXPECT_EQ(doc->ShowSignatureInfo(NObj::CString("x")), 0);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_FALSE(doc->IsSignedData());
}

TEST_F(DocumentTest, OnlyErrorsStopSigning)
{
    CSigningSetup signing(Path("keys"), env);
    // Without the component, signing would answer false for that reason alone and the checks below
    // would prove nothing.
    ASSERT_TRUE(app->InitSigningComponent());
    ASSERT_TRUE(Open(Form(u"")));

    // Name brings a warning and City is filled, so the check finds no error.
    SetField(u"Name", u"warn");
    SetField(u"City", u"Vilnius");
    NObj::CString signedData;
    EXPECT_TRUE(doc->SignData(signedData)) << Joined(messages.texts);
    // The warning is not even asked about, unlike when closing.
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(doc->IsSignedData());
    EXPECT_GT(signedData.Length(), 0);

    // A new form, since the first one is signed by now. City stays empty here, which is an error.
    ASSERT_TRUE(Open(Form(u"")));
    SetField(u"Name", u"Ona");
    EXPECT_FALSE(doc->SignData(signedData));
    EXPECT_EQ(messages.texts, (std::vector<std::u16string>{Text(MSG_QW_ERRORS_EXIST_CANT_SIGN.UnicodeStr())}));
    EXPECT_FALSE(doc->IsSignedData());
    // Released while the signing setup still exists, so the component does not stay behind for
    // other tests.
    app->GetSigningComponent().Release();
}

} // namespace
