// The program as its user starts it, in both languages: the main frame's
// menu bar and keys are those of the document template's resources, every
// seam of the window program is in place, and the keys open what they name.

#include "ProgramTest.h"

#include "AccelText.h"
#include "FormDialogs.h"
#include "HelpSupport.h"
#include "LongOperation.h"
#include "MainFrame.h"
#include "RequestMailbox.h"
#include "ResourceBridge.h"
#include "WindowAdapters.h"

#include "Wnd/Menus.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

#include <dlfcn.h>

using namespace ProgramTesting;

namespace {

// The first menu's title in each language, by its code.
QString FileMenuTitle(int code)
{
    // Both titles mark F as the mnemonic, so the Alt+F pressed in the last test opens this menu
    // whichever title is shown. Every code but 18 gets the second title.
    return code == 18 ? QString::fromUtf8("&Failas") : QStringLiteral("&File");
}

class ProgramStart : public CProgramTest, public testing::WithParamInterface<CLanguage> {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the language is chosen; both are done before a
        // test body calls RunProgram.
        CProgramTest::SetUp();
        UseLanguage(GetParam());
    }
};

// Where the frame's menus differ from the description, one line each.
void CompareMenu(const QList<QAction*>& actions, const std::vector<Wnd::MenuItem>& items, const std::string& where,
                 std::vector<std::string>& differences)
{
    // The loop below pairs actions and items by position, so unequal counts end the comparison of
    // this menu: 7 actions against 8 items give the one line "7 items instead of 8" and no index
    // runs past the shorter list.
    if (actions.size() != static_cast<qsizetype>(items.size())) {
        differences.push_back(where + ": " + std::to_string(actions.size()) + " items instead of " +
                              std::to_string(items.size()));
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const Wnd::MenuItem& item = items[i];
        QAction* action = actions[static_cast<qsizetype>(i)];
        const std::string at = where + " > " + item.text.toStdString();
        // Qt shows what follows a tab in an action's text as its shortcut. Only the part before it
        // is compared, so "Open\tCtrl+O" counts as "Open"; a text without a tab is taken whole.
        const QString shown = action->text().section(u'\t', 0, 0);
        // The chain reports at most one difference for an item: a wrong text hides a wrong command
        // or a missing submenu. A separator is judged by its kind alone, and a popup has no
        // command compared.
        if (item.kind == Wnd::MenuItem::Separator) {
            if (!action->isSeparator())
                differences.push_back(at + ": not a separator");
        } else if (shown != item.text) {
            differences.push_back(at + ": shown as " + shown.toStdString());
        } else if (item.kind == Wnd::MenuItem::Popup) {
            if (!action->menu())
                differences.push_back(at + ": no menu");
            else
                CompareMenu(action->menu()->actions(), item.items, at, differences);
        } else if (Wnd::CommandId(action) != item.id) {
            differences.push_back(at + ": command " + std::to_string(Wnd::CommandId(action)));
        }
    }
}

} // namespace

TEST_P(ProgramStart, TheMenuBarAndTheKeysAreThoseOfTheTemplate)
{
    RunProgram({}, [this] {
        // The differences are gathered as text inside Gui and checked outside it. An empty bar
        // gives an empty title, since front() may not be called on an empty list.
        const auto [differences, firstTitle] = Gui([] {
            std::vector<std::string> found;
            const QList<QAction*> bar = MainFrame()->menuBar()->actions();
            CompareMenu(bar, Unsup::LoadMenuDesc(101), "menu 101", found);
            return std::pair(found, bar.isEmpty() ? QString() : bar.front()->text());
        });
        // Comparing with an empty vector, rather than asking empty(), makes a failure print each
        // difference.
        EXPECT_EQ(differences, std::vector<std::string>{});
        // The comparison above takes its description from the resources, so it could agree in the
        // wrong language too; this title is fixed in the test itself.
        EXPECT_EQ(firstTitle, FileMenuTitle(GetParam().code));

        const auto [frameTable, resourceTable] = Gui([] {
            CAccelTable table;
            LoadAcceleratorTable(101, table);
            return std::pair(MainFrame()->GetAccelTable(), table);
        });
        // Two empty tables would pass everything below.
        ASSERT_FALSE(resourceTable.empty());
        ASSERT_EQ(frameTable.size(), resourceTable.size());
        // Entries are matched by position, so a change of order fails as well. The equal sizes
        // asserted above keep the index valid in both tables.
        for (size_t i = 0; i < frameTable.size(); ++i) {
            EXPECT_EQ(frameTable[i].key, resourceTable[i].key) << i;
            EXPECT_EQ(frameTable[i].flags, resourceTable[i].flags) << i;
            EXPECT_EQ(frameTable[i].command, resourceTable[i].command) << i;
        }
    });
}

TEST_P(ProgramStart, EverySeamOfTheWindowProgramIsInstalled)
{
    RunProgram({}, [this] {
        struct CSeams {
            bool dispatcher, sink, cursor, dialogs, menu, keys;
            std::string helpPath;
        };
        const CSeams seams = Gui([] {
            // RTLD_NOLOAD gives a handle only if the library is already loaded, so the test can't
            // bring it in by itself. If it isn't loaded, cursor stays false. A handle obtained
            // adds a reference, which dlclose gives back.
            void* image = dlopen((ProgramFolder() + "/Image.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
            const bool cursor = image && Unsup::ImageWaitCursor(image) == &Unsup::GuiWaitCursor();
            if (image)
                dlclose(image);
            CMainFrame* frame = MainFrame();
            // The values fill CSeams by position and must keep the order of its fields; swapped
            // bools would still compile.
            return CSeams{HasRequestDispatcher(),
                          GetLongOperationSink() != nullptr,
                          cursor,
                          GetAppDialogs().HasOptionSheet(40007),
                          !frame->menuBar()->actions().isEmpty(),
                          !frame->GetAccelTable().empty() && !frame->Accelerators().empty(),
                          NObj::Testing::Utf8(GetHelpFilePath())};
        });
        EXPECT_TRUE(seams.dispatcher);
        EXPECT_TRUE(seams.sink);
        EXPECT_TRUE(seams.cursor);
        EXPECT_TRUE(seams.dialogs);
        EXPECT_TRUE(seams.menu);
        EXPECT_TRUE(seams.keys);
        // The language code is part of the file name: code 18 expects PaperlyBrisk18.chm in the
        // program folder.
        EXPECT_EQ(seams.helpPath, ProgramFolder() + "/PaperlyBrisk" + std::to_string(GetParam().code) + ".chm");
    });
}

TEST_P(ProgramStart, KeysOpenTheOpenDialogAndTheFileMenu)
{
    RunProgram({}, [this] {
        PressKey(Qt::Key_O, Qt::ControlModifier);
        QWidget* dialog = WaitForModal("the open dialog", [](QWidget* w) { return qobject_cast<QFileDialog*>(w); });
        ASSERT_NE(dialog, nullptr);
        // The filters are joined into one string because contains on the list itself would need a
        // whole filter equal to "*.mptd", not one that has it within.
        EXPECT_TRUE(Gui([dialog] { return static_cast<QFileDialog*>(dialog)->nameFilters().join(' ').contains("*.mptd"); }));
        // The modal dialog has to go first, as it keeps input from the main frame and Alt+F would
        // not reach the menu bar.
        EXPECT_TRUE(CloseModal(dialog));

        PressKey(Qt::Key_F, Qt::AltModifier);
        // The popup is tested for null first; otherwise no popup would equal the null menu of a
        // first action that has none.
        EXPECT_TRUE(WaitFor("the file menu", [] {
            return QApplication::activePopupWidget() &&
                   QApplication::activePopupWidget() == MainFrame()->menuBar()->actions().front()->menu();
        }));
        PressKey(Qt::Key_Escape);
    });
}

// The language's name becomes the suffix of each test's name, so names must be unique and hold
// only characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Languages, ProgramStart, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<CLanguage>& info) { return info.param.name; });
