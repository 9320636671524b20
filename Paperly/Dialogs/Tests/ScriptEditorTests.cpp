// The script editor and its go-to-line and find dialogs: the search and the
// entry checks without a window, then the editor run as the user runs it,
// with a scripted syntax checker and with the script host's.

#include "DialogChecks.h"
#include "DialogTestSupport.h"

#include "DialogSeams.h"
#include "ScriptEditorDialog.h"
#include "ScriptEditorLogic.h"
#include "ScriptSearchDialogs.h"

#include "FormDialogs.h"
#include "FormFile.h"
#include "ScriptRunner.h"

#include "Setup.h"

#include "Wnd/Dialog.h"
#include "Wnd/Menus.h"

#include <QAbstractButton>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <optional>

using namespace DialogTesting;
using NObj::CUnicodeString;
using ScriptEditor::TLineEntry;

namespace {

constexpr NObj::TSetupType kUser = NObj::stUserApplication;
constexpr const char16_t* kFontKey = u"Script\\Editor\\Font";

NObj::CSetup<NObj::CRect> RectSetting()
{
    return NObj::CSetup<NObj::CRect>(u"Script\\Editor", u"Rect", NObj::CRect(), kUser);
}

int StoredInt(const char16_t* name)
{
    return NObj::CSetup<int>(kFontKey, name, -1, kUser).Get();
}

TEST(ScriptEditorLogic, FindSearchesEitherWayAndWrapsAround)
{
    struct CCase {
        const char* pattern;
        int position;
        bool down;
        bool matchCase;
        int found;
    } cases[] = {
        {"ab", 0, true, false, 2},  {"ab", 2, true, false, 0},  {"ab", 4, true, false, 0},
        {"ab", 2, false, false, 0}, {"ab", 0, false, false, 2}, {"ab", 1, false, false, 2},
        {"AB", 4, true, false, 0},  {"AB", 4, true, true, -1},  {"x", 0, true, false, -1},
        {"x", 3, false, false, -1},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(ScriptEditor::Find(QStringLiteral("abab"), QString::fromLatin1(c.pattern), c.position, c.down,
                                     c.matchCase),
                  c.found)
            << c.pattern << " from " << c.position << (c.down ? " down" : " up");
}

TEST(ScriptEditorLogic, EnterRepeatsTheLinesOpeningTabs)
{
    struct CCase {
        QString line;
        QString text;
    } cases[] = {
        {QStringLiteral("\t\tIf x"), QStringLiteral("\r\n\t\t")},
        {QStringLiteral("If\tx"), QStringLiteral("\r\n")},
        {QString(200, u'\t'), QStringLiteral("\r\n") + QString(127, u'\t')},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(Unsup::ToQt(ScriptEditor::EnterText(c.line)), c.text) << c.line.size();
}

TEST(ScriptEditorLogic, LineEntriesOutsideTheScriptAreRefused)
{
    struct CCase {
        const char* entry;
        TLineEntry result;
        int line;
    } cases[] = {
        {"", TLineEntry::empty, 0},         {"0", TLineEntry::invalid, 0},
        {"6", TLineEntry::invalid, 0},      {"99999999999", TLineEntry::invalid, 0},
        {"4294967299", TLineEntry::invalid, 0}, {"3", TLineEntry::valid, 3},
        {"005", TLineEntry::valid, 5},
    };
    for (const CCase& c : cases) {
        int line = 0;
        EXPECT_EQ(ScriptEditor::CheckLineEntry(QString::fromLatin1(c.entry), 5, line), c.result) << c.entry;
        EXPECT_EQ(line, c.line) << c.entry;
    }
}

// A syntax checker that answers as told, adding the host's entry when asked.
struct CScriptedCheck {
    bool parsed = true;
    int line = -1, column = -1;
    bool addsEntry = false;
};
// What the checker was given: the entries then in the form's list, the text.
struct CCheckSeen {
    int entries = -1;
    std::u16string text;
};

class CScriptedRunner : public IScriptRunner {
public:
    CScriptedRunner(const CScriptedCheck& check, CCheckSeen& seen, CFormFile& form, const CUnicodeString& script)
        : m_check(check), m_seen(seen), m_form(form)
    {
        m_seen.text = script.Ptr();
    }
    bool FunctionExists(const CUnicodeString&) override { return true; }
    bool Run(const CUnicodeString&) override { return true; }
    bool ParseOnly(int* line, int* column) override
    {
        m_seen.entries = m_form.GetErrors().Size();
        if (m_check.addsEntry) {
            CFormError error;
            error.level = CFormError::CriticalError;
            error.message = u"syntax";
            m_form.AddError(error);
        }
        if (!m_check.parsed) {
            *line = m_check.line;
            *column = m_check.column;
        }
        return m_check.parsed;
    }

private:
    const CScriptedCheck& m_check;
    CCheckSeen& m_seen;
    CFormFile& m_form;
};

class ScriptEditorDialog : public CDialogTest {
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        m_form = std::make_unique<CFormFile>();
    }
    void TearDown() override
    {
        SetScriptRunnerFactory(nullptr);
        m_form.reset();
        CDialogTest::TearDown();
    }
    CFormFile& Form() { return *m_form; }

    // Runs the editor on the form; steps runs once it is up.
    void RunEditor(const std::function<void(CScriptEditorDlg&)>& steps, bool readOnly = false)
    {
        CScriptEditorDlg editor(nullptr, &Form(), readOnly);
        Later([&] {
            steps(editor);
            if (editor.isVisible()) {
                shown.answer = NObj::idNo;
                editor.SendCommand(CScriptEditorDlg::kClose);
            }
        });
        editor.DoModal();
    }
    void UseScriptedCheck()
    {
        SetScriptRunnerFactory([this](CFormFile& f, const CUnicodeString& script) {
            return std::make_unique<CScriptedRunner>(check, seen, f, script);
        });
    }
    static QString Script(CScriptEditorDlg& editor) { return editor.Edit()->toPlainText(); }
    static void Select(CScriptEditorDlg& editor, int from, int to) { SelectInEdit(*editor.Edit(), from, to - from); }
    static std::string Texts(const std::vector<std::u16string>& texts)
    {
        std::string joined;
        for (const std::u16string& text : texts)
            joined += QString::fromStdU16String(text).toStdString() + "|";
        return joined;
    }
    // The menu item of a command after its pop-up opened.
    static QAction* MenuAction(CScriptEditorDlg& editor, int id)
    {
        for (QAction* top : editor.MenuBar()->actions()) {
            emit top->menu()->aboutToShow();
            for (QAction* action : top->menu()->actions())
                if (Wnd::CommandId(action) == id)
                    return action;
        }
        return nullptr;
    }

    CScriptedCheck check;
    CCheckSeen seen;

private:
    std::unique_ptr<CFormFile> m_form;
};

TEST_F(ScriptEditorDialog, AReadOnlyScriptIsOnlyShownAndChecked)
{
    Form().SetScript(u"Sub Main\r\nEnd Sub");
    UseScriptedCheck();
    RunEditor([&](CScriptEditorDlg& editor) {
        EXPECT_DIALOG_FITS(&editor);
        QPlainTextEdit* edit = editor.Edit();
        EXPECT_TRUE(edit->isReadOnly());
        for (int id : {CScriptEditorDlg::kClear, CScriptEditorDlg::kSave, CScriptEditorDlg::kCheckSyntax})
            EXPECT_FALSE(MenuAction(editor, id)->isEnabled()) << id;
        EXPECT_TRUE(MenuAction(editor, CScriptEditorDlg::kFindText)->isEnabled());
        EXPECT_EQ(MenuAction(editor, CScriptEditorDlg::kSave)->text(), "&Save\tCtrl+S");
        EXPECT_EQ(MenuAction(editor, CScriptEditorDlg::kCheckSyntax)->text(), "C&heck Syntax\tF7");

        // Keys the form's owner would use are left to the read-only edit.
        Wnd::SetWindowText(edit, QStringLiteral("changed"));
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(Unsup::ToQt(Form().GetScript()), "Sub Main\r\nEnd Sub");
        EXPECT_EQ(Script(editor), "changed");
        EXPECT_TRUE(editor.isVisible());

        QTest::keyClick(edit, Qt::Key_F7);
        EXPECT_EQ(seen.text, u"changed");
        EXPECT_EQ(Texts(shown.texts), "Syntax check has been completed successfully.|");
    }, true);
}

TEST_F(ScriptEditorDialog, KeysOfAnEditableScript)
{
    Form().SetScript(u"\t\tIf x");
    RunEditor([&](CScriptEditorDlg& editor) {
        QPlainTextEdit* edit = editor.Edit();
        EXPECT_EQ(editor.windowTitle(), "VB Script Editor");
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(Script(editor), "\t\tIf x\n\t\t");
        EXPECT_EQ(editor.windowTitle(), "VB Script Editor*");
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(Unsup::ToQt(Form().GetScript()), "\t\tIf x\r\n\t\t");
        EXPECT_EQ(editor.windowTitle(), "VB Script Editor");

        // Shifted keys are the edit's: no indent, no tab.
        QTest::keyClick(edit, Qt::Key_A);
        EXPECT_EQ(editor.windowTitle(), "VB Script Editor*");
        Wnd::SetWindowText(edit, QStringLiteral("\t\tIf x"));
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(Script(editor).count(u'\t'), 2);

        Wnd::SetWindowText(edit, QStringLiteral("abc"));
        Select(editor, 1, 2);
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(Script(editor), "a\tc");
    });
}

TEST_F(ScriptEditorDialog, CommandKeysOpenTheirDialogs)
{
    Form().SetScript(u"one\r\ntwo");
    struct CCase {
        Qt::Key key;
        std::function<bool()> isUp;
    } cases[] = {
        {Qt::Key_G, [] { return ModalDialog<CGoToLineDialog>() != nullptr; }},
        {Qt::Key_F, [] { return ModalDialog<CFindTextDialog>() != nullptr; }},
        // Before any search, Find Next asks for the text.
        {Qt::Key_F3, [] { return ModalDialog<CFindTextDialog>() != nullptr; }},
    };
    RunEditor([&](CScriptEditorDlg& editor) {
        for (const CCase& c : cases) {
            bool up = false;
            Later([&] {
                up = c.isUp();
                if (auto* dialog = dynamic_cast<CDialogExt*>(QApplication::activeModalWidget())) {
                    EXPECT_DIALOG_FITS(dialog);
                    dialog->SendCommand(IDCANCEL);
                }
            });
            QTest::keyClick(editor.Edit(), c.key, c.key == Qt::Key_F3 ? Qt::NoModifier : Qt::ControlModifier);
            EXPECT_TRUE(up) << c.key;
            editor.FindDialog().SetEditControl(nullptr);
        }
        QTest::keyClick(editor.Edit(), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_FALSE(editor.isVisible());
    });
}

TEST_F(ScriptEditorDialog, SyntaxCheckPutsTheCaretOnTheErrorAndLeavesNoEntry)
{
    Form().SetScript(u"Sub Main\r\n  Dim x\r\n  x = (1 + \r\nEnd Sub\r\n");
    struct CCase {
        const char* name;
        CScriptedCheck answer;
        int caretLine, caretColumn;
        const char* boxes;
    } cases[] = {
        {"error", {false, 2, 4, true}, 2, 4, ""},
        {"success", {true, -1, -1, false}, 0, 0, "Syntax check has been completed successfully.|"},
        {"failure without entry", {false, -1, -1, false}, 0, 0, ""},
    };
    UseScriptedCheck();
    for (const CCase& c : cases) {
        CFormError stale;
        Form().AddError(stale);
        check = c.answer;
        shown.texts.clear();
        RunEditor([&](CScriptEditorDlg& editor) {
            SelectInEdit(*editor.Edit(), 0, 0);
            editor.SendCommand(CScriptEditorDlg::kCheckSyntax);
            const QTextCursor caret = editor.Edit()->textCursor();
            EXPECT_FALSE(caret.hasSelection()) << c.name;
            EXPECT_EQ(caret.blockNumber(), c.caretLine) << c.name;
            EXPECT_EQ(caret.positionInBlock(), c.caretColumn) << c.name;
        });
        EXPECT_EQ(seen.entries, 0) << c.name;
        EXPECT_EQ(Form().GetErrors().Size(), 0) << c.name;
        EXPECT_EQ(Texts(shown.texts), c.boxes) << c.name;
    }

    // The script host finds the same error itself and reports it once.
    SetScriptRunnerFactory(nullptr);
    shown.texts.clear();
    RunEditor([&](CScriptEditorDlg& editor) {
        editor.SendCommand(CScriptEditorDlg::kCheckSyntax);
        const QTextCursor caret = editor.Edit()->textCursor();
        EXPECT_EQ(caret.blockNumber(), 2);
        EXPECT_EQ(caret.positionInBlock(), 11);
    });
    EXPECT_EQ(Form().GetErrors().Size(), 0);
    EXPECT_EQ(Texts(shown.texts), "Error -2146827265 (Expected expression) in the line 3 of the VB Script module.|");
}

TEST_F(ScriptEditorDialog, ClosingAModifiedScriptAsksFirst)
{
    struct CCase {
        int answer;
        bool stays;
        const char* saved;
    } cases[] = {
        {NObj::idCancel, true, "old"},
        {NObj::idYes, false, "oldx"},
        {NObj::idNo, false, "old"},
    };
    for (const CCase& c : cases) {
        Form().SetScript(u"old");
        shown.texts.clear();
        RunEditor([&](CScriptEditorDlg& editor) {
            editor.Edit()->moveCursor(QTextCursor::End);
            QTest::keyClick(editor.Edit(), Qt::Key_X);
            shown.answer = c.answer;
            QTest::keyClick(editor.Edit(), Qt::Key_Q, Qt::ControlModifier);
            EXPECT_EQ(editor.isVisible(), c.stays) << c.answer;
            EXPECT_EQ(Script(editor), "oldx") << c.answer;
            if (!c.stays) {
                EXPECT_EQ(ToQRect(RectSetting().Get()), Wnd::WindowRect(&editor)) << c.answer;
            }
        });
        EXPECT_EQ(Unsup::ToQt(Form().GetScript()), c.saved) << c.answer;
        EXPECT_EQ(Texts(shown.texts).substr(0, 26), "The script has been change") << c.answer;
    }
}

TEST_F(ScriptEditorDialog, TheStoredPlaceIsKeptOnScreen)
{
    // Zeros: the template's size, with the menu above the edit.
    RunEditor([&](CScriptEditorDlg& editor) {
        const QSize client = Wnd::TemplateBuilder(editor.Template()).ClientSize();
        const int menu = editor.MenuBar()->height();
        EXPECT_EQ(editor.size(), client + QSize(0, menu));
        EXPECT_EQ(editor.Edit()->geometry(), QRect(QPoint(0, menu), client));
    });

    const QRect area = Wnd::WorkArea();
    RectSetting().Set(NObj::CRect(area.right() + 500, area.bottom() + 500, area.right() + 900, area.bottom() + 800));
    RunEditor([&](CScriptEditorDlg& editor) {
        const QRect placed = Wnd::WindowRect(&editor);
        EXPECT_EQ(placed.size(), QSize(400, 300));
        EXPECT_GE(placed.left(), area.left());
        EXPECT_GE(placed.top(), area.top());
        EXPECT_LE(placed.left() + placed.width(), area.left() + area.width());
        EXPECT_LE(placed.top() + placed.height(), area.top() + area.height());
    });
}

TEST_F(ScriptEditorDialog, TheFontRecordIsWrittenBackWhole)
{
    // The first opening writes every value with its default.
    RunEditor([](CScriptEditorDlg&) {});
    EXPECT_EQ(StoredInt(u"Weight"), 400);
    EXPECT_EQ(StoredInt(u"CharSet"), 1);
    EXPECT_EQ(StoredInt(u"Height"), 0);
    EXPECT_EQ(Unsup::ToQt(NObj::CSetup<CUnicodeString>(kFontKey, u"FaceName", CUnicodeString(), kUser).Get()),
              "Courier New");

    const QString longFace(40, u'F');
    NObj::CSetup<CUnicodeString>(kFontKey, u"FaceName", CUnicodeString(), kUser).Set(Unsup::FromQt(longFace));
    NObj::CSetup<int>(kFontKey, u"Weight", 0, kUser).Set(700);
    NObj::CSetup<int>(kFontKey, u"Italic", 0, kUser).Set(0x101);
    NObj::CSetup<int>(kFontKey, u"Height", 0, kUser).Set(-17);
    EXPECT_EQ(ScriptEditor::CFontRecord::Load().faceName.Length(), 31);
    EXPECT_EQ(ScriptEditor::CFontRecord::Load().italic, 1);

    RunEditor([&](CScriptEditorDlg& editor) {
        NObj::CSetup<int>(kFontKey, u"Weight", 0, kUser).Set(100);
        Later([] {
            auto* dialog = dynamic_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->testOption(QFontDialog::DontUseNativeDialog));
            dialog->reject();
        });
        editor.SendCommand(CScriptEditorDlg::kFont);
        const QFont font = editor.Edit()->font();
        EXPECT_EQ(font.weight(), QFont::Bold);
        EXPECT_TRUE(font.italic());
        EXPECT_EQ(font.pixelSize(), 17);
    });
    EXPECT_EQ(StoredInt(u"Weight"), 700);
    EXPECT_EQ(StoredInt(u"Italic"), 1);
    EXPECT_EQ(Unsup::ToQt(NObj::CSetup<CUnicodeString>(kFontKey, u"FaceName", CUnicodeString(), kUser).Get()),
              longFace.left(31));
}

TEST_F(ScriptEditorDialog, GoToLineChecksTheEntry)
{
    Form().SetScript(u"1\r\n2\r\n3\r\n4\r\n5");
    struct CCase {
        const char* entry;
        const char* box;
    } cases[] = {
        {"0", "No line with the number 0.|"},
        {"6", "No line with the number 6.|"},
        {"", "An empty line has been entered.|"},
        {"99999999999", "No line with the number 99999999999.|"},
        {"3", ""},
    };
    RunEditor([&](CScriptEditorDlg& editor) {
        for (const CCase& c : cases) {
            shown.texts.clear();
            SelectInEdit(*editor.Edit(), 9, 0);
            bool stayed = false;
            Later([&] {
                auto* dialog = ModalDialog<CGoToLineDialog>();
                ASSERT_NE(dialog, nullptr);
                // Digits only.
                QTest::keyClicks(dialog->Item(CGoToLineDialog::kLine), "x-");
                EXPECT_EQ(Wnd::WindowText(dialog->Item(CGoToLineDialog::kLine)), "5");
                Wnd::SetWindowText(dialog->Item(CGoToLineDialog::kLine), QString::fromLatin1(c.entry));
                dialog->SendCommand(IDOK);
                stayed = dialog->isVisible();
                if (stayed)
                    dialog->SendCommand(IDCANCEL);
            });
            editor.SendCommand(CScriptEditorDlg::kGoToLine);
            EXPECT_EQ(Texts(shown.texts), c.box) << c.entry;
            EXPECT_EQ(stayed, *c.box != 0) << c.entry;
        }
        const QTextCursor caret = editor.Edit()->textCursor();
        EXPECT_EQ(caret.blockNumber(), 2);
        EXPECT_EQ(caret.positionInBlock(), 0);
        EXPECT_FALSE(caret.hasSelection());
        EXPECT_EQ(editor.Edit()->cursorForPosition(QPoint(0, 0)).blockNumber(), 0);
    });
}

TEST_F(ScriptEditorDialog, FindTextKeepsItsTextAndOptions)
{
    Form().SetScript(u"Dim ab\r\nab = 1");
    RunEditor([&](CScriptEditorDlg& editor) {
        // The selection becomes the search text; each match starts the next search.
        Select(editor, 4, 6);
        Later([&] {
            auto* dialog = ModalDialog<CFindTextDialog>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_DIALOG_FITS(dialog);
            EXPECT_EQ(Wnd::WindowText(dialog->Item(CFindTextDialog::kWhat)), "ab");
            EXPECT_TRUE(dialog->Item(CFindTextDialog::kFindNext)->isEnabled());
            dialog->SendCommand(CFindTextDialog::kFindNext);
            EXPECT_EQ(editor.Edit()->textCursor().selectionStart(), 7);
            dialog->SendCommand(CFindTextDialog::kFindNext);
            EXPECT_EQ(editor.Edit()->textCursor().selectionStart(), 4);
            Wnd::SetCheckState(dialog->ItemAs<QAbstractButton>(CFindTextDialog::kDown), 0);
            Wnd::SetCheckState(dialog->ItemAs<QAbstractButton>(CFindTextDialog::kUp), 1);
            Wnd::SetCheckState(dialog->ItemAs<QAbstractButton>(CFindTextDialog::kMatchCase), 1);
            Wnd::SetWindowText(dialog->Item(CFindTextDialog::kWhat), QString());
            EXPECT_FALSE(dialog->Item(CFindTextDialog::kFindNext)->isEnabled());
            Wnd::SetWindowText(dialog->Item(CFindTextDialog::kWhat), QStringLiteral("AB"));
            dialog->SendCommand(CFindTextDialog::kFindNext);
            dialog->SendCommand(IDCANCEL);
        });
        editor.SendCommand(CScriptEditorDlg::kFindText);
        EXPECT_EQ(Texts(shown.texts), "The text AB has not been found.|");
        EXPECT_FALSE(editor.Edit()->textCursor().hasSelection());

        // Reopened: upward, with case, the last text; the options then
        // serve Find Next.
        Later([&] {
            auto* dialog = ModalDialog<CFindTextDialog>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(Wnd::CheckState(dialog->ItemAs<QAbstractButton>(CFindTextDialog::kUp)), 1);
            EXPECT_EQ(Wnd::CheckState(dialog->ItemAs<QAbstractButton>(CFindTextDialog::kMatchCase)), 1);
            EXPECT_EQ(Wnd::WindowText(dialog->Item(CFindTextDialog::kWhat)), "AB");
            Wnd::SetCheckState(dialog->ItemAs<QAbstractButton>(CFindTextDialog::kMatchCase), 0);
            Wnd::SetWindowText(dialog->Item(CFindTextDialog::kWhat), QStringLiteral("ab"));
            dialog->SendCommand(CFindTextDialog::kFindNext);
            dialog->SendCommand(IDCANCEL);
        });
        editor.SendCommand(CScriptEditorDlg::kFindText);
        EXPECT_FALSE(editor.FindDialog().IsDown());
        EXPECT_FALSE(editor.FindDialog().IsMatchCase());

        SelectInEdit(*editor.Edit(), 13, 0);
        editor.SendCommand(CScriptEditorDlg::kFindNext);
        EXPECT_EQ(editor.Edit()->textCursor().selectionStart(), 7);
    });
}

TEST_F(ScriptEditorDialog, TheDialogsFitInBothLanguages)
{
    Form().SetScript(u"x");
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        RunEditor([&](CScriptEditorDlg& editor) {
            EXPECT_DIALOG_FITS(&editor);
            EXPECT_EQ(editor.MenuBar()->actions().size(), 3) << language;
            for (int command : {CScriptEditorDlg::kGoToLine, CScriptEditorDlg::kFindText}) {
                Later([&] {
                    auto* dialog = dynamic_cast<CDialogExt*>(QApplication::activeModalWidget());
                    ASSERT_NE(dialog, nullptr);
                    EXPECT_DIALOG_FITS(dialog);
                    dialog->SendCommand(IDCANCEL);
                });
                editor.SendCommand(command);
            }
        });
    }
}

TEST_F(ScriptEditorDialog, TheSeamRunsTheEditor)
{
    Form().SetScript(u"x");
    Dialogs::InstallDialogs();
    for (bool readOnly : {false, true}) {
        std::optional<bool> shownReadOnly;
        Later([&] {
            if (auto* editor = ModalDialog<CScriptEditorDlg>()) {
                shownReadOnly = editor->Edit()->isReadOnly();
                editor->SendCommand(CScriptEditorDlg::kClose);
            }
        });
        EXPECT_TRUE(GetFormSheets().ScriptEditor(Form(), readOnly));
        EXPECT_EQ(shownReadOnly, readOnly);
    }
    Dialogs::RemoveDialogs();
}

} // namespace
