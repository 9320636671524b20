#include "DocumentTestSupport.h"

#include "ContainerView.h"
#include "FormPreview.h"
#include "TreeDataCtrl.h"
#include "BoxPresentations.h"
#include "ShellSettingsEvent.h"

#include "AppServices.h"

#include "Wnd/Commands.h"

#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>

using namespace DocumentTesting;

namespace {

class CTestContainer : public CContainerView {
public:
    std::vector<QPoint> menus;

protected:
    void TrackSubformMenu(const QPoint& global) override { menus.push_back(global); }
};

class Container : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        OpenInFrame([this](Wnd::Document& document) {
            frame = new Wnd::FrameWindow;
            view = new CTestContainer;
            view->SetDocument(&document);
            static_cast<Wnd::View*>(view->FormView())->SetDocument(&document);
            frame->SetView(view);
            return frame;
        });
        ASSERT_NE(doc, nullptr);
        frame->resize(800, 600);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        BuildForm();
        view->OnUpdate(nullptr, 0, nullptr);
    }
    void TearDown() override
    {
        docTemplate.reset();
        DocumentTest::TearDown();
    }
    std::vector<std::string> Tabs()
    {
        std::vector<std::string> tabs;
        for (int i = 0; i < view->Tabs().count(); ++i)
            tabs.push_back(view->Tabs().tabText(i).toStdString());
        return tabs;
    }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < view->ErrorList().List().count(); ++i)
            lines.push_back(view->ErrorList().List().item(i)->text().toStdString());
        return lines;
    }
    void AddError(int level, const char16_t* text, int page = -1)
    {
        CFormError error;
        error.level = level;
        error.message = NObj::CUnicodeString(text);
        if (page >= 0)
            error.fields.Add(CFieldRef{page, 0});
        doc->GetFormFile().AddError(error);
    }

    Wnd::FrameWindow* frame = nullptr;
    CTestContainer* view = nullptr;
};

} // namespace

TEST_F(Container, TheErrorListShowsOnlyWhileTheLastRefillFoundErrors)
{
    view->RefreshErrorList();
    EXPECT_TRUE(view->ErrorList().isHidden());

    AddError(0, u"Check the name.");
    AddError(1, u"Two\r\nlines", 2);
    AddError(2, u"Stop.");
    view->RefreshErrorList();
    EXPECT_FALSE(view->ErrorList().isHidden());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"WARNING: Check the name.", "ERROR: Two lines", "ERROR: Stop."}));
    EXPECT_GT(view->ErrorList().height(), 0);
    EXPECT_LE(view->ErrorList().geometry().bottom(), view->viewport()->height());

    // Activating an error makes its page current.
    view->ErrorList().List().setCurrentRow(1);
    view->ErrorList().onSelChange();
    EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 2);
    EXPECT_EQ(view->Tabs().currentIndex(), 2);
    // ... and selects its field in the form view.
    auto* form = dynamic_cast<CPaperlyView*>(view->FormView());
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->GetPresentations(), nullptr);
    EXPECT_EQ(form->GetPresentations()->CountSelected(), 1);

    // Closing the pane hides it until the next refill with errors.
    view->ErrorList().onClose(CErrorListWnd::controlId);
    EXPECT_TRUE(view->ErrorList().isHidden());
    view->RefreshErrorList();
    EXPECT_FALSE(view->ErrorList().isHidden());
}

TEST_F(Container, TheSettingsEventReachesTheFormViewInside)
{
    auto* form = dynamic_cast<CPaperlyView*>(view->FormView());
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->GetLayout(), nullptr);
    CBoxPresentation* box = form->FindPresentation(FindBlockByName(form->GetLayout()->GetBlocks(), NObj::CUnicodeString(u"Note")));
    ASSERT_NE(box, nullptr);
    box->SetSelected(false);
    const int thickness = GetShellSettings().BorderThickness;
    GetShellSettings().BorderThickness = thickness + 5;
    BroadcastShellSettingsUpdate(frame);
    EXPECT_EQ(box->GetPenWidth(), thickness + 5);
    GetShellSettings().BorderThickness = thickness;
}

TEST_F(Container, TabsFollowThePagesAndNavigationFollowsItsRules)
{
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Cover", "A (1)", "B (1)"}));
    EXPECT_EQ(view->Tabs().currentIndex(), 0);
    EXPECT_EQ(view->FormView()->geometry().top(), view->Tabs().geometry().bottom() + 1);

    EXPECT_TRUE(view->IsGoToPageEnabled(40198));
    EXPECT_FALSE(view->IsGoToPageEnabled(40183));
    view->GoToPage(40198);
    EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 2);
    EXPECT_EQ(view->Tabs().currentIndex(), 2);
    EXPECT_FALSE(view->IsGoToPageEnabled(40198));

    CPageNavigatorQuery query;
    view->QueryPageNavigator(query);
    EXPECT_EQ(query.result, 1);
    EXPECT_EQ(query.pageIndex, 2);
    EXPECT_EQ(query.pageCount, 3);
    query = {CPageNavigatorQuery::goToPage, 0, 1, -1};
    view->QueryPageNavigator(query);
    EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 1);

    // A right click on a tab makes its page current, then opens the menu.
    const QPoint onCover = view->Tabs().tabRect(0).center();
    QTest::mouseClick(&view->Tabs(), Qt::RightButton, {}, onCover);
    EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 0);
    EXPECT_EQ(view->menus.size(), 1u);
    QTest::mouseClick(&view->Tabs(), Qt::LeftButton, {}, view->Tabs().tabRect(1).center());
    EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 1);
    EXPECT_EQ(view->menus.size(), 1u);
}

TEST_F(Container, TheDocumentPaneComesBackWithTheSplitItHad)
{
    SetDocumentPaneFlag(true);
    view->RebuildDocumentPane();
    ASSERT_FALSE(view->DocumentPane().isHidden());
    EXPECT_GT(view->Tree().topLevelItemCount(), 0);
    const int fullWidth = view->viewport()->width();
    view->VerticalBar().SetFraction(2, 3);
    view->RecalcLayout();
    EXPECT_LT(view->FormView()->width(), fullWidth);

    view->DocumentPane().onClose(CTreeCtrlWnd::controlId);
    EXPECT_TRUE(view->DocumentPane().isHidden());
    EXPECT_FALSE(GetDocumentPaneFlag());
    EXPECT_EQ(GetShellSettings().ViewSplitRatioVert, NObj::rational(2, 3));
    EXPECT_EQ(view->FormView()->width(), fullWidth);

    view->VerticalBar().SetFraction(1, 2);
    view->ToggleDocumentPaneFlag();
    EXPECT_FALSE(view->DocumentPane().isHidden());
    EXPECT_EQ(view->VerticalBar().Bar().GetFraction(), NObj::rational(2, 3));

    // A new container after the pane was hidden again reads the split it left.
    view->VerticalBar().SetFraction(3, 5);
    view->DocumentPane().onClose(CTreeCtrlWnd::controlId);
    CTestContainer second;
    second.ShowDocumentPane(true);
    EXPECT_EQ(second.VerticalBar().Bar().GetFraction(), NObj::rational(3, 5));
}

TEST_F(Container, ADropInTheDocumentPaneReordersThePagesAndTheTabsFollow)
{
    SetDocumentPaneFlag(true);
    view->RebuildDocumentPane();
    CPageTreeModel& tree = view->GetPageTree();
    tree.SelectItem(tree.FindItemByName(NObj::CUnicodeString(u"Items")));
    doc->DuplicateSubform();
    view->RebuildDocumentPane();
    view->OnUpdate(nullptr, 0, nullptr);
    ASSERT_EQ(Tabs(), (std::vector<std::string>{"Cover", "A (1)", "B (1)", "A (2)", "B (2)"}));
    const CFormFile& form = doc->GetFormFile();
    const ILayout* secondA = form.GetDocumentPages()[3].GetLayout();
    view->Tree().expandAll();
    QApplication::processEvents();

    // The second instance dropped on the first goes before it.
    CTreeDataCtrl& widget = view->Tree();
    QWidget* port = widget.viewport();
    auto at = [&](const char16_t* label) {
        return widget.visualItemRect(widget.WidgetItemOf(tree.FindItemByLabel(NObj::CUnicodeString(label)))).center();
    };
    auto mouse = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, p, port->mapToGlobal(p), button, held, {});
        QApplication::sendEvent(port, &e);
    };
    const QPoint from = at(u"Items (2)");
    const QPoint onto = at(u"Items (1)");
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, from + QPoint(0, -20), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(widget.IsDragging());
    mouse(QEvent::MouseMove, onto, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, onto, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(widget.IsDragging());

    view->OnUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Cover", "A (1)", "B (1)", "A (2)", "B (2)"}));
    // The pages of the dragged instance now come first, and its page is current.
    EXPECT_EQ(form.GetDocumentPages()[1].GetLayout(), secondA);
    EXPECT_EQ(form.GetCurrentPage(), 1);
    EXPECT_EQ(view->Tabs().currentIndex(), 1);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(Container, OnePageLeavesNothingToChoose)
{
    // The renderer goes before the pages it draws.
    doc->DeleteContents();
    CFormFile& form = doc->GetFormFile();
    form.Clear();
    form.AddPageDef(FrameTesting::MakePageDef(u"Cover"));
    doc->SetMode(CFormFile::modeDefinition);
    doc->SetMode(CFormFile::modeFilling);
    doc->SetCurrentPage(0, true);
    view->OnUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(Tabs().size(), 1u);
    EXPECT_FALSE(view->IsGoToPageEnabled(40187));
    CPageNavigatorQuery query;
    view->QueryPageNavigator(query);
    EXPECT_EQ(query.result, 0);
    EXPECT_EQ(query.pageIndex, 0);
    EXPECT_EQ(query.pageCount, 1);
}

TEST_F(Container, PrintsDirectlyAndPreviewsInItsPlaceKeepingThePageAndSelection)
{
    const std::string pdf = Path("Direct.pdf");
    env.Set(Wnd::kPrinterVariable, "pdf:" + pdf);
    doc->GetFormFile().SetFormDefId(NObj::CUnicodeString());
    doc->SetCurrentPage(2, true);
    view->RunPrintCommand(57608);
    // All pages, since no range was chosen.
    QFile printed(QString::fromStdString(pdf));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_EQ(printed.read(5), "%PDF-");
    EXPECT_EQ(printed.readAll().count("/Type /Page\n"), 3) << "three sheets";

    auto* form = dynamic_cast<CPaperlyView*>(view->FormView());
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->GetPresentations(), nullptr);
    form->GetPresentations()->SetAllSelected(true);
    const int selected = form->GetPresentations()->CountSelected();
    ASSERT_GT(selected, 0);
    view->RunPrintCommand(57609);
    CFormPreviewView* preview = FindPrintPreview(*view);
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(preview->Preview().pageCount(), 3);
    preview->Button(Wnd::ID_PREVIEW_CLOSE)->click();
    EXPECT_EQ(FindPrintPreview(*view), nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->Tabs().currentIndex(), 2);
    EXPECT_EQ(form->GetPresentations()->CountSelected(), selected);
    EXPECT_TRUE(messages.texts.empty()) << Joined(messages.texts);
}

// ---------------------------------------------------------------- the error list and the script

namespace {

class ErrorList : public Container {
protected:
    // What an idle pass asks of the document: the state of "Export to
    // Excel", whose toolbar button is always there.
    bool IdlePass()
    {
        Wnd::RecordingCmdUI ui(40208);
        frame->OnCmdMsg(40208, Wnd::cmdUpdate, &ui);
        QApplication::processEvents();
        return ui.enabled.value_or(true);
    }
    // Opened as the program opens it, every box recorded.
    void OpenForm(const std::u16string& kind)
    {
        doc->DeleteContents();
        messages.Reset();
        ASSERT_TRUE(doc->OnOpenDocument(QString::fromStdString(Form(kind))));
        view->OnUpdate(nullptr, 0, nullptr);
    }
    // As the window system delivers one: press, release, then the double
    // click with its release.
    static void DoubleClick(QWidget* widget, QPoint at)
    {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                              down ? Qt::LeftButton : Qt::NoButton, {});
            QApplication::sendEvent(widget, &event);
        }
    }
    std::vector<std::string> Marked()
    {
        std::vector<std::string> names;
        IBlocks* blocks = doc->GetFormFile().GetDocumentPages()[0].GetLayout()->GetBlocks();
        for (int i = 0; i < blocks->Size(); ++i)
            if (!blocks->GetAt(i)->IsValid())
                names.push_back(S(blocks->GetAt(i)->GetName()));
        return names;
    }
};

} // namespace

TEST_F(ErrorList, OnInitsErrorsStayInTheListAndThePaneWhateverIsAsked)
{
    OpenForm(u"init-error");
    const std::vector<std::u16string> init{u"Fill in the name first."};
    EXPECT_EQ(Errors(), init);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"ERROR: Fill in the name first."}));
    EXPECT_FALSE(view->ErrorList().isHidden());
    view->ErrorList().List().setCurrentRow(0);
    view->ErrorList().onSelChange();
    ASSERT_EQ(Marked(), (std::vector<std::string>{"Name"}));

    // Asking for procedures, as commands and idle passes do, changes nothing.
    EXPECT_TRUE(doc->ScriptProcedureExists(NObj::CUnicodeString(u"OnInit")));
    EXPECT_FALSE(doc->ScriptProcedureExists(NObj::CUnicodeString(u"OnExportToExcel")));
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_FALSE(IdlePass());
    EXPECT_EQ(Errors(), init);
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Marked(), (std::vector<std::string>{"Name"}));
    EXPECT_TRUE(messages.texts.empty()) << Joined(messages.texts);
}

TEST_F(ErrorList, AScriptThatDoesNotParseIsReportedOnce)
{
    OpenForm(u"broken");
    ASSERT_EQ(messages.texts.size(), 1u) << Joined(messages.texts);
    ASSERT_EQ(doc->GetFormFile().GetErrors().Size(), 1);
    EXPECT_EQ(doc->GetFormFile().GetErrors()[0].level, CFormError::CriticalError);
    EXPECT_EQ(Lines().size(), 1u);
    for (int pass = 0; pass < 20; ++pass)
        EXPECT_FALSE(IdlePass());
    EXPECT_FALSE(doc->ScriptProcedureExists(NObj::CUnicodeString(u"Main")));
    EXPECT_EQ(messages.texts.size(), 1u) << Joined(messages.texts);
    EXPECT_EQ(doc->GetFormFile().GetErrors().Size(), 1);
}

TEST_F(ErrorList, TheWindowsCheckListsWhatTheUnattendedCheckLists)
{
    OpenForm(u"stops");
    SetField(u"Name", u"warn");
    SetBatchCommand(bcCheck);
    doc->CheckForm();
    SetBatchCommand(bcNone);
    const std::vector<std::u16string> unattended = Errors();
    ASSERT_EQ(unattended.size(), 4u) << Joined(unattended);
    EXPECT_EQ(unattended[1], u"Before the stop.");
    EXPECT_NE(unattended[2].find(u"Division by zero"), std::u16string::npos) << Joined(unattended);

    // The run-time error's box waits while idle passes run.
    messages.Reset();
    messages.whileShown = [this] {
        for (int pass = 0; pass < 3; ++pass)
            IdlePass();
    };
    doc->CheckForm();
    messages.whileShown = nullptr;
    EXPECT_EQ(messages.texts.size(), 1u) << Joined(messages.texts);
    EXPECT_EQ(Errors(), unattended);
    EXPECT_EQ(Lines().size(), unattended.size());
}

TEST_F(ErrorList, ARowWhoseErrorIsGoneIsRefusedQuietlyAndThePaneFollowsTheList)
{
    AddError(0, u"Check the name.", 1);
    AddError(1, u"Stop.", 2);
    view->RefreshErrorList();
    QListWidget& list = view->ErrorList().List();
    list.setCurrentRow(1);
    // The list changed behind the pane, as a script editor's syntax check does.
    doc->GetFormFile().ClearErrors();
    AddError(2, u"Other.");
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"ERROR: Other."}));

    // Every update of the views brings the pane to the form's list.
    AddError(0, u"Added.");
    doc->Wnd::Document::UpdateAllViews(nullptr);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"ERROR: Other.", "WARNING: Added."}));
    doc->GetFormFile().ClearErrors();
    doc->Wnd::Document::UpdateAllViews(nullptr);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(view->ErrorList().isHidden());
    EXPECT_TRUE(messages.texts.empty()) << Joined(messages.texts);
}

TEST_F(ErrorList, EveryRowOpensByDoubleClickAndEnterAndItsMarksStay)
{
    OpenForm(u"");
    SetField(u"Name", u"warn");
    doc->CheckForm();
    ASSERT_EQ(Lines(), (std::vector<std::string>{"WARNING: Check the name.", "ERROR: The field must be filled in."}));
    const std::vector<std::vector<std::string>> marks{{"Name"}, {"City"}};
    QListWidget& list = view->ErrorList().List();
    for (int row = 0; row < list.count(); ++row) {
        SCOPED_TRACE(row);
        list.setCurrentRow(row);
        QApplication::processEvents();
        const QRect place = list.visualItemRect(list.item(row));
        ASSERT_TRUE(list.viewport()->rect().contains(place.center())) << place.y() << " " << list.viewport()->height();
        DoubleClick(list.viewport(), place.center());
        EXPECT_EQ(Marked(), marks[size_t(row)]);
        doc->GetFormFile().SelectError(-1);
        QTest::keyClick(&list, Qt::Key_Return);
        for (int pass = 0; pass < 3; ++pass)
            IdlePass();
        EXPECT_EQ(Marked(), marks[size_t(row)]);
        EXPECT_EQ(Lines().size(), 2u);
    }
    EXPECT_TRUE(messages.texts.empty()) << Joined(messages.texts);
}
