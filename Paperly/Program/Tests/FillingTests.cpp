// Filling the bundled sample as its user does, in both languages: dates and
// numbers typed into their fields, the page drawn the moment an editor
// closes, a typed date printed, Tab from field to field, the document pane
// after a subform command, zoom and the page keys.

#include "ProgramTest.h"

#include "ContainerView.h"
#include "MainFrame.h"
#include "PageNavigator.h"
#include "PaperlyApp.h"
#include "PaperlyDoc.h"
#include "PaperlyView.h"
#include "ScaleComboBox.h"
#include "TextFieldEdit.h"
#include "TreeDataCtrl.h"
#include "WindowAdapters.h"

#include "Wnd/Printing.h"

#include "BoxPresentations.h"
#include "FormNumberBlock.h"

#include <QApplication>
#include <QPrintDialog>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <filesystem>

using namespace ProgramTesting;

namespace {

CFormFile& Form()
{
    return FormView()->GetPaperlyDoc()->GetFormFile();
}

QString Text(const char16_t* name)
{
    return Unsup::ToQt(NObj::CMessage(name, 0).UnicodeStr());
}

// The field of the page shown; GUI thread only.
IBlock* Field(const char16_t* name)
{
    CBoxPresentations* boxes = FormView()->GetPresentations();
    for (int i = 0; boxes && i < boxes->Size(); ++i)
        if (boxes->GetAt(i)->GetBlock()->GetName() == name)
            return boxes->GetAt(i)->GetBlock();
    return nullptr;
}

std::string Value(const char16_t* name)
{
    IBlock* field = Field(name);
    return field ? Unsup::ToQt(field->GetText()).toStdString() : "<no field>";
}

// The field's box in the view's client pixels; GUI thread only.
QRect FieldBox(const char16_t* name)
{
    CPaperlyView* view = FormView();
    CBoxPresentation* box = view->FindPresentation(Field(name));
    if (!box)
        return QRect();
    NObj::CRect rect = view->ImageToView(box->GetOutline().GetBoundRect());
    const NObj::CPoint scroll = view->GetScrollPosition();
    rect.OffsetRect(-scroll.x, -scroll.y);
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// The open text editor's text; GUI thread only.
std::string EditorText()
{
    CTextFieldEdit* editor = CTextFieldEdit::FromHandle(FormView()->GetActiveEditorWindow());
    return editor ? Unsup::ToQt(editor->GetText()).toStdString() : "<no editor>";
}

QString ZoomBoxText()
{
    auto* box = MainFrame()->findChild<CScaleComboBox*>();
    return box ? box->currentText() : QString();
}

// What the document pane shows: each label after one dot a level.
void AddShown(const QTreeWidgetItem* item, const QString& indent, QStringList& shown)
{
    shown << indent + item->text(0);
    for (int i = 0; i < item->childCount(); ++i)
        AddShown(item->child(i), indent + ".", shown);
}

QStringList PaneShows()
{
    QStringList shown;
    CTreeDataCtrl& tree = Container()->Tree();
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        AddShown(tree.topLevelItem(i), "", shown);
    return shown;
}

class Filling : public CSampleProgramTest {
protected:
    void SetUp() override
    {
        CSampleProgramTest::SetUp();
        std::filesystem::copy_file(ProgramFolder() + "/Samples/Sample.qwdata", Path("Card.qwdata"));
    }

    // The sample open in the main window with its data loaded through the
    // File menu, then steps.
    void RunOnSampleWithData(const std::function<void()>& steps)
    {
        RunOnSample([&] {
            ChooseMenu(Gui([] { return MenuPath(40202); }));
            QWidget* dialog = WaitForModal("the data open dialog");
            if (!dialog || !ChooseFile(dialog, Path("Card.qwdata")))
                return;
            if (WaitFor("the sample's data", [] { return Value(u"City") == "Kaunas"; }))
                steps();
        });
    }

    // A click in the middle of the field's box, as the user clicks it.
    void ClickField(const char16_t* name)
    {
        Gui([name] {
            const QRect box = FieldBox(name);
            QTest::mouseClick(FormView()->viewport(), Qt::LeftButton, {}, box.center());
        });
    }
    // In from the field before, as the user tabs through the form: true once
    // the field's editor is open.
    bool TabInto(const char16_t* before, const char16_t* name)
    {
        ClickField(before);
        PressKey(Qt::Key_Tab);
        return WaitFor("the editor of the field after", [name] {
            return FormView()->GetActiveEditorWindow() && FormView()->FindPresentation(Field(name))->IsSelected();
        });
    }
    // Keys typed into the open editor; posted, as the last one may bring a
    // message box.
    void Type(const QString& text)
    {
        Post([text] {
            QWidget* editor = FormView()->GetActiveEditorWindow();
            QTest::keyClicks(editor ? editor : FormView()->viewport(), text);
        });
        Gui([] {});
    }
    // The screen where the field is, and what a whole paint of the view
    // draws there.
    std::pair<QImage, QImage> ShownAndDrawn(const char16_t* name)
    {
        return Gui([name] {
            QApplication::processEvents();
            CPaperlyView* view = FormView();
            const QRect box = FieldBox(name).adjusted(-4, -4, 4, 4);
            const QPoint at = view->viewport()->mapTo(MainFrame(), box.topLeft());
            const QImage shown =
                MainFrame()->screen()->grabWindow(MainFrame()->winId()).toImage().copy(QRect(at, box.size()));
            const QImage drawn = view->viewport()->grab(box).toImage();
            return std::make_pair(shown.convertToFormat(QImage::Format_RGB32),
                                  drawn.convertToFormat(QImage::Format_RGB32));
        });
    }
    void Shot(const std::string& name)
    {
        if (const char* folder = std::getenv("PAPERLY_SHOTS"))
            Gui([&] {
                QApplication::processEvents();
                MainFrame()->screen()->grabWindow(MainFrame()->winId()).save(
                    QString::fromStdString(std::string(folder) + "/" + name + "-" + GetParam().name + ".png"));
            });
    }
};

} // namespace

// Typed as people type them, with or without the separators, and shown on
// the page with them; an impossible date is refused and the old one kept.
TEST_P(Filling, DatesAreTypedPartByPartAndShownWithTheirSeparators)
{
    RunOnSampleWithData([this] {
        const struct {
            const char* typed;
            const char* stored;
        } cases[] = {
            {"24061990", "24.06.1990"},
            {"1.2.2001", "01.02.2001"},
            {"15.11.1975", "15.11.1975"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            ASSERT_TRUE(TabInto(u"Name", u"Born"));
            Type(c.typed);
            ClickField(u"Name");
            EXPECT_EQ(Gui([] { return Value(u"Born"); }), c.stored);
            EXPECT_EQ(Gui([] { return Value(u"City"); }), "Kaunas") << "a separator spilled into the next field";
            const auto [shown, drawn] = ShownAndDrawn(u"Born");
            EXPECT_EQ(shown, drawn) << "the field is not drawn as a paint draws it";
        }
        Shot("dates");

        ASSERT_TRUE(TabInto(u"Name", u"Born"));
        Type("31021990");
        const QString refusal = Text(u"MSG_QW_INCORRECT_DATE_CONTENT").replace("%0", "31.02.1990");
        QWidget* box = WaitForModal("the refusal of 31 February", [](QWidget* w) { return !BoxText(w).isEmpty(); });
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Gui([box] { return BoxText(box); }).toStdString(), refusal.toStdString());
        Answer(box, QMessageBox::Ok);
        ClickField(u"Name");
        EXPECT_EQ(Gui([] { return Value(u"Born"); }), "15.11.1975");
    });
}

// The printed page shows a typed date as the page does, with the separators
// of the field's format.
TEST_P(Filling, APrintedDateHasItsSeparators)
{
    RunOnSampleWithData([this] {
        ASSERT_TRUE(TabInto(u"Name", u"Born"));
        Type("24061990");
        ClickField(u"Name");
        ASSERT_EQ(Gui([] { return Value(u"Born"); }), "24.06.1990");
        ChooseMenu(Gui([] { return MenuPath(57607); }));
        QWidget* question = WaitForModal("the errors question", [](QWidget* w) {
            return BoxText(w) == Text(u"MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_FAILS");
        });
        ASSERT_TRUE(question && Answer(question, QMessageBox::Yes));
        QWidget* dialog = WaitForModal("the print dialog", [](QWidget* w) { return qobject_cast<QPrintDialog*>(w); });
        ASSERT_NE(dialog, nullptr);
        Post([dialog] { static_cast<QDialog*>(dialog)->accept(); });
        const std::string pdf = Path("Card.pdf");
        ASSERT_TRUE(WaitFor("the printed file", [&pdf] {
            return !QApplication::activeModalWidget() && std::filesystem::exists(pdf) &&
                   std::filesystem::file_size(pdf) > 0;
        }));
        QProcess text;
        text.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
        ASSERT_TRUE(text.waitForFinished(kWaitSeconds * 1000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(printed.contains("24.06.1990")) << printed.toStdString();
        if (const char* folder = std::getenv("PAPERLY_SHOTS"))
            std::filesystem::copy_file(pdf, std::string(folder) + "/printed-" + GetParam().name + ".pdf",
                                       std::filesystem::copy_options::overwrite_existing);
    });
}

// A number is taken in the field's own separator whichever one is typed; a
// letter or a decimal more than the field keeps is refused and the number
// stays.
TEST_P(Filling, NumbersAreTakenAsTypedAndALetterIsRefused)
{
    RunOnSampleWithData([this] {
        ClickField(u"Deposit");
        PressKey(Qt::Key_A, Qt::ControlModifier);
        // Stored in the field's separator, shown as typed while typing.
        Type("20.5");
        EXPECT_EQ(Gui([] { return Value(u"Deposit"); }), "20,5");
        EXPECT_EQ(Gui([] { return EditorText(); }), "20.5");
        // A letter, and a third decimal where the field keeps two.
        for (const char* refused : {"x", "07"}) {
            SCOPED_TRACE(refused);
            Type(refused);
            EXPECT_EQ(Gui([] { return Value(u"Deposit"); }), refused[0] == 'x' ? "20,5" : "20,50");
            EXPECT_EQ(Gui([] { return EditorText(); }), refused[0] == 'x' ? "20.5" : "20.50");
        }
        ClickField(u"Name");
        EXPECT_EQ(Gui([] { return Value(u"Deposit"); }), "20,50");
        EXPECT_EQ(Gui([] { return Unsup::ToQt(dynamic_cast<CFormNumberBlock*>(Field(u"Deposit"))->GetDisplayText()).toStdString(); }),
                  "20,50") << "the page shows another number";
        const auto [shown, drawn] = ShownAndDrawn(u"Deposit");
        EXPECT_EQ(shown, drawn);
        Shot("number");
    });
}

// Tab goes from field to field and, after the page's last one, round to its
// first: never out of the page to the toolbar.
TEST_P(Filling, TabKeepsTheFocusOnThePage)
{
    RunOnSampleWithData([this] {
        ClickField(u"Name");
        QStringList visited;
        for (int i = 0; i < 14; ++i) {
            PressKey(Qt::Key_Tab);
            // An editor hands the key on to the view in a message of its own.
            Gui([] {});
            const QString where = Gui([] {
                QWidget* focus = QApplication::focusWidget();
                CPaperlyView* view = FormView();
                if (!focus || (focus != view && !view->isAncestorOf(focus)))
                    return QStringLiteral("left for ") + (focus ? focus->metaObject()->className() : "nothing");
                CBoxPresentations* boxes = view->GetPresentations();
                for (int j = 0; boxes && j < boxes->Size(); ++j)
                    if (boxes->GetAt(j)->IsSelected())
                        return Unsup::ToQt(boxes->GetAt(j)->GetBlock()->GetName());
                return QStringLiteral("no field");
            });
            visited << where;
        }
        // The page's fields in their order, from the one after Name round.
        const QStringList order = Gui([] {
            QStringList names;
            CBoxPresentations* boxes = FormView()->GetPresentations();
            for (int j = 0; boxes && j < boxes->Size(); ++j)
                names << Unsup::ToQt(boxes->GetAt(j)->GetBlock()->GetName());
            return names;
        });
        ASSERT_GT(order.size(), 1);
        QStringList expected;
        for (int i = 0; i < visited.size(); ++i)
            expected << order[(order.indexOf("Name") + 1 + i) % order.size()];
        EXPECT_EQ(visited.join(" ").toStdString(), expected.join(" ").toStdString());
    });
}

// The pane shows a duplicated or deleted subform the moment the command is
// done, as the page tabs do.
TEST_P(Filling, TheDocumentPaneFollowsASubformCommandAtOnce)
{
    RunOnSampleWithData([this] {
        if (!Gui([] { return GetDocumentPaneFlag(); }))
            ChooseMenu(Gui([] { return MenuPath(40213); }));
        ASSERT_TRUE(WaitFor("the document pane", [] { return Container()->Tree().isVisible(); }));
        const QStringList before = Gui([] { return PaneShows(); });
        ASSERT_EQ(before.filter("Books").size(), 2) << before.join(" | ").toStdString();

        Gui([] {
            CTreeDataCtrl& tree = Container()->Tree();
            const QList<QTreeWidgetItem*> books = tree.findItems("Books", Qt::MatchStartsWith | Qt::MatchRecursive);
            tree.setCurrentItem(books.value(0));
        });
        ChooseMenu(Gui([] { return MenuPath(40210); }));
        const QStringList added = Gui([] { return PaneShows(); });
        EXPECT_EQ(added.filter("Books").size(), 3) << added.join(" | ").toStdString();
        EXPECT_EQ(Gui([] { return Container()->Tabs().count(); }), 4);
        Shot("pane");

        ChooseMenu(Gui([] { return MenuPath(40211); }));
        if (QWidget* question = WaitForModal("the deletion question"))
            Answer(question, QMessageBox::Yes);
        EXPECT_EQ(Gui([] { return PaneShows(); }), before);
        EXPECT_EQ(Gui([] { return Container()->Tabs().count(); }), 3);
    });
}

// The sample's pages zoom; at 200 % Page Down scrolls down the page and at
// its end goes on to the next page's top, Page Up at the top back to the
// previous page's end; Ctrl+End and Ctrl+Home go to the last and first page.
TEST_P(Filling, TheSampleZoomsAndThePageKeysTurnItsPages)
{
    RunOnSampleWithData([this] {
        EXPECT_TRUE(WaitFor("the zoom box's percentage", [] { return ZoomBoxText().endsWith('%'); }));
        ChooseMenu(Gui([] { return MenuPath(40019); }));
        EXPECT_TRUE(WaitFor("the zoom box at 200%", [] { return ZoomBoxText() == "200%"; }));
        EXPECT_EQ(Gui([] { return FormView()->GetZoom().GetZoomPercent(); }), 200);

        Gui([] { QTest::mouseClick(FormView()->viewport(), Qt::LeftButton, {}, QPoint(3, 3)); });
        auto page = [this] { return Gui([] { return Form().GetCurrentPage(); }); };
        auto top = [this] { return Gui([] { return FormView()->GetScrollPosition().y; }); };
        ASSERT_EQ(page(), 0);
        PressKey(Qt::Key_PageDown);
        WaitFor("the page scrolled", [] { return FormView()->GetScrollPosition().y > 0; });
        EXPECT_EQ(page(), 0) << "Page Down turned the page before its end";
        for (int i = 0; i < 40 && page() == 0; ++i)
            PressKey(Qt::Key_PageDown);
        EXPECT_EQ(page(), 1);
        EXPECT_EQ(top(), 0) << "the next page is not shown from its top";
        PressKey(Qt::Key_PageUp);
        EXPECT_TRUE(WaitFor("the first page again", [] { return Form().GetCurrentPage() == 0; }));
        EXPECT_GT(top(), 0) << "the previous page is not shown at its end";

        PressKey(Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(WaitFor("the last page", [] { return Form().GetCurrentPage() == 2; }));
        PressKey(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_TRUE(WaitFor("the first page", [] { return Form().GetCurrentPage() == 0; }));
        EXPECT_TRUE(WaitFor("the page box on the first page", [] {
            auto* box = MainFrame()->findChild<CPageNavigator*>();
            return box && box->text().startsWith("1 ");
        }));
        Shot("zoomed");
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, Filling, testing::ValuesIn(kLanguages), [](const auto& info) {
    return std::string(info.param.name);
});
