#include "ScriptEditorDialog.h"

#include "ScriptSearchDialogs.h"

#include "ResourceBridge.h"
#include "WindowAdapters.h"

#include "FormFile.h"
#include "ScriptRunner.h"

#include "ERRORS.h"
#include "Messages.h"
#include "Setup.h"

#include "Wnd/Application.h"
#include "Wnd/Controls.h"
#include "Wnd/Dialog.h"
#include "Wnd/Menus.h"

#include <QAction>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

NObj::CMessage MSG_QW_CLEAR_SCRIPT_PROMPT(u"MSG_QW_CLEAR_SCRIPT_PROMPT", 0);
NObj::CMessage MSG_QW_SCRIPT_WAS_MODIFIED(u"MSG_QW_SCRIPT_WAS_MODIFIED", 0);
NObj::CMessage MSG_QW_COMPILATION_SUCCESS(u"MSG_QW_COMPILATION_SUCCESS", 0);

using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

namespace {

constexpr const char16_t* kMenu = u"IDR_SCRIPT_EDITOR_MENU";
constexpr int kIconGroup = 143;

NObj::CSetup<NObj::CRect> RectSetting()
{
    return NObj::CSetup<NObj::CRect>(u"Script\\Editor", u"Rect", NObj::CRect(), NObj::stUserApplication);
}

// One pop-up's items as the shortcut texts see them.
class CPopupTexts : public IMenuTexts {
public:
    explicit CPopupTexts(QMenu& menu) : m_actions(menu.actions()) {}
    int Count() override { return static_cast<int>(m_actions.size()); }
    bool GetItem(int position, uint32_t& id, bool& textItem, CUnicodeString& text) override
    {
        QAction* action = m_actions[position];
        id = static_cast<uint32_t>(Wnd::CommandId(action));
        textItem = !action->isSeparator() && !action->menu();
        text = FromQt(action->text());
        return true;
    }
    void SetText(int position, const CUnicodeString& text) override { m_actions[position]->setText(ToQt(text)); }

private:
    QList<QAction*> m_actions;
};

} // namespace

CScriptEditorDlg::CScriptEditorDlg(QWidget* parent, CFormFile* form, bool readOnly)
    : CDialogExt(u"IDD_QW_USER_SCRIPT", parent), m_form(form), m_readOnly(readOnly),
      m_find(std::make_unique<CFindTextDialog>(this))
{
    NOBJ_ASSERT(form != nullptr);
    On(kClear, [this] { Clear(); });
    On(kSave, [this] { Save(); });
    On(kCheckSyntax, [this] { CheckSyntax(); });
    On(kClose, [this] { Close(); });
    On(kGoToLine, [this] { GoToLine(); });
    On(kFindText, [this] { FindText(); });
    On(kFindNext, [this] { FindNext(); });
    On(kFont, [this] { ChooseFont(); });
    for (int id : {kClear, kSave, kCheckSyntax})
        OnUpdate(id, [this](Wnd::CmdUI& ui) { ui.Enable(!m_readOnly); });
}

CScriptEditorDlg::~CScriptEditorDlg() = default;

QPlainTextEdit* CScriptEditorDlg::Edit() const
{
    return ItemAs<QPlainTextEdit>(kEdit);
}

bool CScriptEditorDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    QPlainTextEdit* edit = Edit();
    NOBJ_ASSERT(edit != nullptr);
    m_fontRecord = ScriptEditor::CFontRecord::Load();
    m_fontRecord.Store();
    ApplyFont();
    // The shipped modules hold no icon of the editor's: the window then keeps none of its own.
    const QIcon icon = Unsup::LoadIcon(kIconGroup);
    if (!icon.isNull())
        setWindowIcon(icon);
    edit->setReadOnly(m_readOnly);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->installEventFilter(this);

    // The template's size is the client's; the menu comes on top, and the
    // window may be resized.
    BuildMenuBar();
    const QSize client = size() + QSize(0, m_menuBar->sizeHint().height());
    setMinimumSize(QSize(0, 0));
    setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    resize(client);
    FitEdit();

    NObj::CRect saved = RectSetting().Get();
    if (saved.left != 0 || saved.top != 0 || saved.right != 0 || saved.bottom != 0) {
        // A place kept from other screens comes back inside this one's work area.
        ClampRectToWorkArea(saved);
        const QSize frame = Wnd::WindowRect(this).size() - size();
        resize(QSize(saved.right - saved.left, saved.bottom - saved.top) - frame);
        Wnd::MoveWindow(this, QPoint(saved.left, saved.top));
    }

    Wnd::SetWindowText(edit, ToQt(m_form->GetScript()));
    edit->document()->setModified(false);
    edit->setFocus();
    edit->moveCursor(QTextCursor::Start);
    edit->ensureCursorVisible();
    LoadAcceleratorTable(NObj::CResourceId(kMenu), m_accelTable);
    UpdateControls();
    return false;
}

void CScriptEditorDlg::BuildMenuBar()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("IDR_SCRIPT_EDITOR_MENU"));
    const Wnd::ActionMaker actionFor = [this](int id) {
        auto* action = new QAction(this);
        Wnd::SetCommandId(action, id);
        connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id, Wnd::bnClicked, nullptr); });
        return action;
    };
    for (const Wnd::MenuItem& item : Unsup::LoadMenuDesc(NObj::CResourceId(kMenu))) {
        if (item.kind != Wnd::MenuItem::Popup)
            continue;
        QMenu* popup = m_menuBar->addMenu(item.text);
        Wnd::BuildMenu(*popup, item.items, actionFor);
        connect(popup, &QMenu::aboutToShow, this, [this, popup] {
            Wnd::UpdateMenuItems(*popup, *this);
            CPopupTexts texts(*popup);
            AddAccelTextToMenu(texts, &m_accelTable, nullptr, nullptr);
        });
    }
}

void CScriptEditorDlg::resizeEvent(QResizeEvent* event)
{
    CDialogExt::resizeEvent(event);
    FitEdit();
}

void CScriptEditorDlg::FitEdit()
{
    if (!m_menuBar || !Edit())
        return;
    const int top = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), top);
    Edit()->setGeometry(0, top, width(), height() - top);
}

void CScriptEditorDlg::ApplyFont()
{
    Edit()->setFont(m_fontRecord.ToFont());
}

void CScriptEditorDlg::UpdateControls()
{
    if (QPlainTextEdit* edit = Edit())
        setWindowTitle(ScriptEditor::Title(edit->document()->isModified()));
}

bool CScriptEditorDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit() && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (event->type() == QEvent::ShortcutOverride)
            return false;
        bool handled = false;
        Wnd::Protect([&] { handled = HandleKey(key); });
        if (handled)
            return true;
    }
    return CDialogExt::eventFilter(watched, event);
}

void CScriptEditorDlg::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    Wnd::Protect([&] { handled = HandleKey(*event); });
    if (handled)
        event->accept();
    else
        CDialogExt::keyPressEvent(event);
}

bool CScriptEditorDlg::HandleKey(const QKeyEvent& key)
{
    const bool ctrl = key.modifiers() & Qt::ControlModifier;
    const bool shift = key.modifiers() & Qt::ShiftModifier;
    const int code = key.key();
    int command = 0;
    if (code == Qt::Key_F7)
        command = kCheckSyntax;
    else if (ctrl && code == Qt::Key_S && !m_readOnly)
        command = kSave;
    else if (ctrl && code == Qt::Key_G)
        command = kGoToLine;
    else if (ctrl && code == Qt::Key_F)
        command = kFindText;
    else if (code == Qt::Key_F3)
        command = kFindNext;
    else if (ctrl && code == Qt::Key_Q)
        command = kClose;
    if (command) {
        SendCommand(command);
        return true;
    }
    if (shift || m_readOnly)
        return false;
    if (code == Qt::Key_Tab) {
        ReplaceSelection(QStringLiteral("\t"));
        return true;
    }
    if (code == Qt::Key_Return || code == Qt::Key_Enter) {
        const QTextCursor cursor = Edit()->textCursor();
        const QTextBlock line = Edit()->document()->findBlock(cursor.selectionStart());
        ReplaceSelection(ToQt(ScriptEditor::EnterText(line.text())));
        return true;
    }
    return false;
}

void CScriptEditorDlg::ReplaceSelection(const QString& text)
{
    // The edit keeps a line break as one character.
    QString inserted = text;
    inserted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor = Edit()->textCursor();
    cursor.insertText(inserted);
    Edit()->setTextCursor(cursor);
    UpdateControls();
}

void CScriptEditorDlg::Save()
{
    m_form->SetScript(FromQt(Wnd::WindowText(Edit())));
    Edit()->document()->setModified(false);
}

void CScriptEditorDlg::Clear()
{
    if (NObj::MessageBoxW(MSG_QW_CLEAR_SCRIPT_PROMPT, NObj::mbYesNo | NObj::mbIconQuestion) != NObj::idYes)
        return;
    m_form->SetScript(CUnicodeString());
    Wnd::SetWindowText(Edit(), ToQt(m_form->GetScript()));
}

void CScriptEditorDlg::OnOK()
{
    // Enter reaches the dialog only from a read-only edit: an editor does not
    // close on Enter.
}

void CScriptEditorDlg::OnCancel()
{
    Close();
}

void CScriptEditorDlg::Close()
{
    if (Edit()->document()->isModified()) {
        switch (NObj::MessageBoxW(MSG_QW_SCRIPT_WAS_MODIFIED, NObj::mbYesNoCancel | NObj::mbIconQuestion)) {
        case NObj::idCancel:
            return;
        case NObj::idYes:
            Save();
            break;
        case NObj::idNo:
            break;
        default:
            NOBJ_ASSERT(false);
            return;
        }
    }
    RectSetting().Set(ToCRect(Wnd::WindowRect(this)));
    EndDialog(IDCANCEL);
}

void CScriptEditorDlg::CheckSyntax()
{
    QPlainTextEdit* edit = Edit();
    const std::unique_ptr<IScriptRunner> runner =
        CreateScriptRunner(*m_form, FromQt(Wnd::WindowText(edit)));
    m_form->ClearErrors();
    m_form->SelectError(-1);
    int line = -1, column = -1;
    const bool parsed = runner->ParseOnly(&line, &column);
    if (!parsed && line >= 0 && column >= 0) {
        const QTextBlock block = edit->document()->findBlockByNumber(line);
        if (block.isValid())
            SelectInEdit(*edit, block.position() + std::min(column, block.length() - 1), 0);
    }
    // Success is what the runner says: a failure that left no entry is none.
    if (parsed && m_form->GetErrors().Size() == 0)
        NObj::MessageBoxW(MSG_QW_COMPILATION_SUCCESS, NObj::mbOk | NObj::mbIconInformation);
    m_form->ClearErrors();
    m_form->SelectError(-1);
}

void CScriptEditorDlg::ChooseFont()
{
    QFontDialog dialog(m_fontRecord.ToFont(), this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted)
        m_fontRecord.TakeFrom(dialog.selectedFont());
    m_fontRecord.Store();
    ApplyFont();
}

void CScriptEditorDlg::GoToLine()
{
    QPlainTextEdit* edit = Edit();
    const int current = edit->document()->findBlock(edit->textCursor().selectionEnd()).blockNumber() + 1;
    CGoToLineDialog dialog(this, edit->document()->blockCount(), current);
    if (dialog.DoModal() != IDOK || dialog.GetLineNumber() == -1)
        return;
    const int target = dialog.GetLineNumber() - 1;
    const int first = edit->cursorForPosition(QPoint(0, 0)).blockNumber();
    if (first >= 0)
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->value() + target - first);
    SelectInEdit(*edit, edit->document()->findBlockByNumber(target).position(), 0);
}

void CScriptEditorDlg::FindText()
{
    if (m_find->GetEditControl())
        NOBJ_ASSERT(m_find->GetEditControl() == Edit());
    else
        m_find->SetEditControl(Edit());
    m_find->DoModal();
}

void CScriptEditorDlg::FindNext()
{
    if (!m_find->GetEditControl()) {
        FindText();
        return;
    }
    m_find->Refresh();
    const int position = m_find->Find();
    if (position < 0) {
        ShowTextNotFound(m_find->GetSearchText());
        return;
    }
    SelectInEdit(*Edit(), position, m_find->GetSearchText().Length());
}
