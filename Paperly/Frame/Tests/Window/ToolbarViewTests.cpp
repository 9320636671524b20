#include "DocumentTestSupport.h"

#include "BoxPresentations.h"
#include "ContainerView.h"
#include "FormatInfo.h"
#include "MainFrame.h"
#include "PaperlyView.h"

#include "ImageSource.h"
#include "PixelTestSupport.h"
#include "RenderTestSupport.h"

#include <QTest>

using namespace DocumentTesting;

namespace {

// The main frame's bars over the program's own form view of a form with
// twelve A4 pages at 300 dpi, each with one text field.
class ToolbarsOverTheView : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        OpenInFrame([this](Wnd::Document& document) {
            frame = new CMainFrame;
            frame->LoadFrame();
            box = new CContainerView;
            box->SetDocument(&document);
            box->FormView()->SetDocument(&document);
            frame->SetView(box);
            return frame;
        });
        ASSERT_NE(doc, nullptr);
        window->SetMainWindow(frame);
        frame->resize(1000, 600);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        Pages(12);
    }
    void TearDown() override
    {
        docTemplate.reset();
        DocumentTest::TearDown();
    }
    void Pages(int count, int mode = CFormFile::modeFilling)
    {
        doc->DeleteContents();
        CFormFile& form = doc->GetFormFile();
        form.Clear();
        for (int i = 0; i < count; ++i) {
            const std::u16string name = u"P" + std::u16string(1, char16_t(u'A' + i));
            form.AddPageDef(FrameTesting::MakePageDef(name.c_str()));
            if (image)
                form.GetPageDef(i).GetImageSource()->SetImageDocument(image, NObj::CUnicodeString());
            FrameTesting::AddField(form.GetPageDef(i).GetLayout(), BLOCK_TEXT, u"Name");
        }
        doc->SetMode(CFormFile::modeDefinition);
        if (mode == CFormFile::modeFilling)
            doc->SetMode(CFormFile::modeFilling);
        doc->SetCurrentPage(0, true);
        View().UpdateZoom();
        window->RunIdle();
    }
    CPaperlyView& View() { return *dynamic_cast<CPaperlyView*>(box->FormView()); }
    void Focus(QWidget* widget)
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        widget->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    void Type(QWidget* widget, const char* text, Qt::Key end = Qt::Key_Return)
    {
        Focus(widget);
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
            combo->lineEdit()->selectAll();
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), end);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        window->RunIdle();
    }

    RenderTest::CTestClasses classes;
    CMainFrame* frame = nullptr;
    CContainerView* box = nullptr;
    NObj::CPtr<IImageDocument> image = new RenderTest::CTestImageDocument(WndTest::WhiteImage(2480, 3508));
};

} // namespace

TEST_F(ToolbarsOverTheView, TheFramedViewPaintsThePageAndGreyBesideIt)
{
    if (classes.taken)
        GTEST_SKIP() << "the image library's classes are registered in this process";
    const QImage shot = View().viewport()->grab().toImage();
    const NObj::CRect page = View().GetZoom().GetScaledPageRect();
    ASSERT_LT(page.right + 10, shot.width());
    EXPECT_EQ(shot.pixelColor(page.left + 5, page.top + 5), QColor(Qt::white));
    EXPECT_NE(shot.pixelColor(page.right + 10, 5), QColor(Qt::white));
}

TEST_F(ToolbarsOverTheView, MinimisingHidesTheOpenSearchAndRestoringShowsIt)
{
    // Nothing open: nothing to hide or show.
    frame->showMinimized();
    frame->showNormal();
    View().ShowFindDialog(true);
    QWidget* find = View().GetFindDialogWindow();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isVisible());
    frame->showMinimized();
    frame->showMinimized();
    EXPECT_FALSE(find->isVisible());
    frame->showNormal();
    EXPECT_TRUE(find->isVisible());
    // A search closed while minimised is not brought back.
    frame->showMinimized();
    View().CloseFindDialog();
    frame->showNormal();
    EXPECT_EQ(View().GetFindDialogWindow(), nullptr);
}

TEST_F(ToolbarsOverTheView, TheZoomBoxSetsTheViewsScaleAndEscapeSetsNothing)
{
    CScaleComboBox& zoom = frame->NavigationBar().zoomBox;
    ASSERT_TRUE(zoom.isEnabled());
    Focus(&zoom);
    EXPECT_EQ(zoom.count(), 9);

    for (const char* typed : {"150", "125%"}) {
        SCOPED_TRACE(typed);
        Type(&zoom, typed);
        const int percent = std::atoi(typed);
        EXPECT_EQ(View().GetScale(), View().GetBaseFactor() * NObj::rational(percent, 100));
        EXPECT_EQ(frame->focusWidget(), &View());
    }
    const NObj::rational set = View().GetScale();
    const QString shown = zoom.currentText();

    Type(&zoom, "77", Qt::Key_Escape);
    EXPECT_EQ(View().GetScale(), set);
    EXPECT_EQ(zoom.currentText(), shown);
}

TEST_F(ToolbarsOverTheView, APickedWholePageFitsThePageOnceTheFocusIsBackInTheView)
{
    CScaleComboBox& zoom = frame->NavigationBar().zoomBox;
    Focus(&zoom);
    zoom.showPopup();
    ASSERT_TRUE(zoom.IsDropped());
    QAbstractItemView* list = zoom.view();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(7, 0)).center());
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    window->RunIdle();
    EXPECT_EQ(View().GetZoom().GetZoomMode(), skWholePage);
    EXPECT_EQ(frame->focusWidget(), &View());
    // The whole A4 page fits the view's height.
    const NObj::CRect page = View().GetZoom().GetScaledPageRect();
    EXPECT_LE(page.Height(), View().height());
    EXPECT_GT(page.Height(), View().height() * 9 / 10);
}

// The box shows the zoom however it was set, at the next idle pass, and
// leaves alone what the user is typing into it.
TEST_F(ToolbarsOverTheView, TheZoomBoxShowsThePercentageTheViewIsAt)
{
    CScaleComboBox& zoom = frame->NavigationBar().zoomBox;
    for (const auto& [command, shown] : {std::pair{40019, "200%"}, std::pair{40023, "50%"}}) {
        frame->SendCommand(command);
        window->RunIdle();
        EXPECT_EQ(zoom.currentText().toStdString(), shown);
    }
    Focus(&zoom);
    zoom.lineEdit()->selectAll();
    QTest::keyClicks(zoom.lineEdit(), "12");
    window->RunIdle();
    EXPECT_EQ(zoom.currentText().toStdString(), "12");
}

TEST_F(ToolbarsOverTheView, APageWithoutImageTurnsTheZoomBoxOffAtTheNextIdlePass)
{
    CScaleComboBox& zoom = frame->NavigationBar().zoomBox;
    ASSERT_TRUE(zoom.isEnabled());
    image = nullptr;
    Pages(2);
    EXPECT_FALSE(zoom.isEnabled());
    EXPECT_TRUE(zoom.currentText().isEmpty());
}

TEST_F(ToolbarsOverTheView, TheNavigatorGoesToTheTypedPageAndNamesOneItCannot)
{
    CPageNavigator& navigator = frame->NavigationBar().navigator;
    EXPECT_TRUE(navigator.isEnabled());
    EXPECT_EQ(navigator.text(), "1 of 12");
    struct CCase {
        const char* typed;
        std::u16string error; // the number or text the message names
        const char* shownAfter;
    };
    const CCase cases[] = {{"0", u"0", "0"}, {"x", u"x", "x"}, {"3", u"", "3 of 12"}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.Reset();
        Type(&navigator, c.typed);
        if (c.error.empty()) {
            EXPECT_TRUE(messages.texts.empty());
            EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 2);
            EXPECT_EQ(box->Tabs().currentIndex(), 2);
        } else {
            ASSERT_EQ(messages.texts.size(), 1u);
            EXPECT_NE(messages.texts[0].find(u"'" + c.error + u"'"), std::u16string::npos);
            EXPECT_EQ(doc->GetFormFile().GetCurrentPage(), 0);
        }
        EXPECT_EQ(navigator.text(), c.shownAfter);
    }

    // Away from the navigator, a one-page form turns it off.
    View().setFocus();
    QApplication::processEvents();
    Pages(1);
    EXPECT_FALSE(navigator.isEnabled());
    EXPECT_EQ(navigator.text(), "1 of 1");
}

TEST_F(ToolbarsOverTheView, DeleteEditsTheNavigatorsTextAndClearsTheSelectedFieldInTheView)
{
    IBlock* field = FindBlockByName(View().GetLayout()->GetBlocks(), NObj::CUnicodeString(u"Name"));
    ASSERT_NE(field, nullptr);
    field->SetText(NObj::CUnicodeString(u"Ona"), 0);
    View().SelectOnly(View().FindPresentation(field));

    CPageNavigator& navigator = frame->NavigationBar().navigator;
    Focus(&navigator);
    navigator.setCursorPosition(0);
    QTest::keyClick(&navigator, Qt::Key_Delete);
    EXPECT_EQ(navigator.text(), " of 12");
    EXPECT_EQ(S(field->GetText()), "Ona");

    Focus(&View());
    QTest::keyClick(&View(), Qt::Key_Delete);
    EXPECT_TRUE(field->IsEmpty());
}

TEST_F(ToolbarsOverTheView, TheFontBoxesSetTheSelectedFieldsFamilyAndSize)
{
    Pages(2, CFormFile::modeDefinition);
    ASSERT_NE(View().GetPresentations(), nullptr);
    ASSERT_GT(View().GetPresentations()->Size(), 0);
    View().SelectOnly(View().GetPresentations()->GetAt(0));
    frame->ExecuteCommand(CMainFrame::ID_VIEW_FORMAT_BAR);
    QApplication::processEvents();
    window->RunIdle();
    auto format = [&] { return dynamic_cast<IFormatInfo*>(View().GetPresentations()->GetAt(0)->GetBlock()); };
    ASSERT_NE(format(), nullptr);

    CFontNameComboBox& names = frame->FormatBar().fontName;
    QString first;
    for (int i = 0; i < names.count() && first.isEmpty(); ++i)
        if (names.itemText(i).startsWith("DejaVu"))
            first = names.itemText(i);
    ASSERT_FALSE(first.isEmpty());
    Type(&names, "DejaV");
    EXPECT_EQ(QString::fromUtf16(format()->GetFontName().Ptr(), format()->GetFontName().Length()), first);

    CFontSizeComboBox& size = frame->FormatBar().fontSize;
    ASSERT_TRUE(size.isEnabled());
    EXPECT_EQ(size.count(), 18);
    auto fieldSize = [&] { return format()->GetFontSize(); };
    Type(&size, "12");
    const int twelve = fieldSize();
    Type(&size, "10.5");
    const int tenAndHalf = fieldSize();
    Type(&size, "10");
    frame->grab().save(QString(TEST_OUTPUT_DIR) + "/ToolbarsOverTheView.png");
    // Fields keep whole points: 10.5 gives 10.
    EXPECT_NE(twelve, tenAndHalf);
    EXPECT_EQ(tenAndHalf, fieldSize());
}
