/*
 * Puts a rich edit interface of text, selection, character format, text placement and a context
 * menu over a Wnd::RichEdit widget. Create and ReplaceDlgItem make the widget, Attach ties it to
 * the object through a process-wide map and an event filter, and Prepare gives it its start state.
 * Methods then reach it through Window(), which asserts that one is attached. Context menu events
 * come through the filter to OnWindowMessage, and the chosen command returns through CMenuCommands
 * to the edit's own methods. The tie ends by Detach or by the widget's destroyed signal, whichever
 * comes first.
 */
#include "UnicodeRichEdit.h"

#include "DcText.h"
#include "ResourceBridge.h"
#include "RichEditFormat.h"
#include "WindowAdapters.h"

#include "ERRORS.h"

#include "Wnd/Application.h"
#include "Wnd/Controls.h"
#include "Wnd/DeviceFont.h"
#include "Wnd/Menus.h"
#include "Wnd/RichEdit.h"
#include "Wnd/SystemMetrics.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

using NObj::CRect;
using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

// The list control reads this setting too, so both kinds of control follow one face. It is
// constructed at the first call, not during static initialisation.
NObj::CCacheSetup<CUnicodeString>& ControlFontNameSetting()
{
    static NObj::CCacheSetup<CUnicodeString> setting(u"Fonts", u"ControlFontName", CUnicodeString(u"Arial"),
                                                     NObj::stUserApplication);
    return setting;
}

NObj::CCacheSetup<bool>& RichEditAutoFontSetting()
{
    static NObj::CCacheSetup<bool> setting(u"Fonts", u"RichEditAutoFont", true, NObj::stUserApplication);
    return setting;
}

namespace {

// What Rich Edit lets the user type when nobody set a limit, and with a limit of 0.
constexpr int kDefaultLimit = 32767;
constexpr int kLimitOfZero = 65536;

// The face a rich edit was given, which its font may draw with another family.
constexpr const char* kFaceProperty = "unsupFaceName";

// Keys are bare addresses, so an entry has to go when its window does; a new widget at the same
// address would otherwise find a stale object.
std::unordered_map<const QWidget*, CUnicodeRichEdit*>& HandleMap()
{
    static std::unordered_map<const QWidget*, CUnicodeRichEdit*> map;
    return map;
}

// The local menu of every rich edit, read once per process.
struct CLocalMenuState {
    // Kept apart from loaded so that a failed load is remembered and not tried again at each
    // context menu event.
    bool attempted = false;
    bool loaded = false;
    std::vector<Wnd::MenuItem> popup;
};

CLocalMenuState& LocalMenu()
{
    static CLocalMenuState state;
    return state;
}

bool LoadLocalMenu()
{
    CLocalMenuState& state = LocalMenu();
    state.attempted = true;
    // The first popup entry of the resource supplies the local menu; entries before it that are
    // not popups are passed over, and without one loaded stays false.
    for (Wnd::MenuItem& item : Unsup::LoadMenuDesc(u"IDR_RICHEDIT_LOCAL_MENU"))
        if (item.kind == Wnd::MenuItem::Popup) {
            state.popup = std::move(item.items);
            state.loaded = true;
            break;
        }
    return state.loaded;
}

QRect ToQ(const CRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

CRect FromQ(const QRect& r)
{
    // The right and bottom of a CRect lie one past the last pixel, while QRect::right() is the
    // last pixel itself. Hence the sum: left 10 and width 5 give 15, where right() would give 14.
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

} // namespace

// ---- the window's events and the menu's commands ------------------------------------

class CUnicodeRichEdit::CEventFilter : public QObject {
public:
    explicit CEventFilter(CUnicodeRichEdit& edit) : m_edit(edit) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The two answers are opposite: OnWindowMessage returns true to let the event go on, a Qt
        // filter returns true to stop it. goOn starts as true, so only a completed call can hold
        // an event back.
        bool goOn = true;
        Wnd::Protect([&] { goOn = m_edit.OnWindowMessage(event); });
        return !goOn;
    }

private:
    CUnicodeRichEdit& m_edit;
};

class CUnicodeRichEdit::CMenuCommands : public Wnd::CommandTarget {
public:
    explicit CMenuCommands(CUnicodeRichEdit& edit)
    {
        struct Command {
            int id;
            void (CUnicodeRichEdit::*run)();
            bool (CUnicodeRichEdit::*enabled)() const;
        };
        // Each row ties a command to the method that runs it and the test that enables it.
        // Clearing shares CanCut, since both remove the selection.
        static const Command commands[] = {
            {ID_EDIT_UNDO, &CUnicodeRichEdit::Undo, &CUnicodeRichEdit::CanUndo},
            {ID_EDIT_REDO, &CUnicodeRichEdit::Redo, &CUnicodeRichEdit::CanRedo},
            {ID_EDIT_CUT, &CUnicodeRichEdit::Cut, &CUnicodeRichEdit::CanCut},
            {ID_EDIT_COPY, &CUnicodeRichEdit::Copy, &CUnicodeRichEdit::CanCopy},
            {ID_EDIT_PASTE, &CUnicodeRichEdit::Paste, &CUnicodeRichEdit::CanPaste},
            {ID_EDIT_SELECT_ALL, &CUnicodeRichEdit::SelectAll, &CUnicodeRichEdit::CanSelectAll},
            {ID_EDIT_CLEAR, &CUnicodeRichEdit::Clear, &CUnicodeRichEdit::CanCut},
        };
        // The handlers hold a plain pointer to the edit; it lasts as long as they do because the
        // edit owns this object.
        CUnicodeRichEdit* target = &edit;
        for (const Command& c : commands) {
            On(c.id, [target, run = c.run] { (target->*run)(); });
            OnUpdate(c.id, [target, enabled = c.enabled](Wnd::CmdUI& ui) { ui.Enable((target->*enabled)()); });
        }
    }
    void OnInitMenuPopup(QMenu* popup) override { Wnd::UpdateMenuItems(*popup, *this); }
};

// ---- windows --------------------------------------------------------------------------

CUnicodeRichEdit::CUnicodeRichEdit()
    : m_filter(std::make_unique<CEventFilter>(*this)), m_commands(std::make_unique<CMenuCommands>(*this))
{
}

CUnicodeRichEdit::~CUnicodeRichEdit()
{
    // The window stays, without an object behind it.
    if (m_window)
        Detach();
}

void CUnicodeRichEdit::Attach(Wnd::RichEdit* window)
{
    NOBJ_ASSERT(window && !m_window && HandleMap().count(window) == 0);
    m_window = window;
    m_guard = window;
    HandleMap()[window] = this;
    // Events of a scroll area can arrive at the widget itself or at its viewport, so the filter
    // sits on both.
    window->installEventFilter(m_filter.get());
    window->viewport()->installEventFilter(m_filter.get());
    QObject::connect(window, &QObject::destroyed, m_filter.get(), [this] {
        // m_window still serves as the map key here, though the widget is being destroyed. It is
        // cleared before OnDetached, so that if the object deletes itself there, its destructor
        // finds no window and does not call Detach.
        HandleMap().erase(m_window);
        m_window = nullptr;
        // A derived editor may delete itself here.
        OnDetached();
    });
}

void CUnicodeRichEdit::Detach()
{
    // The window is touched only while m_guard still holds it; otherwise m_window is used as
    // nothing but the key of the map entry.
    if (m_guard) {
        m_window->removeEventFilter(m_filter.get());
        m_window->viewport()->removeEventFilter(m_filter.get());
        // Ends the destroyed connection as well, so the window's later end no longer reaches this
        // object.
        QObject::disconnect(m_window, nullptr, m_filter.get(), nullptr);
    }
    HandleMap().erase(m_window);
    m_window = nullptr;
}

CUnicodeRichEdit* CUnicodeRichEdit::FromHandle(const QWidget* window)
{
    const auto found = HandleMap().find(window);
    if (found == HandleMap().end())
        return nullptr;
    NOBJ_ASSERT(found->second->m_window == window);
    return found->second;
}

Wnd::RichEdit* CUnicodeRichEdit::Window() const
{
    NOBJ_ASSERT(m_window);
    return m_window;
}

// The start state shared by Create and ReplaceDlgItem. It goes through Window(), so Attach has to
// come first.
void CUnicodeRichEdit::Prepare()
{
    Wnd::RichEdit* window = Window();
    window->SetText(QString());
    window->SetLimit(kDefaultLimit);
    // New text is plain; underline is left as it is.
    SetFontEffects(0, CFE_BOLD | CFE_ITALIC | CFE_STRIKEOUT);
    m_autoFont = RichEditAutoFontSetting().Get();
    ApplyControlFont();
}

bool CUnicodeRichEdit::Create(uint32_t exStyle, uint32_t style, const CRect& rect, QWidget* parent, int id)
{
    NOBJ_ASSERT(!m_window);
    auto* window = new Wnd::RichEdit(parent, (style & ES_MULTILINE) != 0);
    window->setGeometry(ToQ(rect));
    // An id of -1 means none, and the window then gets neither the name nor the property.
    if (id != -1) {
        window->setObjectName(QString::number(id));
        window->setProperty("wndId", id);
    }
    // Either of the two border bits is enough to keep the frame.
    if (!(exStyle & WS_EX_CLIENTEDGE) && !(style & WS_BORDER))
        window->setFrameStyle(QFrame::NoFrame);
    Attach(window);
    Prepare();
    if (style & ES_READONLY)
        SetReadOnly(true);
    // Comes last, so that the window first appears with its font, limit and read-only state
    // already in place.
    window->setVisible((style & WS_VISIBLE) != 0);
    return true;
}

bool CUnicodeRichEdit::ReplaceDlgItem(int id, QWidget* dialog)
{
    auto* host = dynamic_cast<Wnd::ControlHost*>(dialog);
    NOBJ_ASSERT(host);
    QWidget* old = Wnd::FindItem(dialog, id);
    NOBJ_ASSERT(old);
    NOBJ_ASSERT(!m_window);
    auto* oldEdit = qobject_cast<QTextEdit*>(old);
    auto* oldRich = dynamic_cast<Wnd::RichEdit*>(old);
    // A Wnd::RichEdit knows its own kind. For another text edit the wrapping decides, and a
    // control that is no text edit at all counts as single-line.
    const bool multiLine = oldRich ? oldRich->IsMultiLine() : oldEdit && oldEdit->lineWrapMode() != QTextEdit::NoWrap;
    auto* window = new Wnd::RichEdit(dialog, multiLine);
    if (auto* frame = qobject_cast<QFrame*>(old))
        window->setFrameStyle(frame->frameStyle());
    host->ReplaceItem(id, window);
    Attach(window);
    Prepare();
    if (oldEdit && oldEdit->isReadOnly())
        SetReadOnly(true);
    // The dialog's size with the control face.
    window->setFont(dialog->font());
    // setFont above replaced the whole font, including the face Prepare had applied, so the face
    // is set once more.
    ApplyControlFont();
    return true;
}

int CUnicodeRichEdit::GetDlgCtrlID() const
{
    return Wnd::ControlId(Window());
}

uint32_t CUnicodeRichEdit::GetStyle() const
{
    const Wnd::RichEdit* window = Window();
    // The style is put together from the widget's present state, not remembered from Create;
    // border bits are not reported.
    uint32_t style = WS_CHILD;
    if (window->IsMultiLine())
        style |= ES_MULTILINE;
    if (window->isReadOnly())
        style |= ES_READONLY;
    // isHidden looks at the window's own flag, so an edit that was shown inside a dialog not yet
    // on screen still counts as visible.
    if (!window->isHidden())
        style |= WS_VISIBLE;
    if (window->focusPolicy() & Qt::TabFocus)
        style |= WS_TABSTOP;
    return style;
}

CRect CUnicodeRichEdit::GetWindowRect() const
{
    const Wnd::RichEdit* window = Window();
    return FromQ(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
}

CRect CUnicodeRichEdit::GetClientRect() const
{
    return FromQ(Window()->ClientRect());
}

void CUnicodeRichEdit::ClientToScreen(CRect& rect) const
{
    const Wnd::RichEdit* window = Window();
    // Client coordinates begin inside the frame: a window at (100, 50) with a frame of 2 pixels
    // has its client origin at (102, 52).
    const QPoint origin = window->mapToGlobal(window->contentsRect().topLeft());
    rect.OffsetRect(origin.x(), origin.y());
    if (window->layoutDirection() == Qt::RightToLeft)
        std::swap(rect.left, rect.right);
}

void CUnicodeRichEdit::SetFocus()
{
    Window()->setFocus(Qt::OtherFocusReason);
}

// ---- text ---------------------------------------------------------------------------

CUnicodeString CUnicodeRichEdit::GetText() const
{
    return FromQt(Window()->Text());
}

bool CUnicodeRichEdit::SetText(const CUnicodeString& text)
{
    Window()->SetText(ToQt(text));
    return true;
}

int CUnicodeRichEdit::GetTextLength() const
{
    // Measures the text as GetText returns it. Positions for GetSel and SetSel go by
    // Window()->Length() instead, where a line break counts once.
    return static_cast<int>(Window()->Text().size());
}

int CUnicodeRichEdit::GetLineCount() const
{
    return Window()->LineCount();
}

void CUnicodeRichEdit::LimitText(int maxChars)
{
    // Zero and negative values both stand for the limit of zero, so LimitText(0) allows 65536
    // characters and LimitText(100) allows 100.
    Window()->SetLimit(maxChars > 0 ? maxChars : kLimitOfZero);
}

// ---- selection and edit commands --------------------------------------------------------

void CUnicodeRichEdit::GetSel(int& start, int& end) const
{
    // start is never greater than end, whichever way the user selected; without a selection both
    // are the cursor position.
    const QTextCursor cursor = Window()->textCursor();
    start = cursor.selectionStart();
    end = cursor.selectionEnd();
}

void CUnicodeRichEdit::SetSel(int start, int end)
{
    Wnd::RichEdit* window = Window();
    QTextCursor cursor = window->textCursor();
    // A start of -1 drops the selection and leaves the cursor where it is; an end of -1 means the
    // end of the text. With a length of 10, (0, -1) selects 0 to 10 and (4, 99) selects 4 to 10.
    // The clamping matters because Qt ignores a position outside the document.
    if (start == -1) {
        cursor.clearSelection();
    } else {
        const int length = window->Length();
        cursor.setPosition(std::clamp(start, 0, length));
        cursor.setPosition(end == -1 ? length : std::clamp(end, 0, length), QTextCursor::KeepAnchor);
    }
    // textCursor() returned a copy, so nothing changes in the window until it is set back.
    window->setTextCursor(cursor);
}

bool CUnicodeRichEdit::HasSelection() const
{
    return Window()->textCursor().hasSelection();
}

bool CUnicodeRichEdit::CanPaste() const
{
    return Window()->canPaste();
}

bool CUnicodeRichEdit::CanSelectAll() const
{
    // Positions and the length in one measure: a line break counts once.
    const int length = Window()->Length();
    int start = 0, end = 0;
    GetSel(start, end);
    // True only while some text lies outside the selection: with a length of 5, a selection of 0
    // to 3 gives true and 0 to 5 gives false.
    return length > 0 && (start > 0 || end < length);
}

void CUnicodeRichEdit::Cut()
{
    Window()->cut();
}

void CUnicodeRichEdit::Copy()
{
    Window()->copy();
}

void CUnicodeRichEdit::Paste()
{
    Window()->paste();
}

void CUnicodeRichEdit::Clear()
{
    Wnd::RichEdit* window = Window();
    // Editing through a cursor bypasses the widget's read-only state, so it has to be tested here.
    if (window->isReadOnly())
        return;
    QTextCursor cursor = window->textCursor();
    cursor.removeSelectedText();
    window->setTextCursor(cursor);
}

bool CUnicodeRichEdit::IsReadOnly() const
{
    return Window()->isReadOnly();
}

void CUnicodeRichEdit::SetReadOnly(bool readOnly)
{
    Wnd::RichEdit* window = Window();
    // This replaces a colour given through SetBackgroundColor, so a caller who wants its own
    // colour sets it after the read-only state.
    window->SetBackground(Wnd::GetSysColor(readOnly ? Wnd::COLOR_BTNFACE : Wnd::COLOR_WINDOW));
    // setReadOnly picks interaction flags of its own, so the wider set for read-only text has to
    // follow it.
    window->setReadOnly(readOnly);
    // A read-only text can still be selected and copied from the keyboard.
    if (readOnly)
        window->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void CUnicodeRichEdit::SetBackgroundColor(bool useSystemColour, uint32_t colour)
{
    // An invalid QColor stands for the system colour, and the colour argument is then ignored.
    Window()->SetBackground(useSystemColour ? QColor() : Wnd::ColorFromRef(colour));
}

uint32_t CUnicodeRichEdit::SetEventMask(uint32_t mask)
{
    // Called for its assertion alone: the mask is kept in this object, but setting it still
    // requires an attached window.
    Window();
    return std::exchange(m_eventMask, mask);
}

CRect CUnicodeRichEdit::GetFormattingRect() const
{
    return FromQ(Window()->FormattingRect());
}

void CUnicodeRichEdit::ApplyControlFont()
{
    SetFontName(ControlFontNameSetting().Get());
}

bool CUnicodeRichEdit::CanUndo() const
{
    // The document keeps its undo history while read-only, so the state has to be tested as well.
    return Window()->document()->isUndoAvailable() && !IsReadOnly();
}

bool CUnicodeRichEdit::CanRedo() const
{
    return Window()->document()->isRedoAvailable() && !IsReadOnly();
}

void CUnicodeRichEdit::Undo()
{
    Window()->undo();
}

void CUnicodeRichEdit::Redo()
{
    Window()->redo();
}

// ---- the local menu -------------------------------------------------------------------

bool CUnicodeRichEdit::OnWindowMessage(QEvent* event)
{
    if (event->type() != QEvent::ContextMenu)
        return true;
    const CLocalMenuState& state = LocalMenu();
    // The menu is loaded at the first request. If that failed, this and later events go on to the
    // window's own handling.
    if (state.attempted ? !state.loaded : !LoadLocalMenu())
        return true;
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    QPoint at = menuEvent->globalPos();
    if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
        // The menu key gives no point: the centre of the client area.
        const CRect client = GetClientRect();
        const QRect contents = Window()->contentsRect();
        // A client area of (0, 0, 200, 100) has its centre at (100, 50); the contents' origin adds
        // the frame before the point is mapped to the screen.
        at = Window()->mapToGlobal(contents.topLeft() + QPoint((client.left + client.right) / 2, (client.top + client.bottom) / 2));
    }
    ShowMenu(at);
    // Ends the event here; otherwise the widget's own context menu would follow.
    return false;
}

void CUnicodeRichEdit::ShowMenu(const QPoint& screenPoint)
{
    NOBJ_ASSERT(LocalMenu().loaded);
    // Each edit builds its menu once, from the items shared by the process, and keeps it for later
    // requests.
    if (!m_menu)
        m_menu = std::make_unique<Wnd::PopupMenu>(LocalMenu().popup);
    // The commands come back to this object; nothing of it is touched after
    // them, as one of them may end its window.
    m_menu->Track(screenPoint, m_commands.get(), false);
}

// ---- character format -----------------------------------------------------------------

CUnicodeString CUnicodeRichEdit::GetFontName() const
{
    const Wnd::RichEdit* window = Window();
    // Returns the face that was asked for, not the family it is drawn with. The font's family
    // answers only until SetFontName has stored a face.
    const QVariant face = window->property(kFaceProperty);
    return FromQt(face.isValid() ? face.toString() : window->font().family());
}

void CUnicodeRichEdit::SetFontName(const CUnicodeString& name)
{
    Wnd::RichEdit* window = Window();
    const QString face = ToQt(CutFaceName(name));
    // What is stored is the name after cutting, so GetFontName can return less than was passed in.
    window->setProperty(kFaceProperty, face);
    QFont font = window->font();
    // Drawn with the family the painter wrapper draws the face with.
    font.setFamilies({Wnd::FontFamilyOf(face)});
    window->setFont(font);
}

int CUnicodeRichEdit::GetFontSizeTwips() const
{
    const Wnd::RichEdit* window = Window();
    const QFont font = window->font();
    // pointSizeF is -1 for a font sized in pixels, which then takes the conversion below. Both
    // ways give twentieths of a point: 12 points make 240, and 16 pixels at 96 dpi make 16 * 1440
    // / 96 = 240.
    if (font.pointSizeF() > 0)
        return static_cast<int>(std::lround(font.pointSizeF() * 20));
    return Wnd::MulDiv(font.pixelSize(), 1440, window->logicalDpiY());
}

int CUnicodeRichEdit::GetFontSize() const
{
    return TwipsToPoints(GetFontSizeTwips());
}

void CUnicodeRichEdit::SetFontSize(int points)
{
    Wnd::RichEdit* window = Window();
    QFont font = window->font();
    font.setPointSize(points);
    window->setFont(font);
}

uint32_t CUnicodeRichEdit::GetFontEffects() const
{
    const QFont font = Window()->font();
    uint32_t effects = 0;
    if (font.bold())
        effects |= CFE_BOLD;
    if (font.italic())
        effects |= CFE_ITALIC;
    if (font.underline())
        effects |= CFE_UNDERLINE;
    if (font.strikeOut())
        effects |= CFE_STRIKEOUT;
    return effects;
}

void CUnicodeRichEdit::SetFontEffects(uint32_t effects, uint32_t mask)
{
    Wnd::RichEdit* window = Window();
    QFont font = window->font();
    // Only attributes named in mask change. With CFE_BOLD as effects and CFE_BOLD | CFE_ITALIC as
    // mask, bold goes on, italic goes off, and underline and strikeout stay as they were.
    if (mask & CFE_BOLD)
        font.setBold(effects & CFE_BOLD);
    if (mask & CFE_ITALIC)
        font.setItalic(effects & CFE_ITALIC);
    if (mask & CFE_UNDERLINE)
        font.setUnderline(effects & CFE_UNDERLINE);
    if (mask & CFE_STRIKEOUT)
        font.setStrikeOut(effects & CFE_STRIKEOUT);
    window->setFont(font);
}

CLogFont CUnicodeRichEdit::CreateFontFromFormat() const
{
    CLogFont font;
    const uint32_t effects = GetFontEffects();
    font.faceName = GetFontName();
    font.weight = effects & CFE_BOLD ? 700 : 400;
    font.italic = effects & CFE_ITALIC;
    font.underline = effects & CFE_UNDERLINE;
    font.strikeOut = effects & CFE_STRIKEOUT;
    // A negative height in a logical font means the character height without internal leading. 240
    // twips at 96 dpi give -(240 * 96 / 1440) = -16.
    font.height = -Wnd::MulDiv(GetFontSizeTwips(), Window()->logicalDpiY(), 1440);
    return font;
}

// ---- text placement ---------------------------------------------------------------------

void CUnicodeRichEdit::SetFormattingRect(const CRect& r)
{
    // The leading :: below picks the free function, which the member of the same name would hide.
    // The callback returns the rectangle the window really kept, which need not be the one
    // requested.
    Wnd::RichEdit* window = Window();
    ::SetFormattingRect(r, [window](const CRect& rect, bool) { return FromQ(window->SetFormattingRect(ToQ(rect))); });
}

// More than a calculation: the callback sets the window's formatting rectangle along the way,
// because the line count depends on the width in force. AlignText then applies the final result.
CRect CUnicodeRichEdit::CalcFormattingRect(int horizontalAlign, int verticalAlign)
{
    Wnd::RichEdit* window = Window();
    const Wnd::DeviceFont font(Unsup::ToWnd(CreateFontFromFormat()), window);
    const Unsup::CDcTextMetrics metrics(font);
    CFormattingInput input;
    input.client = GetClientRect();
    input.current = GetFormattingRect();
    input.textWidth = ::GetTextWidth(metrics, GetText(), window->IsMultiLine());
    input.lineCount = GetLineCount();
    input.textHeight = metrics.Height();
    input.externalLeading = metrics.ExternalLeading();
    // The lines are counted again once the text has its new width: the
    // placement reads the count after the horizontal step.
    return ::CalcFormattingRect(input, horizontalAlign, verticalAlign, [&](const CRect& rect, bool) {
        const CRect kept = FromQ(window->SetFormattingRect(ToQ(rect)));
        // The lambda captures input by reference, which is how the new count reaches the
        // placement.
        input.lineCount = GetLineCount();
        return kept;
    });
}

void CUnicodeRichEdit::AlignText(int horizontalAlign, int verticalAlign)
{
    SetFormattingRect(CalcFormattingRect(horizontalAlign, verticalAlign));
}

// ---- exchange -------------------------------------------------------------------------

void DDX_RichEditText(CDataExchangeExt& dx, CUnicodeRichEdit& edit, CUnicodeString& value)
{
    NOBJ_ASSERT(edit.GetSafeHwnd());
    dx.PrepareCtrl(edit.GetDlgCtrlID(), true);
    // Reading goes from the control to value and writing from value to the control. Validation has
    // nothing to check, as every text is accepted.
    switch (dx.Mode()) {
    case CDataExchangeExt::modeRead:
        value = edit.GetText();
        break;
    case CDataExchangeExt::modeValidate:
        break;
    case CDataExchangeExt::modeWrite:
        NOBJ_ASSERT(edit.SetText(value));
        break;
    default:
        NOBJ_ASSERT(!"exchange mode");
    }
}
