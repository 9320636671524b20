// What assistive tools read of the main window, walked through Qt's
// accessibility interfaces as a screen reader walks them over AT-SPI, on a
// copy of the bundled sample in both languages: every control a user can
// work is named, a toolbar button found by its name is pressed by its
// accessible action, and the panes and the form's fields read out their texts.

#include "ProgramTest.h"

#include "BoxPresentations.h"
#include "ContainerView.h"
#include "MainFrame.h"
#include "PaneWindows.h"
#include "PaperlyView.h"
#include "TreeDataCtrl.h"
#include "WindowAdapters.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QListWidget>

using namespace ProgramTesting;

namespace {

QAccessibleInterface* Accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The first button below the main frame with that name.
QAccessibleInterface* ButtonNamed(const QString& name)
{
    QAccessibleInterface* found = nullptr;
    WalkAccessible(MainFrame(), [&](QAccessibleInterface* node) {
        if (!found && node->role() == QAccessible::PushButton && node->text(QAccessible::Name) == name)
            found = node;
    });
    return found;
}

// The texts of the items below the widget (rows, cells), in order.
QStringList ChildTexts(QWidget* widget)
{
    QStringList texts;
    WalkAccessible(widget, [&](QAccessibleInterface* child) {
        if (!child->object())
            texts << child->text(QAccessible::Name);
    });
    return texts;
}

// A toolbar command's texts as each language's module holds them.
struct CButtonTexts {
    int command;
    const char* name[2];
    const char* description[2];
};
const CButtonTexts kLoadData = {40202,
                                {"Load Data", "Įkelti duomenis"},
                                {"Loads data from an *.qwdata file.", "Įkelia duomenis iš *.qwdata failo."}};
const CButtonTexts kZoom = {40060,
                            {"Zoom", "Mastelis"},
                            {"Zooms in or out the image", "Padidina arba sumažina vaizdą"}};

class ProgramAccessibility : public CSampleProgramTest {
protected:
    int Language() const { return GetParam().code == 0 ? 0 : 1; }
};

} // namespace

TEST_P(ProgramAccessibility, EveryControlOfTheMainWindowIsNamedInTheInterfaceLanguage)
{
    RunOnSample([this] {
        // The bars the user has not shown are walked too. The error list with its rows.
        PressKey(Qt::Key_F7);
        ASSERT_TRUE(WaitFor("the error list", [] { return Container()->ErrorList().isVisible(); }));

        const QStringList unnamed = Gui([] { return UnnamedControls(MainFrame()); });
        EXPECT_TRUE(unnamed.empty()) << unnamed.join("; ").toStdString();

        // A button and a box on a bar read their command's tip and prompt.
        for (const CButtonTexts& texts : {kLoadData, kZoom}) {
            SCOPED_TRACE(texts.command);
            const auto [name, description] = Gui([&] {
                QAccessibleInterface* found = nullptr;
                WalkAccessible(MainFrame(), [&](QAccessibleInterface* node) {
                    if (!found && node->text(QAccessible::Name) == QString::fromUtf8(texts.name[Language()]))
                        found = node;
                });
                return found ? std::pair(found->text(QAccessible::Name), found->text(QAccessible::Description))
                             : std::pair(QString(), QString());
            });
            EXPECT_EQ(name.toStdString(), texts.name[Language()]);
            EXPECT_EQ(description.toStdString(), texts.description[Language()]);
        }
    });
}

TEST_P(ProgramAccessibility, AButtonFoundByItsNameRunsItsCommandWhenPressedByItsAction)
{
    RunOnSample([this] {
        const QString name = QString::fromUtf8(kLoadData.name[Language()]);
        ASSERT_TRUE(Gui([&] {
            QAccessibleInterface* button = ButtonNamed(name);
            if (!button || !button->actionInterface())
                return false;
            // Queued: the command opens a modal dialog.
            Post([button] { button->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); });
            return true;
        })) << name.toStdString();
        QWidget* dialog = WaitForModal("the data open dialog", [](QWidget* window) {
            auto* files = qobject_cast<QFileDialog*>(window);
            return files && files->acceptMode() == QFileDialog::AcceptOpen &&
                   files->nameFilters().join(' ').contains("*.qwdata");
        });
        ASSERT_NE(dialog, nullptr);
        CloseModal(dialog);

        // The close button of the document pane is a button too.
        const QString close = Gui([] { return Unsup::ToQt(MSG_QW_CLOSE_PANE.UnicodeStr()); });
        ASSERT_TRUE(WaitFor("the document pane", [] { return Container()->DocumentPane().isVisible(); }));
        Gui([&] {
            QAccessibleInterface* button = Accessible(&Container()->DocumentPane().CloseButton());
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->role(), QAccessible::PushButton);
            EXPECT_EQ(button->text(QAccessible::Name), close);
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        });
        EXPECT_TRUE(WaitFor("the document pane closed", [] { return !Container()->DocumentPane().isVisible(); }));
    });
}

TEST_P(ProgramAccessibility, PanesAndTheFormReadOutTheirTexts)
{
    RunOnSample([this] {
        // The error list's rows, as the list shows them.
        PressKey(Qt::Key_F7);
        ASSERT_TRUE(WaitFor("the error list", [] { return Container()->ErrorList().List().count() > 0; }));
        Gui([] {
            QListWidget& list = Container()->ErrorList().List();
            QStringList shown;
            for (int row = 0; row < list.count(); ++row)
                shown << list.item(row)->text();
            EXPECT_EQ(ChildTexts(&list), shown);
        });

        // The page tree's items.
        Gui([] {
            CTreeDataCtrl& tree = Container()->Tree();
            QStringList shown;
            for (QTreeWidgetItemIterator it(&tree); *it; ++it)
                if (!(*it)->parent() || (*it)->parent()->isExpanded())
                    shown << (*it)->text(0);
            ASSERT_FALSE(shown.isEmpty());
            const QStringList read = ChildTexts(&tree);
            for (const QString& text : shown)
                EXPECT_TRUE(read.contains(text)) << text.toStdString();
        });

        // The page navigator reads the page it shows.
        Gui([] {
            QWidget* navigator = MainFrame()->findChild<CPageNavigator*>();
            ASSERT_NE(navigator, nullptr);
            QAccessibleInterface* node = Accessible(navigator);
            EXPECT_FALSE(node->text(QAccessible::Name).isEmpty());
            EXPECT_FALSE(node->text(QAccessible::Value).isEmpty());
            EXPECT_EQ(node->text(QAccessible::Value), static_cast<CPageNavigator*>(navigator)->text());
        });

        // Tab goes from field to field; the focus is the field's editor,
        // read by the field's name, with its value.
        Gui([] { FormView()->setFocus(); });
        QString previous;
        for (int step = 0; step < 3; ++step) {
            PressKey(Qt::Key_Tab);
            ASSERT_TRUE(WaitFor("an editor with the focus", [&] {
                QWidget* focus = QApplication::focusWidget();
                return FormView()->HasActiveEditor() && focus &&
                       (focus == FormView()->GetActiveEditorWindow() ||
                        FormView()->GetActiveEditorWindow()->isAncestorOf(focus)) &&
                       Accessible(focus)->text(QAccessible::Name) != previous;
            }));
            // What the user types is read out as the editor's value.
            if (step == 0 && Gui([] { return FormView()->IsTextEditorActive(); })) {
                PressKey(Qt::Key_7);
                EXPECT_TRUE(WaitFor("the typed value read out", [] {
                    return Accessible(FormView()->GetActiveEditorWindow())->text(QAccessible::Value).contains('7');
                }));
            }
            Gui([&] {
                IBlock* field = FormView()->GetFirstSelected()->GetBlock();
                QAccessibleInterface* node = Accessible(FormView()->GetActiveEditorWindow());
                const QString name = Unsup::ToQt(field->GetName());
                EXPECT_EQ(node->text(QAccessible::Name), name.isEmpty() ? Unsup::ToQt(field->GetComment()) : name);
                EXPECT_FALSE(node->text(QAccessible::Name).isEmpty());
                if (FormView()->IsTextEditorActive())
                    EXPECT_EQ(node->text(QAccessible::Value), Unsup::ToQt(field->GetText()));
                previous = node->text(QAccessible::Name);
            });
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramAccessibility, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<CLanguage>& info) { return info.param.name; });
