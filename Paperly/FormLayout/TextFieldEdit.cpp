// The in-place editor of text and number fields.

#include "TextFieldEdit.h"

#include "FieldEditRules.h"

#include "FormNumberBlock.h"
#include "TextMetrics.h"

#include "ERRORS.h"

#include "Wnd/Application.h"
#include "Wnd/RichEdit.h"
#include "Wnd/SystemMetrics.h"

#include <QKeyEvent>
#include <QKeySequence>

using NObj::CRect;
using NObj::CUnicodeString;

namespace {

// What a rich edit lets the user type without a limit of the field's.
constexpr int kNoFieldLimit = 32767;
constexpr uint32_t kEffectsMask = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT;

bool IsTextKind(const IBlock* block)
{
    return block->GetKind() == BLOCK_TEXT || block->GetKind() == BLOCK_NUMBER;
}

bool IsTabKey(const QKeyEvent* key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
}

} // namespace

uint32_t GetTextFieldStyle(const IFormatInfo* format)
{
    return format->GetHasMultipleRows() ? ES_MULTILINE | ES_AUTOVSCROLL : ES_AUTOHSCROLL;
}

CTextFieldEdit::CTextFieldEdit(IBlock* block, const CRect& rect, QWidget* parent, int id, IFieldEditorHost* host)
    : CFieldEdit(block, parent, host), m_signals(std::make_unique<QObject>())
{
    const IFormatInfo* format = Format();
    uint32_t style = WS_CHILD | WS_VISIBLE | GetTextFieldStyle(format);
    if (format->GetHasMultipleRows())
        style |= WS_VSCROLL | ES_AUTOHSCROLL;
    NOBJ_ASSERT(Create(WS_EX_CLIENTEDGE, style, rect, parent, id));
    Wnd::RichEdit* window = GetSafeHwnd();
    // The page's undo stack undoes; the control's own would undo keystrokes.
    window->setUndoRedoEnabled(false);
    QObject::connect(window, &QTextEdit::textChanged, m_signals.get(), [this] {
        if (!m_showing)
            Wnd::Protect([this] { OnTextChanged(); });
    });
    SetFocus();
    Advise();
    Refresh(true);
    rememberText();
}

CTextFieldEdit::~CTextFieldEdit()
{
    // What the user left is what the number field was last edited to.
    if (auto* number = dynamic_cast<CFormNumberBlock*>(GetBlock()))
        number->GetEditingText() = number->GetText();
    Unadvise();
}

void CTextFieldEdit::OnDetached()
{
    delete this;
}

CTextFieldEdit* CTextFieldEdit::FromHandle(const QWidget* window)
{
    return dynamic_cast<CTextFieldEdit*>(CUnicodeRichEdit::FromHandle(window));
}

void CTextFieldEdit::SetBackColor(uint32_t colour)
{
    SetBackgroundColor(false, colour);
    // The text is placed by the margins around it: they take the colour too.
    Wnd::RichEdit* window = GetSafeHwnd();
    QPalette p = window->palette();
    p.setColor(QPalette::Window, Wnd::ColorFromRef(colour));
    window->setPalette(p);
    window->setAutoFillBackground(true);
}

void CTextFieldEdit::SetScale(int num, int den)
{
    if (ChangeScale(num, den))
        Refresh(true);
}

void CTextFieldEdit::rememberText()
{
    m_previous = GetText();
    m_previousLength = GetSafeHwnd()->Length();
}

// ---- showing the field -----------------------------------------------------------------

void CTextFieldEdit::Refresh(bool keepTextWhileBusy)
{
    const IFormatInfo* format = Format();
    if (m_busy) {
        // An accepted text is only placed again: the caret stays where the
        // user typed.
        AlignText(format->GetHorizontalAlignment(), GetVertAlign(format));
        if (keepTextWhileBusy)
            return;
    }
    NOBJ_ASSERT(IsTextKind(GetBlock()));
    show(GetBlock()->GetText());
}

void CTextFieldEdit::ShowText(const CUnicodeString& text)
{
    const IFormatInfo* format = Format();
    if (m_busy)
        AlignText(format->GetHorizontalAlignment(), GetVertAlign(format));
    show(text);
}

void CTextFieldEdit::show(const CUnicodeString& text)
{
    const IFormatInfo* format = Format();
    const CUnicodeString face = CutFaceName(format->GetFontName());
    if (GetFontName() != face) {
        SetFontName(face);
        NOBJ_ASSERT(GetFontName() == face);
        NOBJ_ASSERT(CreateFontFromFormat().faceName == face);
    }
    const int points = ScaleFontPoints(format->GetFontSize(), GetScaleNumerator(), GetScaleDenominator());
    if (GetFontSize() != points)
        SetFontSize(points);
    const uint32_t effects = GetFormatEffects(format);
    if ((GetFontEffects() & kEffectsMask) != effects)
        SetFontEffects(effects, kEffectsMask);
    // The cells of a single-row field, whatever the format says now.
    const int limit = GetTextEditLimit(format);
    LimitText(limit > 0 ? limit : kNoFieldLimit);
    if (GetText() != text) {
        m_showing = true;
        SetText(text);
        m_showing = false;
        // A refusal later on puts back what the window shows now.
        rememberText();
    }
    AlignText(format->GetHorizontalAlignment(), GetVertAlign(format));
}

// ---- handing the text over -------------------------------------------------------------

void CTextFieldEdit::OnTextChanged()
{
    NOBJ_ASSERT(IsTextKind(GetBlock()));
    Wnd::RichEdit* window = GetSafeHwnd();
    const CUnicodeString text = GetText();
    // Formatting alone leaves the text as it was.
    if (text == m_previous)
        return;
    const int refusedLength = window->Length();
    int start = 0, end = 0;
    GetSel(start, end);
    {
        CBusyGuard busy(m_busy);
        if (GetBlock()->SetText(text, true)) {
            Refresh(true);
        } else {
            const int caret = GetRefusedCaret(start, m_previousLength, refusedLength);
            const CUnicodeString previous = m_previous;
            ShowText(previous);
            SetSel(caret, caret);
            AskForSound();
        }
    }
    window->viewport()->update();
    rememberText();
}

// ---- undo on the page ------------------------------------------------------------------

IUndoStack* CTextFieldEdit::GetUndoStack() const
{
    auto* undoable = dynamic_cast<IUndoable*>(GetBlock()->GetOwner());
    NOBJ_ASSERT(undoable != nullptr);
    return undoable ? undoable->GetUndoStack() : nullptr;
}

bool CTextFieldEdit::CanUndo() const
{
    IUndoStack* stack = GetUndoStack();
    return stack && stack->CanUndo();
}

bool CTextFieldEdit::CanRedo() const
{
    IUndoStack* stack = GetUndoStack();
    return stack && stack->CanRedo();
}

void CTextFieldEdit::Undo()
{
    if (CanUndo())
        GetUndoStack()->Undo();
}

void CTextFieldEdit::Redo()
{
    if (CanRedo())
        GetUndoStack()->Redo();
}

// ---- the window's events ---------------------------------------------------------------

bool CTextFieldEdit::OnWindowMessage(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The page's undo, not the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->accept();
            return false;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsTabKey(key)) {
            // Going from field to field is the view's.
            AskForNextField(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
            return false;
        }
        if (key->matches(QKeySequence::Undo)) {
            Undo();
            return false;
        }
        if (key->matches(QKeySequence::Redo)) {
            Redo();
            return false;
        }
    }
    return CUnicodeRichEdit::OnWindowMessage(event);
}
