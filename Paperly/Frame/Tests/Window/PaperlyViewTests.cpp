// The form view on the offscreen platform, inside a recording container of
// the program's real document, over real forms: tools, in-place editors,
// modes, commands, formatting, panes and the image export's questions; the
// exported image and the page picture's flips over the real image library.

#include "DocumentTestSupport.h"

#include "FormViewRules.h"
#include "PaperlyView.h"

#include "PixelTestSupport.h"
#include "RenderTestSupport.h"

#include "BoxPresentations.h"
#include "BoxTools.h"
#include "CheckmarkFieldEdit.h"
#include "DateFieldEdit.h"
#include "ListFieldEdit.h"
#include "TextFieldEdit.h"
#include "NimboFrame.h"

#include "BitmapTools.h"
#include "DibPicture.h"
#include "FormCheckmarkBlock.h"
#include "FormRadioGroupBlock.h"
#include "FormattedBlockBase.h"
#include "ImageLibraryTestSupport.h"
#include "ImageSource.h"
#include "Layout.h"
#include "ResourceInfo.h"
#include "ShellSettings.h"
#include "ShellSettingsEvent.h"
#include "Undo.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace DocumentTesting;
using NObj::CRect;
using NObj::CUnicodeString;

namespace {

// The find dialog's window as a flag; the host it was made over is kept.
class CFindFlag : public IFindInBlocks {
public:
    // Both references have to outlive this object: the flag belongs to the dialogs that made it,
    // the host to whoever asked for it.
    CFindFlag(bool& shown, IFindInBlocksHost& host) : m_shown(shown), m_host(host) {}
    void SetSearchTarget(CFormFile* form) override { target = form; }
    bool Open() override { return m_shown = true; }
    void Activate() override { ++activations; }
    // The flag drops before the host is told, so it is already false while the host reacts.
    void Close() override
    {
        m_shown = false;
        m_host.OnFindDialogClosed();
    }
    QWidget* GetWindow() override { return nullptr; }

    CFormFile* target = nullptr;
    int activations = 0;

private:
    bool& m_shown;
    IFindInBlocksHost& m_host;
};

// Reduces the view's dialogs to flags and strings: a test reads findShown and sheetOpen to see
// what is open, and sets imagePath to decide how the save dialog ends.
class CViewDialogs : public CScriptedDialogs {
public:
    // The caller owns the dialog; find is a bare pointer to the same object and holds only as long
    // as the caller keeps it. Tests act as the user through find and as the dialog through
    // findHost.
    std::unique_ptr<IFindInBlocks> CreateFindInBlocks(IFindInBlocksHost& host) override
    {
        findHost = &host;
        auto made = std::make_unique<CFindFlag>(findShown, host);
        find = made.get();
        return made;
    }
    void ShowBlocksProperties() override { sheetOpen = true; }
    bool IsBlocksPropertiesOpen() const override { return sheetOpen; }
    void CloseBlocksProperties() override { sheetOpen = false; }
    // The question is recorded before it is answered, so a cancelled save leaves its entry in
    // shown too, while path stays untouched.
    bool SaveImage(const CUnicodeString& proposed, CUnicodeString& path) override
    {
        shown.push_back("SaveImage " + S(proposed));
        if (imagePath.empty())
            return false;
        path = NObj::Testing::U(imagePath);
        return true;
    }

    // Empty: the user cancels the save dialog.
    std::string imagePath;
    bool findShown = false;
    bool sheetOpen = false;
    IFindInBlocksHost* findHost = nullptr;
    CFindFlag* find = nullptr;
};

// Counts the beeps instead of sounding them, which lets a test tell one refusal from two.
class CTestFormView : public CPaperlyView {
public:
    using CPaperlyView::CPaperlyView;
    int beeps = 0;

protected:
    void Beep() override { ++beeps; }
};

// The container view around the form view: it forwards the commands to it
// and records what the view asks of it.
class CViewContainer : public Wnd::View, public IContainerView, public IFormViewContainer {
public:
    explicit CViewContainer(Calls& calls) : m_calls(calls) { tree.SetMode(CPageTreeModel::modeDocumentPane); }

    using Wnd::View::OnUpdate;
    void OnUpdate(Wnd::View*, long, void*) override {}
    Wnd::View* ForwardView() const override { return view; }
    IFormView* GetFormView() override { return view; }
    void RefreshErrorList() override {}
    void ShowErrorList(bool) override {}
    // Without a document of this type the cast gives null and the tree stays as it is. The leading
    // :: picks the free function; the bare name would find this member.
    void RebuildDocumentPane() override
    {
        if (auto* document = dynamic_cast<CPaperlyDoc*>(GetDocument()))
            ::RebuildDocumentPane(tree, document->GetFormFile());
    }
    CPageTreeModel& GetPageTree() override { return tree; }
    void RunPrintCommand(int) override {}

    // Just one id is answered as available, so a test can tell a navigation command that is on
    // (40184) from one that is off (40183).
    bool GoToPageUpdate(int id) override { return id == 40184; }
    bool GroupUpdate(int) override { return true; }
    // The wording of these entries counts: a test compares the joined list with a fixed string, so
    // a change here has to be made there too.
    void GoToPage(int id) override { m_calls.push_back("GoToPage " + std::to_string(id)); }
    void ShowTreeCtrl(int id) override { m_calls.push_back("ShowTreeCtrl " + std::to_string(id)); }
    void SelectCurrentPageInTree() override { m_calls.push_back("SelectCurrentPageInTree"); }
    void PageNavigatorQuery(int id, CPageNavigatorQuery&) override
    {
        m_calls.push_back("NavigatorQuery " + std::to_string(id));
    }

    CTestFormView* view = nullptr;
    CPageTreeModel tree;

private:
    Calls& m_calls;
};

// Makes SetSignedData public, so that a test can mark a form as signed without signing it.
class CViewDoc : public CPaperlyDoc {
public:
    using CDocumentCore::SetSignedData;
};

// A page image that turns and mirrors (left to right) its picture as the
// image library does.
class CTurningDocument : public RenderTest::CTestImageDocument {
public:
    using CTestImageDocument::CTestImageDocument;
    // The sinks hear of the change before the picture is touched and again after it is done.
    // Within one call the mirror of flag 2 comes before the turn; with a quarter turn the other
    // order would give a different picture. Rotation 1 turns by 90 degrees, 2 by -90 and 3 by 180,
    // and 0 leaves the picture unturned.
    void Transform(int rotation, int flags) override
    {
        for (IImageDocumentNotification* sink : sinks)
            sink->OnBeforeTransform(this, rotation, flags);
        QImage& picture = image->picture;
        if (flags & 2)
            picture = picture.mirrored(true, false);
        if (rotation == 1 || rotation == 2)
            picture = picture.transformed(QTransform().rotate(rotation == 1 ? 90 : -90));
        else if (rotation == 3)
            picture = picture.transformed(QTransform().rotate(180));
        steps.push_back({rotation, flags});
        for (IImageDocumentNotification* sink : sinks)
            sink->OnTransformed(this, rotation, flags);
    }
    // The arguments of each Transform call in order, which show how a command was split into
    // steps.
    std::vector<std::pair<int, int>> steps;
};

// The first field's box in page pixels, 1000 wide and 150 high.
const CRect kBox(100, 100, 1100, 250);

// The boxes are 250 apart and 150 high, so 100 rows stay free between neighbours. Row(2), for
// example, runs from 600 to 750.
CRect Row(int i)
{
    return CRect(kBox.left, kBox.top + 250 * i, kBox.right, kBox.bottom + 250 * i);
}

// SetUp opens a document through a template whose second function makes the frame, the container
// and the view; BuildForm then gives the document a page with known fields. Tests find a field
// with Field and its presentation with Box, open its editor with ClickOn and read a command's
// state with State.
class FormView : public ShellTesting::CApplicationTest {
protected:
    // The test pages answer the test's own modification and region.
    virtual bool UsesTestImages() const { return true; }

    void SetUp() override
    {
        CApplicationTest::SetUp();
        // The test's own image classes have to be registered before a page uses them. If the
        // library holds the names already, the test is skipped and SetUp ends here, with no
        // window, template or hooks made; TearDown looks at the same flag for that reason.
        if (UsesTestImages()) {
            classes.emplace();
            if (classes->taken)
                GTEST_SKIP() << "the image library's classes are registered in this process";
        }
        FrameTesting::UseEnglishTexts();
        // An earlier test may have chosen another language.
        NObj::SetCurrentLanguageCode(0);
        // The settings' colours; a fixed zoom, since a fit would follow the scroll bars.
        GetShellSettings().Load();
        // The settings object outlives the test, so TearDown puts these two values back.
        savedZoom = {GetShellSettings().ScaleType, GetShellSettings().Scale};
        GetShellSettings().ScaleType = 0;
        GetShellSettings().Scale = 50;
        window = std::make_unique<Wnd::Application>();
        Unsup::InstallWindowLayerHooks();
        messageSwitcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&messages);
        installedDialogs.emplace(dialogs);
        // The first function makes the document, the second its windows. The second also notes the
        // frame, the container and the view in the fixture, which is how the tests reach them.
        docTemplate = std::make_unique<Wnd::SingleDocTemplate>(
            IDR_PAPERLY_DOCUMENT, [] { return std::make_unique<CViewDoc>(); },
            [this](Wnd::Document& document) {
                frame = new Wnd::FrameWindow;
                container = new CViewContainer(calls);
                container->SetDocument(&document);
                frame->SetView(container);
                view = new CTestFormView(container);
                // Set before the view gets its document and container, so that GetFormView and
                // ForwardView already answer with the view if either call leads back to the
                // container.
                container->view = view;
                view->SetDocument(&document);
                view->SetContainer(container);
                return frame;
            });
        // The cast holds because the template's first function makes a CViewDoc.
        doc = static_cast<CViewDoc*>(docTemplate->OpenDocumentFile(QString(), false));
        ASSERT_NE(doc, nullptr);
        frame->resize(900, 700);
        view->setGeometry(0, 0, 800, 600);
        frame->show();
        // Opening a form is just recorded here; the double click test looks for the entry.
        frame->On(CPaperlyView::ID_FILE_OPEN, [this] { calls.push_back("Open"); });
    }
    void TearDown() override
    {
        if (classes && classes->taken) {
            CApplicationTest::TearDown();
            return;
        }
        // The reverse of SetUp: the template goes while the scripted messages and dialogs are
        // still installed, and the hooks and the application object go last. The picture is
        // released after the template, whose document has pages that use it.
        docTemplate.reset();
        image = nullptr;
        GetShellSettings().ScaleType = savedZoom.first;
        GetShellSettings().Scale = savedZoom.second;
        installedDialogs.reset();
        messageSwitcher.reset();
        Unsup::RemoveWindowLayerHooks();
        window.reset();
        CApplicationTest::TearDown();
    }

    // Gives the field exactly one region, so a test can read its place back from region 0.
    IBlock* AddField(ILayout* layout, int kind, const char16_t* name, const CRect& box)
    {
        IBlock* field = FrameTesting::AddField(layout, kind, name);
        CRegions regions;
        regions.Add(box);
        field->SetRegions(regions);
        return field;
    }
    // One page: Name, List (list use 1), Amount (number), When (date), Agree
    // (checkmark) and the read-only Locked, one under the other; filling mode.
    void BuildForm(bool published = true, int mode = CFormFile::modeFilling)
    {
        CFormFile& form = doc->GetFormFile();
        // Drops what an earlier call built, so one test can build several forms in a row.
        doc->DeleteContents();
        ASSERT_TRUE(form.LoadUserProfile());
        form.AddPageDef(FrameTesting::MakePageDef(u"Page"));
        // A test that needs another picture sets image before the call. Otherwise one white page
        // of 2480 by 3508 is made and used again by later calls in the same test.
        if (!image)
            image = new RenderTest::CTestImageDocument(WndTest::WhiteImage(2480, 3508));
        form.GetPageDef(0).GetImageSource()->SetImageDocument(image, CUnicodeString());
        // As on a page made from its picture: the picture's changes are undone with the page's.
        image->SetUndoStack(form.GetPageDef(0).GetUndoStack());
        ILayout* layout = form.GetPageDef(0).GetLayout();
        AddField(layout, BLOCK_TEXT, u"Name", Row(0));
        // A list field is a text field with its list mode set; this is what makes a click open the
        // list editor in place of the text editor.
        IBlock* list = AddField(layout, BLOCK_TEXT, u"List", Row(1));
        dynamic_cast<IFormListBlock*>(list)->SetUseListMode(1);
        AddField(layout, BLOCK_NUMBER, u"Amount", Row(2));
        AddField(layout, BLOCK_DATE, u"When", Row(3));
        // This box starts where Row(4) would, at 100 + 4 * 250 = 1100, but is a square of 60.
        AddField(layout, BLOCK_CHECKMARK, u"Agree", CRect(100, 1100, 160, 1160));
        AddField(layout, BLOCK_TEXT, u"Locked", Row(5))->SetReadOnly(1);
        AddField(layout, BLOCK_RADIO_GROUP, u"Group", Row(6));
        form.SetScript(CUnicodeString(u"Sub Main\r\nEnd Sub\r\n"));
        // The definition id is what makes the form count as published; in design mode a published
        // form leaves just the selection tool.
        if (published)
            form.SetFormDefId(CUnicodeString(u"{11111111-2222-3333-4444-555555555555}"));
        // Definition mode comes first in either case and filling mode is entered from it, whatever
        // mode the form before this one had.
        doc->SetMode(CFormFile::modeDefinition);
        if (mode == CFormFile::modeFilling)
            doc->SetMode(CFormFile::modeFilling);
        doc->SetCurrentPage(0, true);
        view->UpdateZoom();
        // The default tool depends on the mode, so it is chosen after the mode is set: in filling
        // mode it is the field editor.
        view->SelectDefaultTool();
        // What the container recorded during the build is dropped, so a test sees just its own
        // calls.
        calls.clear();
    }
    // Looks in the layout the view shows, so a field of another page is not found. The search is
    // made anew on each call and so still works after a command has put another object in the
    // field's place.
    IBlock* Field(const char16_t* name)
    {
        return FindBlockByName(view->GetLayout()->GetBlocks(), CUnicodeString(name));
    }
    CBoxPresentation* Box(const char16_t* name) { return view->FindPresentation(Field(name)); }
    // The middle of the box in viewport pixels: the zoom turns page pixels into view pixels, then
    // the scroll position is taken off. For Row(0) the middle on the page is (600, 175). The
    // result holds until the view scrolls or zooms.
    QPoint Client(const CRect& box)
    {
        const NObj::CPoint p = view->ImageToView(NObj::CPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));
        const NObj::CPoint scroll = view->GetScrollPosition();
        return QPoint(p.x - scroll.x, p.y - scroll.y);
    }
    // bound is in page pixels and survives the scrolling, but the click point does not, so Client
    // is called after EnsureVisible. The event loop runs once more after the click, so that what
    // the click posted is done on return.
    void ClickOn(const char16_t* name)
    {
        CRect bound = Box(name)->GetOutline().GetBoundRect();
        view->EnsureVisible(Box(name));
        // The page's picture is made before the user can click: making it closes the editor.
        QCoreApplication::processEvents();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Client(bound));
        QCoreApplication::processEvents();
    }
    // Asks the way an update of the command would, through OnCmdMsg with cmdUpdate. The recording
    // object keeps what the view set; a part it did not set stays without a value.
    Wnd::RecordingCmdUI State(int id)
    {
        Wnd::RecordingCmdUI ui(id);
        view->OnCmdMsg(id, Wnd::cmdUpdate, &ui);
        return ui;
    }
    // No answer counts as disabled, so a command that nothing handles reads as false.
    bool Enabled(int id) { return State(id).enabled.value_or(false); }
    // The stack of the page shown. Undoing on it directly keeps an open editor from taking the
    // step for itself, as it does with the undo command.
    IUndoStack* Stack()
    {
        IUndoStack* stack = dynamic_cast<IUndoable*>(view->GetLayout())->GetUndoStack();
        EXPECT_NE(stack, nullptr);
        return stack;
    }

    NObj::CPtr<IImageDocument> image;
    std::optional<RenderTest::CTestClasses> classes;
    // ScaleType and Scale, in this order, as they were before the test.
    std::pair<int, int> savedZoom;
    std::unique_ptr<Wnd::Application> window;
    std::unique_ptr<NObj::CMessageHandlerSwitcher> messageSwitcher;
    CScriptedMessages messages;
    CViewDialogs dialogs;
    std::optional<CInstalledDialogs> installedDialogs;
    Calls calls;
    std::unique_ptr<Wnd::SingleDocTemplate> docTemplate;
    // This pointer and the next three are not owned by the fixture; they are not to be used once
    // TearDown has reset the template.
    Wnd::FrameWindow* frame = nullptr;
    CViewContainer* container = nullptr;
    CTestFormView* view = nullptr;
    CViewDoc* doc = nullptr;
};

// ---------------------------------------------------------------- tools

TEST_F(FormView, ToolsFollowPublicationModeAndLayout)
{
    struct Case {
        bool published;
        int mode;
        std::vector<int> allowed;
    };
    // Publication matters in design mode alone: both filling cases allow the field editor and
    // nothing else.
    const std::vector<Case> cases = {
        {true, CFormFile::modeDefinition, {TOOL_SELECTION}},
        {true, CFormFile::modeFilling, {TOOL_FIELD_EDITOR}},
        {false, CFormFile::modeFilling, {TOOL_FIELD_EDITOR}},
        {false, CFormFile::modeDefinition,
         {TOOL_SELECTION, TOOL_TEXT, TOOL_DATE, TOOL_CHECKMARK, TOOL_NUMBER, TOOL_RADIO_GROUP, TOOL_RENUMBER}},
    };
    // The allowed list is collected in this order, so the expected lists above have to keep it
    // too.
    const int tools[] = {TOOL_SELECTION, TOOL_TEXT, TOOL_DATE, TOOL_CHECKMARK, TOOL_NUMBER, TOOL_RADIO_GROUP,
                         TOOL_FIELD_EDITOR, TOOL_RENUMBER};
    for (const Case& c : cases) {
        BuildForm(c.published, c.mode);
        std::vector<int> allowed;
        for (int tool : tools)
            if (Enabled(tool))
                allowed.push_back(tool);
        EXPECT_EQ(allowed, c.allowed) << c.published << " " << c.mode;
    }
    // A page without layout: no form at all.
    doc->DeleteContents();
    for (int tool : tools)
        EXPECT_FALSE(Enabled(tool)) << tool;
}

// ---------------------------------------------------------------- editors

TEST_F(FormView, AClickOpensTheEditorOfTheFieldsKind)
{
    BuildForm();
    ASSERT_EQ(view->GetCurrentToolId(), TOOL_FIELD_EDITOR);
    struct Case {
        const char16_t* field;
        const char* editor;
    };
    // Amount is a number field but is edited as text. Locked is read-only and Group is a radio
    // group: the click selects them but opens no editor.
    const Case cases[] = {{u"Name", "text"}, {u"List", "list"}, {u"Amount", "text"},
                          {u"When", "date"}, {u"Agree", "checkmark"}, {u"Locked", "none"},
                          {u"Group", "none"}};
    for (const Case& c : cases) {
        ClickOn(c.field);
        EXPECT_TRUE(Box(c.field)->IsSelected()) << S(CUnicodeString(c.field));
        EXPECT_EQ(view->GetSelectedCount(), 1);
        QWidget* editor = view->GetActiveEditorWindow();
        // With no editor open the window is null, none of the tests below matches and the kind
        // stays "none".
        std::string kind = "none";
        if (CTextFieldEdit::FromHandle(editor))
            kind = "text";
        else if (dynamic_cast<CListFieldEdit*>(editor))
            kind = "list";
        else if (dynamic_cast<CDateFieldEdit*>(editor))
            kind = "date";
        else if (dynamic_cast<CCheckmarkFieldEdit*>(editor))
            kind = "checkmark";
        EXPECT_EQ(kind, c.editor) << S(CUnicodeString(c.field));
        if (editor) {
            EXPECT_EQ(view->GetEditedBlock(), Field(c.field));
        }
    }
}

TEST_F(FormView, ASecondSelectionOrADeselectionClosesTheEditor)
{
    BuildForm();
    ClickOn(u"Name");
    ASSERT_TRUE(view->HasActiveEditor());
    // Selecting through the presentation, without a click, is enough to close the editor, and the
    // anchor moves to the field selected last.
    Box(u"Amount")->SetSelected(true);
    EXPECT_FALSE(view->HasActiveEditor());
    EXPECT_EQ(view->GetAnchorBlock(), Field(u"Amount"));

    ClickOn(u"Name");
    ASSERT_TRUE(view->HasActiveEditor());
    // The click had left Name as the one selected field, so no anchor remains.
    Box(u"Name")->SetSelected(false);
    EXPECT_FALSE(view->HasActiveEditor());
    EXPECT_EQ(view->GetAnchorPresentation(), nullptr);
}

TEST_F(FormView, TabWrapsToTheFirstFieldAndShiftTabToTheLast)
{
    BuildForm();
    // Group was added last, so Tab has to go round to Name. It opens no editor, which is why the
    // key is sent to the view itself.
    ClickOn(u"Group");
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_TRUE(Box(u"Name")->IsSelected());
    EXPECT_EQ(view->GetEditedBlock(), Field(u"Name"));
    // The argument true goes backwards, from the first field round to the last.
    view->SelectNextField(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Box(u"Group")->IsSelected());
    EXPECT_FALSE(view->HasActiveEditor());
}

TEST_F(FormView, ASignedFormOpensNoEditor)
{
    BuildForm();
    // The form stays in filling mode with the tool that opened an editor in the tests above, so it
    // is the mark alone that keeps the editor shut here.
    doc->SetSignedData(true);
    ClickOn(u"Name");
    EXPECT_TRUE(Box(u"Name")->IsSelected());
    EXPECT_FALSE(view->HasActiveEditor());
    EXPECT_FALSE(Enabled(CBoxImageView::kCmdUndo));
    EXPECT_FALSE(Enabled(CBoxImageView::kCmdRedo));
}

TEST_F(FormView, ARefusedKeystrokeBeepsOnce)
{
    BuildForm();
    ClickOn(u"Amount");
    ASSERT_TRUE(view->IsTextEditorActive());
    // A letter cannot go into a number field. keyClick sends a press and a release, and the two
    // together may give just one beep.
    QTest::keyClick(view->GetActiveEditorWindow(), Qt::Key_X);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->beeps, 1);
    EXPECT_TRUE(Field(u"Amount")->IsEmpty());
}

// ---------------------------------------------------------------- modes

TEST_F(FormView, AModeSwitchClosesTheSheetAndOnlyDesignTheFindDialog)
{
    BuildForm();
    view->SendCommand(CPaperlyView::ID_FIND);
    Box(u"Name")->SetSelected(true);
    view->SendCommand(CPaperlyView::ID_FIELD_PROPERTIES);
    ASSERT_TRUE(dialogs.findShown && dialogs.sheetOpen);
    // BuildForm left the form in filling mode, so this is a real switch.
    view->SendCommand(CPaperlyView::ID_DESIGN_MODE);
    EXPECT_EQ(doc->GetFormFile().GetMode(), CFormFile::modeDefinition);
    EXPECT_FALSE(dialogs.findShown);
    EXPECT_FALSE(dialogs.sheetOpen);

    // The main frame shows the find dialog in any mode.
    view->ShowFindDialog(true);
    Box(u"Name")->SetSelected(true);
    view->SendCommand(CPaperlyView::ID_FIELD_PROPERTIES);
    ASSERT_TRUE(dialogs.findShown && dialogs.sheetOpen);
    // On the way back the property sheet closes, but the find dialog stays.
    view->SendCommand(CPaperlyView::ID_FILLING_MODE);
    EXPECT_EQ(doc->GetFormFile().GetMode(), CFormFile::modeFilling);
    EXPECT_TRUE(dialogs.findShown);
    EXPECT_FALSE(dialogs.sheetOpen);
}

TEST_F(FormView, TheFindDialogIsMadeWithTheViewAndOpenedOnTheDocumentsForm)
{
    // Checked before BuildForm: the dialog object exists once SetUp has made the view, with no
    // form needed.
    ASSERT_NE(dialogs.find, nullptr);
    BuildForm();
    view->SendCommand(CPaperlyView::ID_FIND);
    EXPECT_EQ(dialogs.find->target, &doc->GetFormFile());
    EXPECT_TRUE(view->IsFindDialogShown());
    // Shown: the command activates it.
    view->SendCommand(CPaperlyView::ID_FIND);
    EXPECT_EQ(dialogs.find->activations, 1);
    // Its cancel clears the view's note.
    dialogs.find->Close();
    EXPECT_FALSE(view->IsFindDialogShown());
    view->SendCommand(CPaperlyView::ID_FIND);
    EXPECT_TRUE(view->IsFindDialogShown());
    // Still 1: after the cancel the command opened the dialog again and did not activate it.
    EXPECT_EQ(dialogs.find->activations, 1);
}

TEST_F(FormView, TheFindHostReadsTheSelectionInFieldOrderAndShowsTheFieldFound)
{
    BuildForm();
    IFindInBlocksHost& host = *dialogs.findHost;
    EXPECT_EQ(host.GetFirstSelectedField(), nullptr);
    EXPECT_EQ(host.GetLastSelectedField(), nullptr);
    // The fields are selected as Locked, List, Amount but lie on the page as List, Amount, Locked,
    // so the host's first and last must come from the page's order.
    Box(u"Locked")->SetSelected(true);
    Box(u"List")->SetSelected(true);
    Box(u"Amount")->SetSelected(true);
    EXPECT_EQ(host.GetFirstSelectedField(), Field(u"List"));
    EXPECT_EQ(host.GetLastSelectedField(), Field(u"Locked"));

    host.ClearSelection();
    host.SelectField(Field(u"Group"));
    host.EnsureSelectionVisible();
    EXPECT_EQ(view->GetSelectedCount(), 1);
    EXPECT_TRUE(Box(u"Group")->IsSelected());
    EXPECT_EQ(host.GetFrameThickness(Field(u"Group")), Box(u"Group")->GetPenWidth());
    // Scrolled so that the field is in the client area, which the screen
    // rectangle names.
    const CRect onScreen = host.GetFieldScreenRect(Field(u"Group"));
    const QPoint origin = view->viewport()->mapToGlobal(QPoint(0, 0));
    const QRect client(origin, view->viewport()->size());
    EXPECT_TRUE(client.intersects(QRect(onScreen.left, onScreen.top, onScreen.Width(), onScreen.Height())));
    // The same rectangle worked out by hand: page pixels to view pixels, less the scroll, plus the
    // viewport's place on the screen. The scroll position is read after EnsureSelectionVisible, so
    // both sides use the same one.
    const CRect inView = view->ImageToView(Row(6));
    const NObj::CPoint scroll = view->GetScrollPosition();
    EXPECT_EQ(onScreen, CRect(origin.x() + inView.left - scroll.x, origin.y() + inView.top - scroll.y,
                              origin.x() + inView.right - scroll.x, origin.y() + inView.bottom - scroll.y));
}

TEST_F(FormView, TheFindHostMakesAnotherPageCurrentAndSelectsAFieldOfIt)
{
    BuildForm(true, CFormFile::modeDefinition);
    CFormFile& form = doc->GetFormFile();
    form.AddPageDef(FrameTesting::MakePageDef(u"Second"));
    form.GetPageDef(1).GetImageSource()->SetImageDocument(image, CUnicodeString());
    // Added straight to the second layout and kept as a pointer, since Field searches just the
    // page shown.
    IBlock* other = AddField(form.GetPageDef(1).GetLayout(), BLOCK_TEXT, u"Other", Row(1));
    IFindInBlocksHost& host = *dialogs.findHost;
    host.SetCurrentPage(1);
    EXPECT_EQ(form.GetCurrentPage(), 1);
    ASSERT_EQ(view->GetLayout(), form.GetPageDef(1).GetLayout());
    host.ClearSelection();
    host.SelectField(other);
    EXPECT_EQ(host.GetFirstSelectedField(), other);
    EXPECT_EQ(view->GetSelectedCount(), 1);
}

TEST_F(FormView, ADoubleClickOnAnEmptyViewOpensAFormExceptInFillingMode)
{
    // No form has been built yet, so the click reaches the frame's handler. BuildForm then clears
    // the record, and the second check sees the second click alone.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    // Joined puts a bar after each entry, the last one included.
    EXPECT_EQ(Joined(calls), "Open | ");
    BuildForm();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Joined(calls), "");
}

TEST_F(FormView, ARotationByAQuarterGivesTheLayoutTheTurnedSize)
{
    auto* turning = new CTurningDocument(WndTest::WhiteImage(2480, 3508));
    image = turning;
    BuildForm(false, CFormFile::modeDefinition);
    ASSERT_TRUE(view->HasImageDocument());
    // 40102 is a half turn and keeps the size; 40100 below is a quarter turn, which swaps width
    // and height.
    view->SendCommand(40102);
    EXPECT_EQ(view->GetLayout()->GetPageSize(), NObj::CSize(2480, 3508));
    view->SendCommand(40100);
    EXPECT_EQ(view->GetLayout()->GetPageSize(), NObj::CSize(3508, 2480));
}

TEST_F(FormView, FlipHorizontallyIsTheMirrorThenAHalfTurn)
{
    QImage picture = WndTest::WhiteImage(60, 40);
    picture.setPixelColor(2, 3, Qt::black);
    auto* turning = new CTurningDocument(picture);
    image = turning;
    BuildForm(false, CFormFile::modeDefinition);
    view->SendCommand(40104);
    // First the mirror of flag 2, then rotation 3. On 60 by 40 the black pixel goes from (2, 3) to
    // (57, 3) and on to (2, 36), which is the same as one mirroring from top to bottom.
    const std::vector<std::pair<int, int>> steps = {{0, 2}, {3, 0}};
    EXPECT_EQ(turning->steps, steps);
    EXPECT_EQ(turning->image->picture, picture.mirrored(false, true));
    EXPECT_EQ(turning->image->picture.pixelColor(2, 36), QColor(Qt::black));
}

// ---------------------------------------------------------------- commands

TEST_F(FormView, DeleteGoesToTheEditorTheValuesOrTheFields)
{
    BuildForm(false);
    Field(u"Name")->SetText(CUnicodeString(u"Abcdef"), 0);
    Field(u"Amount")->SetText(CUnicodeString(u"12"), 0);
    ClickOn(u"Name");
    CTextFieldEdit* editor = view->GetTextEditor();
    editor->SetSel(0, 2);
    // With an editor open the command works on its selection: the first two characters of Abcdef
    // go and the other field keeps its value.
    view->SendCommand(CBoxImageView::kCmdDelete);
    EXPECT_EQ(S(Field(u"Name")->GetText()), "cdef");
    EXPECT_EQ(S(Field(u"Amount")->GetText()), "12");

    // The editor goes first, or the command would act inside it again. Name stays selected without
    // its editor, so adding Amount makes two.
    view->DestroyActiveEditor();
    Box(u"Amount")->SetSelected(true);
    ASSERT_EQ(view->GetSelectedCount(), 2);
    view->SendCommand(CBoxImageView::kCmdDelete);
    EXPECT_TRUE(Field(u"Name")->IsEmpty());
    EXPECT_TRUE(Field(u"Amount")->IsEmpty());
    // One undo step brings both back.
    view->SendCommand(CBoxImageView::kCmdUndo);
    // Name comes back as cdef and not as Abcdef: the deletion made in the editor is not part of
    // this step.
    EXPECT_EQ(S(Field(u"Name")->GetText()), "cdef");
    EXPECT_EQ(S(Field(u"Amount")->GetText()), "12");

    view->SendCommand(CPaperlyView::ID_DESIGN_MODE);
    const int fields = view->GetLayout()->GetBlocks()->Size();
    Box(u"Name")->SetSelected(true);
    // In design mode the same command removes the field from the page, not its value.
    view->SendCommand(CBoxImageView::kCmdDelete);
    EXPECT_EQ(view->GetLayout()->GetBlocks()->Size(), fields - 1);
}

TEST_F(FormView, UndoActsInsideTheEditorWhenOneIsOpen)
{
    BuildForm();
    ClickOn(u"Name");
    QTest::keyClicks(view->GetActiveEditorWindow(), "ab");
    ASSERT_EQ(S(Field(u"Name")->GetText()), "ab");
    ASSERT_TRUE(Enabled(CBoxImageView::kCmdUndo));
    view->SendCommand(CBoxImageView::kCmdUndo);
    // How much one undo takes back is left open. What counts is that the value changed, that the
    // editor stayed open and that both show the same text.
    EXPECT_NE(S(Field(u"Name")->GetText()), "ab");
    EXPECT_TRUE(view->HasActiveEditor());
    EXPECT_EQ(S(view->GetTextEditor()->GetText()), S(Field(u"Name")->GetText()));
}

TEST_F(FormView, AlignLeftMovesTheFirstTwoToTheThirdsLeftEdgeInOneStep)
{
    BuildForm(false, CFormFile::modeDefinition);
    CRegions regions;
    regions.Add(CRect(400, 900, 700, 1000));
    // When gets a left edge of 400, so the target differs from the 100 at which the other two
    // start.
    Field(u"When")->SetRegions(regions);
    Box(u"Name")->SetSelected(true);
    Box(u"Amount")->SetSelected(true);
    Box(u"When")->SetSelected(true);
    // The edge taken over is that of When, which was selected last.
    view->SendCommand(40040);
    auto lefts = [&] {
        std::vector<int> result;
        for (const char16_t* name : {u"Name", u"Amount"}) {
            CRegions moved;
            Field(name)->GetRegions(moved);
            EXPECT_EQ(moved.Size(), 1);
            // The width is checked as well: a box has to be moved, not stretched.
            EXPECT_EQ(moved[0].Width(), kBox.Width());
            result.push_back(moved[0].left);
        }
        return result;
    };
    EXPECT_EQ(lefts(), std::vector<int>({400, 400}));
    Stack()->Undo();
    EXPECT_EQ(lefts(), std::vector<int>({int(kBox.left), int(kBox.left)}));
}

TEST_F(FormView, TheContainerAnswersNavigationAndTheDocumentPane)
{
    BuildForm();
    EXPECT_TRUE(Enabled(40184));
    EXPECT_FALSE(Enabled(40183));
    view->SendCommand(40184);
    // The flag is not part of the fixture, so it is read first and put back below, or later tests
    // would start with it switched.
    const bool pane = GetDocumentPaneFlag();
    view->SendCommand(CPaperlyView::ID_DOCUMENT_PANE);
    EXPECT_EQ(GetDocumentPaneFlag(), !pane);
    SetDocumentPaneFlag(pane);
    CPageNavigatorQuery query;
    view->QueryPageNavigator(query);
    // The entries stand in the order of the calls: the page command, the pane command, then the
    // navigator's query.
    EXPECT_EQ(Joined(calls), "GoToPage 40184 | ShowTreeCtrl 40213 | NavigatorQuery 40207 | ");
}

TEST_F(FormView, ZoomChoicesSetTheScaleMarkThemselvesAndReachTheZoomBox)
{
    BuildForm();
    view->SendCommand(40021);
    EXPECT_EQ(view->GetZoom().GetZoomPercent(), 100);
    EXPECT_TRUE(State(40021).radio.value_or(false));
    EXPECT_FALSE(State(40022).radio.value_or(true));
    // This command sets a zoom mode, not a percentage, and the choice has to reach the settings as
    // well.
    view->SendCommand(40024);
    EXPECT_EQ(view->GetZoom().GetZoomMode(), 1);
    EXPECT_TRUE(State(40024).radio.value_or(false));
    EXPECT_EQ(GetShellSettings().ScaleType, 1);

    NObj::CArray<CScaleEntry> entries;
    view->GetScaleList(entries);
    EXPECT_EQ(entries.Size(), 9);
    view->ScaleChanged(CScaleEntry{0, 75});
    QCoreApplication::processEvents();
    EXPECT_EQ(State(ID_ZOOM_BOX).text.value_or(QString()), QString("75%"));
    // Starts as false, so the first query has to set it to true.
    bool enable = false;
    view->QueryComboTarget(ID_ZOOM_BOX, enable);
    EXPECT_TRUE(enable);
    ClickOn(u"Name");
    // enable is still true from the query before, so with the text editor open the view has to set
    // it to false; leaving it alone would not pass.
    view->QueryComboTarget(ID_ZOOM_BOX, enable);
    EXPECT_FALSE(enable);
}

// ---------------------------------------------------------------- settings refresh

TEST_F(FormView, ConfirmedSettingsReachTheFieldFramesAndTheZoom)
{
    // The colour a field's frame takes in each mode.
    struct Case {
        const char* name;
        int mode;
        // A pointer to member, so that one loop can read and change a different colour setting in
        // each case.
        NObj::COLORREF ShellSettings::* colour;
    };
    const Case cases[] = {
        {"filling, a plain field", CFormFile::modeFilling, &ShellSettings::NormalBlockColor},
        {"design, a text field", CFormFile::modeDefinition, &ShellSettings::TextBlockColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read again for each case, so that the second does not start with the colour and the
        // width of 8 which the first one left.
        GetShellSettings().Load();
        GetShellSettings().BorderThickness = 2;
        BuildForm(false, c.mode);
        const int oldPercent = view->GetZoom().GetZoomPercent();
        const NObj::COLORREF oldColour = GetShellSettings().*c.colour;
        // As a COLORREF, with red in the lowest byte, this is 0x569A12.
        const QColor newColour(0x12, 0x9A, 0x56);
        // The colour on the left edge of the name's frame and how many pixels
        // across it is, in the painted view.
        auto leftEdge = [&] {
            view->EnsureVisible(Box(u"Name"));
            const NObj::CPoint left = view->ImageToView(NObj::CPoint(Row(0).left, (Row(0).top + Row(0).bottom) / 2));
            const NObj::CPoint scroll = view->GetScrollPosition();
            const QImage shot = view->viewport()->grab().toImage();
            const QPoint edge(left.x - scroll.x, left.y - scroll.y);
            const QColor colour = shot.pixelColor(edge);
            int width = 0;
            // Counts the pixels of the edge's own colour up to 15 on either side, which leaves
            // room for the width of 8 checked later. The count is the frame's width as long as
            // nothing else in that strip has the same colour.
            for (int dx = -15; dx <= 15; ++dx)
                width += shot.pixelColor(edge + QPoint(dx, 0)) == colour;
            return std::make_pair(colour, width);
        };
        EXPECT_EQ(leftEdge(), std::make_pair(ColorRefToQt(oldColour), 2));

        // What the options sheet leaves in the settings: the boxes keep their
        // width and the view its zoom until the event.
        GetShellSettings().*c.colour = NObj::COLORREF(newColour.red() | newColour.green() << 8 | newColour.blue() << 16);
        GetShellSettings().BorderThickness = 8;
        GetShellSettings().ScaleType = 0;
        GetShellSettings().Scale = oldPercent + 50;
        EXPECT_EQ(Box(u"Name")->GetPenWidth(), 2);
        EXPECT_EQ(view->GetZoom().GetZoomPercent(), oldPercent);

        const int oldRange = view->verticalScrollBar()->maximum();
        // Until this event the boxes and the zoom keep their old values, as the two checks above
        // show; the settings alone do not move them.
        BroadcastShellSettingsUpdate(frame);
        EXPECT_EQ(leftEdge(), std::make_pair(newColour, 8));
        EXPECT_EQ(view->GetZoom().GetZoomPercent(), oldPercent + 50);
        // The larger page can be scrolled to its end.
        EXPECT_GT(view->verticalScrollBar()->maximum(), oldRange);
    }
}

// ---------------------------------------------------------------- formatting

TEST_F(FormView, BoldWithNothingSelectedChangesOnlyTheFormatOfNewFields)
{
    BuildForm(false, CFormFile::modeDefinition);
    auto* newFields = dynamic_cast<IFormatInfo*>(view->GetLayout());
    ASSERT_NE(newFields, nullptr);
    // The command switches bold over, so the state before it is read and not assumed.
    const bool wasBold = newFields->GetAttributes() & FORMAT_BOLD;
    view->SendCommand(40067);
    EXPECT_NE(bool(newFields->GetAttributes() & FORMAT_BOLD), wasBold);
    for (const char16_t* name : {u"Name", u"Amount", u"When"})
        EXPECT_FALSE(dynamic_cast<IFormatInfo*>(Field(name))->GetAttributes() & FORMAT_BOLD);
}

TEST_F(FormView, DifferentFontsLeaveTheBoxEmptyAndAChosenFontReachesBoth)
{
    BuildForm(false, CFormFile::modeDefinition);
    dynamic_cast<IFormatInfo*>(Field(u"Name"))->SetFontName(CUnicodeString(u"DejaVu Sans"));
    dynamic_cast<IFormatInfo*>(Field(u"Amount"))->SetFontName(CUnicodeString(u"DejaVu Serif"));
    Box(u"Name")->SetSelected(true);
    Box(u"Amount")->SetSelected(true);
    frame->activateWindow();
    view->setFocus();
    QCoreApplication::processEvents();
    const Wnd::RecordingCmdUI box = State(ID_FONT_NAME_BOX);
    // A value that is set but empty is what counts: it tells a box the view has cleared from one
    // the view gave no answer for.
    ASSERT_TRUE(box.text.has_value());
    EXPECT_TRUE(box.text->isEmpty());
    view->ChangeFontName(CUnicodeString(u"DejaVu Sans Mono"));
    auto fonts = [&] {
        std::string result;
        for (const char16_t* name : {u"Name", u"Amount"})
            result += S(dynamic_cast<IFormatInfo*>(Field(name))->GetFontName()) + ";";
        return result;
    };
    EXPECT_EQ(fonts(), "DejaVu Sans Mono;DejaVu Sans Mono;");
    Stack()->Undo();
    EXPECT_EQ(fonts(), "DejaVu Sans;DejaVu Serif;");
}

TEST_F(FormView, ATypedSizeGivesWholePointsAndTurnsAutoSizeOff)
{
    BuildForm(false, CFormFile::modeDefinition);
    auto* format = dynamic_cast<IFormatInfo*>(Field(u"Name"));
    format->SetAttributes(FORMAT_AUTOSIZE_FONT, FORMAT_AUTOSIZE_FONT);
    Box(u"Name")->SetSelected(true);
    // The argument is not in points: 210 comes out as a size of 10.
    view->ChangeFontSize(210);
    EXPECT_EQ(format->GetFontSize(), 10);
    EXPECT_FALSE(format->GetAttributes() & FORMAT_AUTOSIZE_FONT);
}

// A typed value is drawn in the field's size, as a loaded one is; only the
// form's design fits an auto-size font to its box.
TEST_F(FormView, OnlyTheDesignFitsAnAutoSizeFont)
{
    BuildForm();
    auto* format = dynamic_cast<IFormatInfo*>(Field(u"Name"));
    ASSERT_TRUE(format->GetAttributes() & FORMAT_AUTOSIZE_FONT);
    // Kept for both halves: the second form starts from the same size, so the same number shows
    // that typing leaves it alone and that design changes it.
    const int size = format->GetFontSize();
    ClickOn(u"Name");
    QTest::keyClicks(view->GetActiveEditorWindow(), "Ona");
    EXPECT_EQ(NObj::Testing::Text(Field(u"Name")->GetText()), u"Ona");
    EXPECT_EQ(format->GetFontSize(), size);

    BuildForm(false, CFormFile::modeDefinition);
    // Fetched again, since BuildForm has thrown away the field the old pointer belonged to.
    format = dynamic_cast<IFormatInfo*>(Field(u"Name"));
    Box(u"Name")->SetSelected(true);
    // In design a change of format is enough to fit the font. The new size is not foretold; it
    // just has to differ.
    format->SetAttributes(FORMAT_BOLD, FORMAT_BOLD);
    EXPECT_NE(format->GetFontSize(), size);
}

// What the screen shows where an editor was is what a whole paint of the
// page draws there: the field's frame and its new value.
TEST_F(FormView, AFieldIsDrawnTheMomentItsEditorCloses)
{
    WndTest::LoadDejaVu();
    BuildForm();
    const struct {
        const char16_t* field;
        std::function<void(QWidget*)> change;
    } cases[] = {
        {u"Name", [](QWidget* editor) { QTest::keyClicks(editor, "Ona"); }},
        {u"Amount", [](QWidget* editor) { QTest::keyClicks(editor, "12"); }},
        {u"Agree", [](QWidget* editor) { QTest::mouseClick(editor, Qt::LeftButton); }},
        {u"When", [](QWidget* editor) { QTest::keyClicks(editor, "03121985"); }},
        {u"List", [](QWidget* editor) { QTest::keyClicks(editor, "Vilnius"); }},
    };
    for (const auto& c : cases) {
        ClickOn(c.field);
        QWidget* editor = view->GetActiveEditorWindow();
        ASSERT_NE(editor, nullptr) << S(CUnicodeString(c.field));
        c.change(editor);
        // Group has no editor of its own, so this click closes the open one and nothing is left
        // over the field.
        ClickOn(u"Group");
        ASSERT_FALSE(view->HasActiveEditor());
        QCoreApplication::processEvents();
        const CRect bound = Box(c.field)->GetOutline().GetBoundRect();
        const CRect inView = view->ImageToView(bound);
        QRect box(inView.left - view->GetScrollPosition().x, inView.top - view->GetScrollPosition().y,
                  inView.Width(), inView.Height());
        // Four pixels more on each side take in the frame line and a strip of the page around it.
        box.adjust(-4, -4, 4, 4);
        const QPoint at = view->viewport()->mapTo(frame, box.topLeft());
        // This picture is cut from the screen and holds what has been painted so far, while the
        // grab below paints the same area anew. If closing the editor had left the field undrawn,
        // the two would differ.
        const QImage shown = frame->screen()->grabWindow(frame->winId()).toImage().copy(QRect(at, box.size()));
        const QImage drawn = view->viewport()->grab(box).toImage();
        WndTest::SaveShot(shown, ("Closed" + S(CUnicodeString(c.field))).c_str());
        // Both are brought to one format first, since the two grabs may come in different ones.
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32))
            << S(CUnicodeString(c.field));
        // Two blank pictures would be equal too, so there has to be ink as well.
        EXPECT_FALSE(WndTest::InkBox(drawn).isEmpty()) << S(CUnicodeString(c.field));
    }
}

TEST_F(FormView, TheOpenSheetDisablesEveryFormattingCommand)
{
    BuildForm(false, CFormFile::modeDefinition);
    Box(u"Name")->SetSelected(true);
    const int commands[] = {40066, 40067, 40068, 40069, 40091, 40092, 40093, 40094, 40095, 40096};
    // Checked as enabled first, so that the refusal below comes from the sheet and not from the
    // selection.
    for (int id : commands)
        EXPECT_TRUE(Enabled(id)) << id;
    view->SendCommand(CPaperlyView::ID_FIELD_PROPERTIES);
    for (int id : commands)
        EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(FormView, OnlyASingleKindOfTheSheetConvertsOnApply)
{
    BuildForm(false, CFormFile::modeDefinition);
    Box(u"Name")->SetSelected(true);
    Box(u"When")->SetSelected(true);
    view->LoadFormatFromSelection();
    // kinds is a set of bits, 1 for text and 2 for date. With both set there is no single kind to
    // convert to, so each field keeps its own.
    EXPECT_EQ(view->GetFormatState().kinds, 1 | 2);
    view->ApplyFieldProperties();
    EXPECT_EQ(Field(u"Name")->GetKind(), BLOCK_TEXT);
    EXPECT_EQ(Field(u"When")->GetKind(), BLOCK_DATE);

    // The sheet chose the date kind for a text field alone.
    Box(u"When")->SetSelected(false);
    view->LoadFormatFromSelection();
    // A single bit that differs from the field's kind makes Apply convert it: the text field
    // becomes a date field.
    view->GetFormatState().kinds = 2;
    view->ApplyFieldProperties();
    EXPECT_EQ(Field(u"Name")->GetKind(), BLOCK_DATE);
}

TEST_F(FormView, TheSheetsBoldReachesEverySelectedFieldAndOneUndoTakesItBack)
{
    BuildForm(false, CFormFile::modeDefinition);
    const char16_t* const names[] = {u"Name", u"List", u"Amount"};
    for (const char16_t* name : names)
        Box(name)->SetSelected(true);
    // One letter for each field in the order of names, read anew on each call, so a single
    // comparison covers all three.
    auto bold = [&] {
        std::string result;
        for (const char16_t* name : names)
            result += dynamic_cast<IFormatInfo*>(Field(name))->GetAttributes() & FORMAT_BOLD ? "B" : "-";
        return result;
    };
    ASSERT_EQ(bold(), "---");
    // As the sheet's Apply leaves the context: bold set and common.
    view->LoadFormatFromSelection();
    CFormatContext& context = view->GetFormatState();
    context.bold = 1;
    context.uniform.Set(PROP_BOLD);
    view->ApplyFieldProperties();
    EXPECT_EQ(bold(), "BBB");
    Stack()->Undo();
    EXPECT_EQ(bold(), "---");
}

TEST_F(FormView, TheSheetsMemberOrderReordersTheGroupInOneUndoStep)
{
    BuildForm(false, CFormFile::modeDefinition);
    ILayout* layout = view->GetLayout();
    auto* group = dynamic_cast<IFormRadioGroupBlock*>(Field(u"Group"));
    ASSERT_NE(group, nullptr);
    const char16_t* const names[] = {u"Yes", u"No", u"Maybe"};
    // Inside the group's box, where a group finds its members again.
    const CRect box = Row(6);
    // The members start at 200, 400 and 600 and are 60 wide, and they cover rows 1640 to 1700.
    // That is inside Row(6), which runs from 100 to 1100 across and from 1600 to 1750 down.
    int left = box.left + 100;
    for (const char16_t* name : names) {
        AddField(layout, BLOCK_CHECKMARK, name, CRect(left, box.top + 40, left + 60, box.top + 100));
        left += 200;
    }
    for (const char16_t* name : names)
        group->AddItem(dynamic_cast<IFormCheckmarkBlock*>(Field(name)));
    // Looked up each time: the apply may put another field object in the group's place.
    auto members = [&] {
        // If the group cannot be found the loop does not run and the result is empty, so the
        // comparison fails without touching a null pointer.
        auto* now = dynamic_cast<IFormRadioGroupBlock*>(Field(u"Group"));
        std::string result;
        for (int i = 0; now && i < now->GetItemCount(); ++i)
            result += S(dynamic_cast<IBlock*>(now->GetItem(i))->GetName()) + ";";
        return result;
    };
    ASSERT_EQ(members(), "Yes;No;Maybe;");
    Box(u"Group")->SetSelected(true);
    view->LoadFormatFromSelection();
    CFormatContext& context = view->GetFormatState();
    ASSERT_EQ(context.groupMembers.Size(), 3);
    // As the group page reads a list moved by its Up button.
    context.groupMembers.DeleteAll();
    // The context holds the members by name, so a new order is a new list of the same three names.
    for (const char16_t* name : {u"Maybe", u"Yes", u"No"})
        context.groupMembers.Add(name);
    context.uniform.Set(PROP_GROUP_MEMBERS);
    view->ApplyFieldProperties();
    EXPECT_EQ(members(), "Maybe;Yes;No;");
    Stack()->Undo();
    EXPECT_EQ(members(), "Yes;No;Maybe;");
}

TEST(FormViewAutoFit, TheBoxLosesTheEdgesAndAMarginByItsHeight)
{
    struct Case {
        int height;
        int expected;
    };
    // Edges of 2 a side; then 2 more past 20 pixels, 1 more past 14.
    const Case cases[] = {{18, 14}, {19, 13}, {24, 18}, {25, 17}};
    // The margin is taken at the top and at the bottom. 19 less 4 for the edges is 15, past 14,
    // and loses 1 twice: 13. 25 leaves 21, past 20, and loses 2 twice: 17. With 18 the 14 left is
    // not past 14 and stays. The last check has 50 pixels at 200 percent, which are 25 at 100, so
    // 17 again.
    for (const Case& c : cases)
        EXPECT_EQ(AutoFitBox(CRect(0, 0, 100, c.height), NObj::rational(1)).Height(), c.expected) << c.height;
    // At 200 percent the box is measured as it shows at 100.
    EXPECT_EQ(AutoFitBox(CRect(0, 0, 200, 50), NObj::rational(2)).Height(), 17);
}

// ---------------------------------------------------------------- panes and the image export

TEST_F(FormView, PanesNameTheAnchorFieldAndThePage)
{
    BuildForm();
    EXPECT_EQ(S(view->GetPaneText(CPaperlyView::ID_FIELD_PANE)), "");
    Field(u"Name")->SetSettingName(CUnicodeString(u"City"));
    Box(u"Name")->SetSelected(true);
    // The number is the field's place on the page, counted from 1, and the setting name stands in
    // brackets.
    EXPECT_EQ(S(view->GetPaneText(CPaperlyView::ID_FIELD_PANE)), "Text: 1 - Name [City]");
    Box(u"When")->SetSelected(true);
    // The pane follows the field selected last, the fourth on the page. It has no setting name, so
    // the text ends with the space after its name.
    EXPECT_EQ(S(view->GetPaneText(CPaperlyView::ID_FIELD_PANE)), "Date: 4 - When ");

    // The pane takes the width of its text.
    auto* bar = new CNimboStatusBar(frame);
    bar->SetIndicators({0, CPaperlyView::ID_FIELD_PANE, CPaperlyView::ID_IMAGE_PANE});
    frame->SetStatusBar(bar);
    const int index = bar->CommandToIndex(CPaperlyView::ID_FIELD_PANE);
    auto width = [&] {
        // GetPaneInfo fills all three, but just the width is used.
        int id = 0, style = 0, pixels = 0;
        bar->GetPaneInfo(index, id, style, pixels);
        return pixels;
    };
    Box(u"When")->SetSelected(false);
    // The result is not used: asking for the pane's state is what gives the pane its text and
    // width, so the call has to stand before each reading.
    State(CPaperlyView::ID_FIELD_PANE);
    const int shortWidth = width();
    Field(u"Name")->SetSettingName(CUnicodeString(u"A much longer binding name for the pane"));
    State(CPaperlyView::ID_FIELD_PANE);
    EXPECT_GT(width(), shortWidth);
}

TEST_F(FormView, SaveImageAsAsksByWhatTheCheckFound)
{
    BuildForm();
    const std::string proposed = "SaveImage ";
    // No errors: straight to the dialog.
    view->SendCommand(CPaperlyView::ID_SAVE_IMAGE_AS);
    EXPECT_TRUE(messages.texts.empty()) << Joined(messages.texts);
    EXPECT_EQ(Joined(dialogs.shown), proposed + " | ");

    struct Case {
        int level;
        const char16_t* start;
    };
    const Case cases[] = {{0, u"There are warnings"}, {1, u"There are errors"}};
    for (const Case& c : cases) {
        dialogs.Reset();
        // The one question is answered with No, so the save dialog must not come up afterwards.
        messages.Reset({NObj::idNo});
        // The script counts pages from 1, so Item(1) is the page that GetPageDef(0) gives. The
        // error is set on Name, as a warning or an error by the case's level.
        const std::u16string script = u"Sub Main\r\n  Set F = Form.Pages.Item(1).Fields.ItemByName(\"Name\")\r\n"
                                      u"  Form.SetError \"x\", Array(F), " +
                                      std::u16string(c.level == 0 ? u"EL_Warning" : u"EL_Error") + u"\r\nEnd Sub\r\n";
        doc->GetFormFile().SetScript(CUnicodeString(script.c_str()));
        view->SendCommand(CPaperlyView::ID_SAVE_IMAGE_AS);
        ASSERT_EQ(messages.texts.size(), 1u);
        // Searching backwards from position 0 can match just at the start, so this asks whether
        // the text begins with the expected words.
        EXPECT_EQ(messages.texts[0].rfind(c.start, 0), 0u) << S(CUnicodeString(messages.texts[0].c_str()));
        // With this flag the second button is the default, so a bare Enter does not choose the
        // first one.
        EXPECT_EQ(messages.flags[0] & NObj::mbDefaultButton2, NObj::mbDefaultButton2);
        EXPECT_TRUE(dialogs.shown.empty());
    }

    dialogs.Reset();
    messages.Reset();
    // The script of the last case still sets an error, yet in design mode no question is asked and
    // the save dialog comes up at once.
    view->SendCommand(CPaperlyView::ID_DESIGN_MODE);
    view->SendCommand(CPaperlyView::ID_SAVE_IMAGE_AS);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST(FormViewImage, TheExportedPageStartsWhite)
{
    // A width of 37 does not fill its last byte: each row uses four whole bytes and five bits of a
    // fifth.
    std::unique_ptr<CDibBitmap> bitmap = CreateWhitePageBitmap(NObj::CSize(37, 5), 300);
    const uint8_t* table = bitmap->ColorTable();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 37; ++x) {
            const uint8_t* row = bitmap->Bits() + y * bitmap->Stride();
            // One bit a pixel, the highest bit first: x = 10 is bit 5 of byte 1.
            const int index = (row[x / 8] >> (7 - x % 8)) & 1;
            // The bit is an index into the colour table with its four bytes an entry, so the test
            // holds whichever of the two entries is the white one.
            ASSERT_EQ(table[4 * index], 0xFF) << x << "," << y;
            ASSERT_EQ(table[4 * index + 2], 0xFF) << x << "," << y;
        }
}

} // namespace

namespace {

TEST_F(FormView, AFilledPageShowsItsValuesAndTheOpenEditor)
{
    WndTest::LoadDejaVu();
    image = new RenderTest::CTestImageDocument(WndTest::WhiteImage(2480, 3508));
    BuildForm();
    Field(u"Name")->SetText(CUnicodeString(u"Ona Petraitienė"), 0);
    Field(u"Amount")->SetText(CUnicodeString(u"125"), 0);
    // List is left open, so the picture shows an editor next to the values drawn on the page.
    ClickOn(u"List");
    QTest::keyClicks(view->GetActiveEditorWindow(), "Vilnius");
    EXPECT_EQ(S(view->GetPaneText(CPaperlyView::ID_IMAGE_PANE)), "2480x3508 [300 dpi] TIFF, color, JPEG compression");
    const QImage shot = view->grab().toImage();
    WndTest::SaveShot(shot, "FormView");
    // The values are drawn: something dark inside the name's box.
    const QPoint name = Client(Row(0));
    // Half the box's width in view pixels. It is the difference of two converted points, so an
    // offset of the page within the view drops out.
    const int halfWidth = view->ImageToView(NObj::CPoint(Row(0).Width() / 2, 0)).x - view->ImageToView(NObj::CPoint(0, 0)).x;
    bool inked = false;
    // Stays three pixels inside the left and right ends, so that the upright lines of the frame
    // are not taken for text, and looks at 11 rows around the middle.
    for (int x = name.x() - halfWidth + 3; x < name.x() + halfWidth - 3 && !inked; ++x)
        for (int dy = -5; dy <= 5 && !inked; ++dy)
            inked = qGray(shot.pixel(x, name.y() + dy)) < 128;
    EXPECT_TRUE(inked);
}

} // namespace

namespace {

// ---------------------------------------------------------------- on the image library

// The view over the real image library. Once loaded, the library's classes
// stay registered and the test pages of the other tests could not run, so
// each of these tests runs in a process of its own.
class FormViewLibraryDeathTest : public FormView {
protected:
    // Keeps the test's own image classes unregistered, so that the library can register its
    // classes when RunChecks loads it.
    bool UsesTestImages() const override { return false; }

    // The checks in a fresh child process that has loaded the library.
    void InOwnProcess(const std::function<void()>& checks)
    {
        // In this style the child runs the test program anew and comes through SetUp by itself.
        // The parent does not run the checks, so the library is not loaded there.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // _Exit ends the child at once with the result as its exit code, without running
        // destructors of static objects or exit handlers.
        EXPECT_EXIT(std::_Exit(RunChecks(checks)), ::testing::ExitedWithCode(0), "");
    }
    // The child's exit code; what failed goes to its standard error, which
    // the parent shows.
    int RunChecks(const std::function<void()>& checks)
    {
        try {
            NObj::LoadModule(NObj::Testing::U(std::string(PROGRAM_DIR) + "/Image.so").Ptr());
            checks();
        } catch (NObj::CException* e) {
            // The exception comes as a pointer and has to be released with Delete. Recording a
            // failure first makes the exit code 1.
            ADD_FAILURE() << S(e->GetMessageText());
            e->Delete();
        }
        // Called by hand, since _Exit ends the process before the test framework would get to it.
        // It comes before the results are read, so a failure during it is reported too.
        TearDown();
        const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        for (int i = 0; i < result->total_part_count(); ++i)
            if (result->GetTestPartResult(i).failed())
                std::fprintf(stderr, "%s\n", result->GetTestPartResult(i).message());
        return HasFailure() ? 1 : 0;
    }
    // The page's picture, white but for the ink, as a document of the library.
    void UsePagePicture(NObj::CSize size, const CRect& ink)
    {
        // Has to run before BuildForm, which keeps an image it finds and makes its white page just
        // when there is none.
        QImage picture = WndTest::WhiteImage(size.cx, size.cy);
        // The painter is a temporary and ends with this statement, so the drawing is finished
        // before the picture is converted.
        QPainter(&picture).fillRect(QRect(ink.left, ink.top, ink.Width(), ink.Height()), Qt::black);
        m_picture = CreateWhitePageBitmap(size, 300);
        ImageToDib(picture, *m_picture);
        image = NObj::CreateObject<IPixwell>(u"Pixwell")->CreateDocumentFromBitmap(m_picture.get(), 300);
        ASSERT_NE(image, nullptr);
    }

private:
    // The library reads the document's pixels from it.
    std::unique_ptr<CDibBitmap> m_picture;
};

// The pixels of a black-and-white page that libtiff reads.
struct CBlackWhitePage {
    explicit CBlackWhitePage(const std::string& path) : page(FormTesting::ReadTiffPage(path)) {}

    // The highest bit is the leftmost pixel, as in the bitmap test above. What a set bit means
    // depends on the file: with PHOTOMETRIC_MINISWHITE it is black, otherwise white.
    bool Black(int x, int y) const
    {
        const bool set = (page.rows[y * RowBytes() + x / 8] >> (7 - x % 8)) & 1;
        return page.photometric == PHOTOMETRIC_MINISWHITE ? set : !set;
    }
    // The box is cut to the page, so a part outside it counts nothing; its right and bottom edges
    // are not included.
    int BlackIn(const CRect& box) const
    {
        int count = 0;
        for (int y = std::max(0, box.top); y < std::min(int(page.height), box.bottom); ++y)
            for (int x = std::max(0, box.left); x < std::min(int(page.width), box.right); ++x)
                count += Black(x, y);
        return count;
    }
    // The bytes of all rows divided by their number; a height of 0 is taken as 1, so there is no
    // division by zero.
    int RowBytes() const { return int(page.rows.size() / std::max(1u, page.height)); }

    FormTesting::CTiffPage page;
};

TEST_F(FormViewLibraryDeathTest, TheSavedImageIsTheBlackAndWhitePageWithItsValuesOnWhite)
{
    InOwnProcess([this] {
        WndTest::LoadDejaVu();
        const NObj::CSize size(2480, 3508);
        // A black block of 200 by 100, or 20000 pixels. It starts at row 2000, below the last
        // field, which ends at 1750, so its pixels and those of the values are counted apart.
        const CRect ink(1500, 2000, 1700, 2100);
        UsePagePicture(size, ink);
        BuildForm();
        Field(u"Name")->SetText(CUnicodeString(u"Ona Petraitiene"), 0);
        Field(u"Amount")->SetText(CUnicodeString(u"125"), 0);
        dialogs.imagePath = Path("pictures/Page.tif");
        view->SendCommand(CPaperlyView::ID_SAVE_IMAGE_AS);

        const CBlackWhitePage saved(dialogs.imagePath);
        ASSERT_TRUE(saved.page.read);
        EXPECT_EQ(saved.page.bitsPerSample, 1);
        EXPECT_EQ(saved.page.samplesPerPixel, 1);
        EXPECT_EQ(saved.page.compression, COMPRESSION_CCITTFAX4);
        ASSERT_EQ(NObj::CSize(int(saved.page.width), int(saved.page.height)), size);
        EXPECT_EQ(saved.BlackIn(ink), ink.Width() * ink.Height());
        // Counted and not foretold, since the number depends on the font. Both counts go into the
        // sum for the whole page below, which holds only if frames and empty fields leave no mark
        // in the file.
        const int name = saved.BlackIn(Row(0));
        const int amount = saved.BlackIn(Row(2));
        EXPECT_GT(name, 0);
        EXPECT_GT(amount, 0);
        // Nothing else was drawn: the rest of the page is white.
        EXPECT_EQ(saved.BlackIn(CRect(0, 0, size.cx, size.cy)), ink.Width() * ink.Height() + name + amount);
    });
}

TEST_F(FormViewLibraryDeathTest, EachFlipGivesItsPixelsAndIsOneUndoStep)
{
    InOwnProcess([this] {
        // The box ends before column 3 and row 4, so it is the single pixel (2, 3).
        UsePagePicture(NObj::CSize(60, 40), CRect(2, 3, 3, 4));
        BuildForm(false, CFormFile::modeDefinition);
        const std::string path = Path("pictures/Picture.tif");
        using Pixels = std::vector<std::pair<int, int>>;
        // Has the library save the page's picture and reads the file back through libtiff, so the
        // pixels compared are those a file would hold. The file is written anew on each call.
        auto blackPixels = [&] {
            SaveImageToFile(image->GetImage(), NObj::Testing::U(path), iftTiffBlackWhite, nullptr, nullptr);
            const CBlackWhitePage picture(path);
            Pixels found;
            for (int y = 0; y < int(picture.page.height); ++y)
                for (int x = 0; x < int(picture.page.width); ++x)
                    if (picture.Black(x, y))
                        found.emplace_back(x, y);
            return found;
        };
        struct Case {
            int command;
            Pixels after;
        };
        // On 60 by 40 the mirror from left to right takes x from 2 to 59 - 2 = 57, the one from
        // top to bottom takes y from 3 to 39 - 3 = 36, and the half turn does both.
        const Case cases[] = {{40103, {{57, 3}}}, {40104, {{2, 36}}}, {40102, {{57, 36}}}};
        ASSERT_EQ(blackPixels(), Pixels({{2, 3}}));
        for (const Case& c : cases) {
            // 40104 is made of a mirror and a half turn. Taking back the turn alone would leave
            // the pixel at (57, 3).
            view->SendCommand(c.command);
            EXPECT_EQ(blackPixels(), c.after) << c.command;
            // One undo brings the picture back, not only its last step.
            view->SendCommand(CBoxImageView::kCmdUndo);
            EXPECT_EQ(blackPixels(), Pixels({{2, 3}})) << c.command;
        }
    });
}

} // namespace
