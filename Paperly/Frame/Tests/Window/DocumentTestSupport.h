/*
 * Gives document tests a fixture that runs the real document, form file and page tree behind
 * doubles for the views, message boxes, save prompt and dialogs. Setup starts the application,
 * installs the doubles, then opens an empty document through a template whose frame holds the
 * recording container. Both views append to one list of calls, so the order between them can be
 * checked. A test scripts the answers it needs, acts on the document, then reads the recorded
 * calls, texts and proposals. Opening a form clears recordings and scripted box answers, so a
 * script is set after it.
 */
#pragma once
// The document's tests: the program's document under a template whose frame
// holds a recording container view with a recording form view, message boxes
// answered from a script, the save prompt and the form's dialogs as doubles,
// and small packages written in the scratch folder.

#include "BatchTestSupport.h"
#include "FormFiles.h"
#include "FrameTestSupport.h"
#include "SigningSetup.h"

#include "DocumentPageTree.h"
#include "FormDialogs.h"
#include "PaperlyDoc.h"
#include "PageTreeModel.h"
#include "DocumentRules.h"
#include "WindowAdapters.h"

#include "ShellSettings.h"

#include "FormatInfo.h"
#include "PageGroupTree.h"

#include "FormBlockBase.h"
#include "QWDataParser.h"

#include "MessageHandlers.h"

#include "Wnd/Application.h"
#include "Wnd/FrameWindow.h"
#include "Wnd/View.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DocumentTesting {

using Calls = std::vector<std::string>;

// Takes pointer and length, so the copy does not depend on a terminator and keeps any zero inside
// the text.
inline std::u16string Text(const NObj::CUnicodeString& text)
{
    return std::u16string(text.Ptr(), size_t(text.Length()));
}

// The same text in UTF-8, for comparing with the narrow strings of paths and for failure messages.
inline std::string S(const NObj::CUnicodeString& text)
{
    return QString::fromStdU16String(Text(text)).toStdString();
}

// Puts a whole list on one line for failure messages. The separator follows the last item too: "a"
// and "b" give "a | b | ", and an empty list gives an empty string.
template <class T>
std::string Joined(const std::vector<T>& items)
{
    std::string text;
    for (const T& item : items) {
        // The choice is made at compile time because neither branch would compile for the other
        // string type.
        if constexpr (std::is_same_v<T, std::u16string>)
            text += QString::fromStdU16String(item).toStdString() + " | ";
        else
            text += item + " | ";
    }
    return text;
}

// Every box recorded; the answers given in turn, then OK.
class CScriptedMessages : public NObj::CMessageHandler {
public:
    using CMessageHandler::ShowMessage;
    // The box is recorded before the callback runs, so the callback can already see it. The answer
    // is taken afterwards: a callback may still change the script, and a box opened inside it uses
    // up the front answer first.
    int ShowMessage(void*, const char16_t* text, const char16_t*, int flags) override
    {
        texts.push_back(text);
        // The parameter hides the member of the same name, hence the explicit this.
        this->flags.push_back(flags);
        // What runs while the box waits (the idle passes of its loop).
        if (whileShown)
            whileShown();
        // A script that runs out does not fail the test; a question that needs Yes or No must have
        // its answer scripted.
        if (answers.empty())
            return NObj::idOk;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Starts a new script and drops old recordings together with unused answers. The callback
    // stays set.
    void Reset(std::vector<int> script = {})
    {
        texts.clear();
        flags.clear();
        answers.assign(script.begin(), script.end());
    }

    // Grows in step with flags: the same index in both is the same box.
    std::vector<std::u16string> texts;
    std::vector<int> flags;
    // Used up from the front. A test may assign it directly to script more answers without losing
    // the recorded texts.
    std::deque<int> answers;
    std::function<void()> whileShown;
};

class CRecordingFormView : public IFormView {
public:
    // Keeps a reference, so the list must outlive the view.
    explicit CRecordingFormView(Calls& calls) : m_calls(calls) {}

    // The rectangle and the two factors below are constants, so what the document works out from
    // them does not vary with a real window's size.
    NObj::CRect GetClientDocRect() const override { return NObj::CRect(0, 0, 200, 150); }
    NObj::rational GetScale() const override { return NObj::rational(1); }
    NObj::rational GetBaseFactor() const override { return NObj::rational(1); }
    void DrawToolFeedback(Wnd::Dc&) override {}
    // Recorded even when no editor is open. Clearing the flag makes HasActiveEditor answer false
    // afterwards, as after a real close.
    void DestroyActiveEditor() override
    {
        m_calls.push_back("DestroyActiveEditor");
        editorOpen = false;
    }
    IBlock* GetEditedBlock() const override { return nullptr; }
    IImageDocumentNotification* GetImageDocumentSink() override { return nullptr; }
    // The tabs follow the document's current page.
    int GetShownPageTab() const override { return form ? form->GetCurrentPage() : -1; }
    void OnPageReset() override { m_calls.push_back("OnPageReset"); }
    void UpdateZoom() override { m_calls.push_back("UpdateZoom"); }
    bool HasActiveEditor() const override { return editorOpen; }
    void SetSignatureState(int state) override { m_calls.push_back("Signature " + std::to_string(state)); }
    void UpdateFieldPropertiesSheet() override { m_calls.push_back("PropertiesSheet"); }
    // No dialog of its own to close.
    void AfterFormOpen() override {}

    // Set by a test to pretend that a field is being edited.
    bool editorOpen = false;
    // Not owned, and null until SetUp points it at the document's form file, so the shown tab is
    // -1 while the first document opens. A test that calls OpenInFrame itself gets a new container
    // and must set this again.
    const CFormFile* form = nullptr;

private:
    Calls& m_calls;
};

class CRecordingContainer : public Wnd::View, public IContainerView {
public:
    // The inner view is built from the parameter, not from m_calls, which is declared later and
    // not yet bound at that point.
    explicit CRecordingContainer(Calls& calls) : formView(calls), m_calls(calls) { tree.SetMode(CPageTreeModel::modeDocumentPane); }

    using Wnd::View::OnUpdate;
    // Sender and hint are dropped, so updates with different hints look the same in the list.
    void OnUpdate(Wnd::View*, long, void*) override { m_calls.push_back("Update"); }
    IFormView* GetFormView() override { return &formView; }
    void RefreshErrorList() override { m_calls.push_back("RefreshErrorList"); }
    void ShowErrorList(bool show) override { m_calls.push_back(show ? "ShowErrorList" : "HideErrorList"); }
    // Records the call, then really rebuilds the tree, so tests can find and select items in it.
    // The leading :: is needed because this method hides the free function of the same name.
    void RebuildDocumentPane() override
    {
        m_calls.push_back("RebuildDocumentPane");
        // With no document, or one of another class, the call is recorded and the tree stays as it
        // was.
        if (auto* document = dynamic_cast<CPaperlyDoc*>(GetDocument()))
            ::RebuildDocumentPane(tree, document->GetFormFile());
    }
    CPageTreeModel& GetPageTree() override { return tree; }
    void RunPrintCommand(int command) override { m_calls.push_back("Print " + std::to_string(command)); }

    CRecordingFormView formView;
    // A real model, not a double: its selection and page indexes are what the document works with.
    CPageTreeModel tree;

private:
    Calls& m_calls;
};

// The library's save prompt: what it proposed, and the path it answers
// (none: cancelled).
struct CPrompt {
    // One entry for each prompt, cancelled ones included, so its size tells how often the user was
    // asked.
    std::vector<std::string> proposed;
    // Not used up by a prompt: it answers each later one too until the test changes or clears it.
    std::string answer;
};

// The program's document with the save prompt replaced; everything else runs as in the program.
class CTestDoc : public CPaperlyDoc {
public:
    explicit CTestDoc(CPrompt& prompt) : m_prompt(prompt) {}

protected:
    // The name comes in as the proposal and goes out as the chosen path. On cancel it is left
    // untouched and false tells the caller to stop saving.
    bool PromptSaveName(NObj::CUnicodeString& name, bool) override
    {
        m_prompt.proposed.push_back(S(name));
        if (m_prompt.answer.empty())
            return false;
        name = NObj::Testing::U(m_prompt.answer);
        return true;
    }

private:
    // Held by reference so that a test can change the answer after the document exists.
    CPrompt& m_prompt;
};

// The dialogs: the data save dialog answers a path, the others are cancelled
// unless a test sets an answer.
class CScriptedDialogs : public IFormViewDialogs,
                         public IPageDialogs,
                         public IFormSheets,
                         public IFileDialogs,
                         public IAppDialogs {
public:
    // The search: a plain window that opens and closes as the dialog would.
    class CFindWindow : public IFindInBlocks {
    public:
        void SetSearchTarget(CFormFile*) override {}
        // Opening again replaces the earlier window, which is destroyed at that moment.
        bool Open() override
        {
            window = std::make_unique<QWidget>();
            window->show();
            return true;
        }
        void Activate() override {}
        // GetWindow answers null from here until the next Open, as it does before the first one.
        void Close() override { window.reset(); }
        QWidget* GetWindow() override { return window.get(); }

        std::unique_ptr<QWidget> window;
    };
    std::unique_ptr<IFindInBlocks> CreateFindInBlocks(IFindInBlocksHost&) override
    {
        return std::make_unique<CFindWindow>();
    }
    void ShowBlocksProperties() override {}
    bool IsBlocksPropertiesOpen() const override { return false; }
    void CloseBlocksProperties() override {}
    void UpdateBlocksProperties() override {}
    bool GotoField(ILayout*, IBlock*, IBlock*&) override { return false; }
    bool GotoPage(const NObj::CArray<NObj::CUnicodeString>&, int, int&) override { return false; }
    // An empty pageOrder stands for Cancel. Otherwise its indexes are added to the caller's array,
    // which is not cleared first.
    bool MovePages(const NObj::CArray<NObj::CUnicodeString>&, int, bool locked, NObj::CArray<int>& order) override
    {
        shown.push_back(locked ? "MovePages locked" : "MovePages");
        if (pageOrder.empty())
            return false;
        for (int i : pageOrder)
            order.Add(i);
        return true;
    }
    bool InsertPages(CFormFile&, CPageTreeModel&) override
    {
        shown.push_back("InsertPages");
        return false;
    }
    // The image flag is written whether or not the dialog is accepted, so a test can combine a
    // reported image change with Cancel.
    bool PageProperties(CPageDef&, const NObj::CArray<NObj::CUnicodeString>&, const NObj::CArray<NObj::CUnicodeString>&,
                        bool readOnly, bool& imageChanged) override
    {
        shown.push_back(readOnly ? "PageProperties read-only" : "PageProperties");
        imageChanged = changeImage;
        return accept;
    }
    bool FormProperties(CFormFile&, bool readOnly) override
    {
        shown.push_back(readOnly ? "FormProperties read-only" : "FormProperties");
        return accept;
    }
    bool UserProperties(CFormFile&) override
    {
        shown.push_back("UserProperties");
        return accept;
    }
    bool ScriptEditor(CFormFile&, bool readOnly) override
    {
        shown.push_back(readOnly ? "ScriptEditor read-only" : "ScriptEditor");
        return accept;
    }
    bool SaveImage(const NObj::CUnicodeString&, NObj::CUnicodeString&) override { return false; }
    // The proposed name is kept even when the dialog is cancelled. An empty dataPath means Cancel
    // and leaves the caller's path alone.
    bool SaveQWData(const NObj::CUnicodeString& proposedName, NObj::CUnicodeString& path) override
    {
        savedData.push_back(Text(proposedName));
        if (dataPath.empty())
            return false;
        path = NObj::Testing::U(dataPath);
        return true;
    }
    bool SaveTemplate(bool, const NObj::CUnicodeString&, const NObj::CUnicodeString&, NObj::CUnicodeString&) override
    {
        return false;
    }
    bool SavePackage(const NObj::CUnicodeString&, NObj::CUnicodeString&) override { return false; }
    bool OpenImage(NObj::CUnicodeString&) override { return false; }
    bool OpenQWData(bool, NObj::CArray<NObj::CUnicodeString>&) override { return false; }
    bool NewForm(NObj::CUnicodeString&, int&, NObj::CUnicodeString&) override { return false; }
    bool PageSource(int&) override { return false; }
    void About() override {}
    bool HasOptionSheet(int) const override { return false; }
    bool OptionSheet(int) override { return false; }
    // Restarts only the data dialog's answer and the two recordings; pageOrder, accept and
    // changeImage keep what a test gave them.
    void Reset(const std::string& path = {})
    {
        savedData.clear();
        shown.clear();
        dataPath = path;
    }

    std::vector<std::u16string> savedData;
    // Names the dialogs in the order shown, with their read-only or locked state, so a test can
    // check how the document opened them.
    std::vector<std::string> shown;
    std::string dataPath;
    std::vector<int> pageOrder;
    // One answer shared by the page, form and user properties and the script editor.
    bool accept = false;
    // The page properties report a changed image.
    bool changeImage = false;
};

// The dialogs in every seam they stand for while this lives.
class CInstalledDialogs {
public:
    // Each setter hands back the dialogs that were installed before, and these are kept for the
    // destructor.
    explicit CInstalledDialogs(CScriptedDialogs& dialogs)
        : m_view(SetFormViewDialogs(&dialogs)), m_pages(SetPageDialogs(&dialogs)), m_sheets(SetFormSheets(&dialogs)),
          m_files(SetFileDialogs(&dialogs)), m_app(SetAppDialogs(&dialogs))
    {
    }
    // Puts the earlier dialogs back in the reverse order of installing, so nothing points at the
    // double once it is gone.
    ~CInstalledDialogs()
    {
        SetAppDialogs(m_app);
        SetFileDialogs(m_files);
        SetFormSheets(m_sheets);
        SetPageDialogs(m_pages);
        SetFormViewDialogs(m_view);
    }
    // A copy would put the earlier dialogs back a second time, possibly over newer ones, so
    // copying is ruled out.
    CInstalledDialogs(const CInstalledDialogs&) = delete;
    CInstalledDialogs& operator=(const CInstalledDialogs&) = delete;

private:
    // These five are the earlier dialogs, borrowed and not owned.
    IFormViewDialogs* m_view;
    IPageDialogs* m_pages;
    IFormSheets* m_sheets;
    IFileDialogs* m_files;
    IAppDialogs* m_app;
};

// Owns the doubles and the template. The document and the container belong to the window layer and
// are reached through plain pointers.
class DocumentTest : public ShellTesting::CApplicationTest {
protected:
    // The hooks, the message switch and the dialogs go in before the document opens, so anything
    // it shows while opening already reaches the doubles.
    void SetUp() override
    {
        CApplicationTest::SetUp();
        // Other tests of the program take modules away.
        FrameTesting::UseEnglishTexts();
        NObj::SetCurrentLanguageCode(0);
        window = std::make_unique<Wnd::Application>();
        Unsup::InstallWindowLayerHooks();
        messageSwitcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&messages);
        installedDialogs.emplace(dialogs);
        // The container must know its document before the frame takes it, because
        // RebuildDocumentPane asks for it.
        OpenInFrame([this](Wnd::Document& document) {
            auto* frame = new Wnd::FrameWindow;
            container = new CRecordingContainer(calls);
            container->SetDocument(&document);
            frame->SetView(container);
            return frame;
        });
        // Stops here when no document was made, since the next line uses it.
        ASSERT_NE(doc, nullptr);
        container->formView.form = &doc->GetFormFile();
        // Drops what opening the empty document recorded, so a test sees only its own calls.
        calls.clear();
        messages.Reset();
    }
    // The template goes first, so that the document and its views close while the dialogs, the
    // message handler and the application still stand. The rest is undone in the reverse order of
    // SetUp.
    void TearDown() override
    {
        docTemplate.reset();
        installedDialogs.reset();
        messageSwitcher.reset();
        Unsup::RemoveWindowLayerHooks();
        window.reset();
        CApplicationTest::TearDown();
    }

    // A new empty document in the frame makeFrame builds around it; the old
    // one goes with its template.
    void OpenInFrame(Wnd::SingleDocTemplate::FrameMaker makeFrame)
    {
        // The new template is complete before the assignment destroys the old one, so the two
        // exist together for a moment.
        docTemplate = std::make_unique<Wnd::SingleDocTemplate>(
            IDR_PAPERLY_DOCUMENT, [this] { return std::make_unique<CTestDoc>(prompt); }, std::move(makeFrame));
        // The cast holds because the template's maker builds nothing but CTestDoc. The empty path
        // asks for a new document, and the frame maker runs during this call.
        doc = static_cast<CTestDoc*>(docTemplate->OpenDocumentFile(QString(), false));
    }

    static std::string Sample() { return PROGRAM_DIR "/Samples/Sample.mptd"; }
    // Works on a copy so that a test can save beside it or over it without touching the sample.
    // Missing folders in the name are created, and an earlier copy is replaced.
    std::string CopySample(const std::string& name)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::filesystem::copy_file(Sample(), Path(name), std::filesystem::copy_options::overwrite_existing);
        return Path(name);
    }

    // A one-page package: "Name" and the required "City"; its "Main" warns
    // of the name "warn"; kind "init-city" fills "City" in "OnInit",
    // "init-error" reports an error on "Name" there; "stops" makes "Main"
    // stop with a run-time error after an entry of its own; "broken" has a
    // script that does not parse.
    std::string Form(const std::u16string& kind)
    {
        // The "stops" lines go inside Main, before its End Sub: the first error is reported, the
        // division by zero ends the run, and "Never." is not reached. A kind that matches nothing,
        // such as an empty one, gives the plain form.
        std::string script = "Sub Main\n"
                             "  Dim F\n"
                             "  Set F = Form.Pages.Item(1).Fields.ItemByName(\"Name\")\n"
                             "  If F.Value = \"warn\" Then Form.SetError \"Check the name.\", Array(F), EL_Warning\n" +
                             std::string(kind == u"stops" ? "  Form.SetError \"Before the stop.\", Array(F), EL_Error\n"
                                                            "  F.Value = 1 / 0\n"
                                                            "  Form.SetError \"Never.\"\n"
                                                          : "") +
                             "End Sub\n";
        if (kind == u"init-city")
            script += "Sub OnInit\n"
                      "  Form.Pages.Item(1).Fields.ItemByName(\"City\").SetCheckValue \"Vilnius\"\n"
                      "End Sub\n";
        if (kind == u"init-error")
            script += "Sub OnInit\n"
                      "  Form.SetError \"Fill in the name first.\", Array(Form.Pages.Item(1).Fields.ItemByName(\"Name\"))\n"
                      "End Sub\n";
        if (kind == u"broken")
            script += "Sub OnExportToExcel(\nEnd Sub\n";
        // The counter gives each call a file of its own, form1.mptd and then form2.mptd, so a
        // later form does not overwrite one in use.
        const std::string name = "form" + std::to_string(++m_forms) + ".mptd";
        WriteBytes(name, ShellTesting::FormText("{11111111-2222-3333-4444-555555555555}", "2024-01-01", {}, script));
        return Path(name);
    }

    // Cover, then "Items" (1 to itemsMax) of A and B, each page at most
    // pageMax times; filling mode on the first page.
    void BuildForm(int pageMax = 3, int itemsMax = 3)
    {
        // Through the document, so that its renderer goes before the fields.
        doc->DeleteContents();
        // Refers to the document's own form file, so everything below changes the open document in
        // place.
        CFormFile& form = doc->GetFormFile();
        ASSERT_TRUE(form.LoadUserProfile());
        form.AddPageDef(FrameTesting::MakePageDef(u"Cover"));
        form.AddPageDef(FrameTesting::MakePageDef(u"A", 1, pageMax));
        form.AddPageDef(FrameTesting::MakePageDef(u"B", 1, pageMax));
        // Adds a text field to a page definition and ties it to a setting name; Note is given an
        // empty one.
        auto bound = [&](int page, const char16_t* name, const char16_t* setting) {
            IBlock* field = FrameTesting::AddField(form.GetPageDef(page).GetLayout(), BLOCK_TEXT, name);
            field->SetSettingName(NObj::CUnicodeString(setting));
            return field;
        };
        bound(0, u"Note", u"");
        bound(1, u"City", u"City");
        bound(1, u"Phone", u"Phone");
        bound(2, u"Blank", u"Blank");
        bound(2, u"Nothing", u"Nothing");
        // The cell settings sit on a second interface of the same block, hence the cast and its
        // check.
        auto* code = dynamic_cast<IFormatInfo*>(bound(2, u"Code", u"Code"));
        ASSERT_NE(code, nullptr);
        code->SetHasCellsMarking(1);
        code->SetCellsInRowCount(5);
        // Builds General, holding Cover, with Items beneath it, holding A and B. The page names
        // must match the definitions added above.
        auto* top = new CItem;
        top->SetName(u"General");
        top->AddPageName(u"Cover");
        auto* items = new CItem;
        items->SetName(u"Items");
        items->SetMaxOccur(itemsMax);
        items->AddPageName(u"A");
        items->AddPageName(u"B");
        top->AddChild(items);
        CPageGroupTree tree;
        tree.AddTopItem(top);
        form.SetGroupTree(tree);
        form.SetGroupTreeOrigin(CFormFile::treeOwn);
        form.SetServiceProvider(NObj::CUnicodeString(u"Lib"));
        // Turns each added page into an error entry that Errors() can read: for title "A" and
        // number 2 the message is "A 2".
        form.SetScript(NObj::CUnicodeString(u"Sub OnAddPage(T, N)\r\n  Form.SetError T & \" \" & N\r\nEnd Sub\r\n"));
        form.SetFormDefId(NObj::CUnicodeString(u"{11111111-2222-3333-4444-555555555555}"));
        // The mode changes come last, when the definitions, the tree and the script are all in
        // place.
        doc->SetMode(CFormFile::modeDefinition);
        doc->SetMode(CFormFile::modeFilling);
        doc->SetCurrentPage(0, true);
        calls.clear();
        messages.Reset();
    }
    // Titles in page order, for comparing the whole page list at once.
    std::vector<std::u16string> Titles()
    {
        std::vector<std::u16string> titles;
        for (int i = 0; i < GetPageCount(doc->GetFormFile()); ++i)
            titles.push_back(Text(GetPageTitle(doc->GetFormFile(), i)));
        return titles;
    }
    // Only the message texts, in the order of the form's error list; the fields and levels are
    // left out.
    std::vector<std::u16string> Errors()
    {
        std::vector<std::u16string> errors;
        for (const CFormError& error : doc->GetFormFile().GetErrors())
            errors.push_back(Text(error.message));
        return errors;
    }
    // A missing item is a fatal failure, but it leaves only this helper: the test itself goes on.
    void Select(const char16_t* name)
    {
        CPageTreeItem* item = container->tree.FindItemByName(NObj::CUnicodeString(name));
        ASSERT_NE(item, nullptr);
        container->tree.SelectItem(item);
    }
    // Opened by the document alone: no path.
    bool Open(const std::string& path)
    {
        const bool opened = doc->OnOpenDocument(QString::fromStdString(path));
        // Since the calls are dropped here, a test of the opening itself must call OnOpenDocument
        // directly.
        calls.clear();
        messages.Reset();
        return opened;
    }
    // Opened as the application does, through the template: with its path.
    bool OpenThroughTemplate(const std::string& path)
    {
        // The member doc is not assigned again: a single-document template opens the file in the
        // document it already has.
        const bool opened = docTemplate->OpenDocumentFile(QString::fromStdString(path), false) != nullptr;
        calls.clear();
        messages.Reset();
        return opened;
    }

    // The page is a zero-based index and is not checked against the page count. An unknown name
    // gives null. Look the block up again after anything that remakes the pages.
    IBlock* FieldBlock(const char16_t* name, int page = 0)
    {
        ILayout* layout = doc->GetFormFile().GetDocumentPages()[page].GetLayout();
        return FindBlockByName(layout->GetBlocks(), NObj::CUnicodeString(name));
    }
    // A missing field gives a marker text instead of a crash, so it cannot be mistaken for an
    // empty field.
    std::u16string FieldText(const char16_t* name, int page = 0)
    {
        IBlock* block = FieldBlock(name, page);
        return block ? Text(block->GetText()) : u"<no field>";
    }
    // Writes to the block directly, without going through the document or an editor.
    void SetField(const char16_t* name, const char16_t* value, int page = 0)
    {
        IBlock* block = FieldBlock(name, page);
        ASSERT_NE(block, nullptr);
        block->SetText(NObj::CUnicodeString(value), 0);
    }

    std::unique_ptr<Wnd::Application> window;
    std::unique_ptr<NObj::CMessageHandlerSwitcher> messageSwitcher;
    // This and the doubles below are declared before docTemplate because the views and documents
    // it brings hold references to some of them.
    CScriptedMessages messages;
    CScriptedDialogs dialogs;
    std::optional<CInstalledDialogs> installedDialogs;
    CPrompt prompt;
    Calls calls;
    std::unique_ptr<Wnd::SingleDocTemplate> docTemplate;
    // Set by the frame maker; it goes with its frame.
    CRecordingContainer* container = nullptr;
    CTestDoc* doc = nullptr;

private:
    int m_forms = 0;
};

} // namespace DocumentTesting
