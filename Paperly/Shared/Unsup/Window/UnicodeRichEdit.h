#pragma once
// The system's text-entry control wherever text is typed in full Unicode:
// the in-place text field editor derives from it, dialogs take it over from
// their RichEdit20A controls, and the form view's Edit commands act on
// whichever one has the focus. The object is not the window: it attaches to
// one Wnd::RichEdit (made by Create or ReplaceDlgItem), sees every event of
// it first (OnWindowMessage), is found from the window through one
// process-wide map (FromHandle), and leaves the map when the window goes
// (OnDetached) or when the object goes first; destroying the object never
// destroys the window.
//
// Every instance shows the same local menu of edit commands on a right click
// or the menu key: the menu resource is read once per process, each instance
// builds its own copy, and a menu that failed to load stays off for the run.
//
// The character format is the default one of Rich Edit's plain-text mode:
// one face, size and set of effects for the whole text. Sizes are in points
// (twips where noted), effects the CFE_ bits, alignments the TA_ codes of
// TextMetrics.h. Any operation on an object without a live window is an
// internal error.

#include "DialogExt.h"
#include "TextMetrics.h"

#include "Geometry.h"
#include "Setup.h"
#include "UnicodeString.h"

#include <QPointer>

#include <cstdint>
#include <memory>

namespace Wnd {
class PopupMenu;
class RichEdit;
} // namespace Wnd
class QEvent;

// Styles of Create.
enum : uint32_t {
    ES_MULTILINE = 0x0004,
    ES_AUTOVSCROLL = 0x0040,
    ES_AUTOHSCROLL = 0x0080,
    ES_READONLY = 0x0800,
    ES_WANTRETURN = 0x1000,
    WS_TABSTOP = 0x00010000,
    WS_HSCROLL = 0x00100000,
    WS_VSCROLL = 0x00200000,
    WS_BORDER = 0x00800000,
    WS_VISIBLE = 0x10000000,
    WS_CHILD = 0x40000000,
};
// Extended styles of Create.
enum : uint32_t { WS_EX_CLIENTEDGE = 0x0200 };
// Effect bits of the character format.
enum : uint32_t { CFE_BOLD = 1, CFE_ITALIC = 2, CFE_UNDERLINE = 4, CFE_STRIKEOUT = 8 };
// Event-mask bits.
enum : uint32_t { ENM_CHANGE = 0x0001, ENM_SELCHANGE = 0x00080000 };
// The local menu's commands: the standard Edit commands.
enum : int {
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
};

// "Fonts": the face every rich edit and list control gets ("Arial"), and
// whether Rich Edit switches fonts by itself (true). Qt falls back to
// another font for letters a face lacks whatever the second says; the value
// is kept for the settings pages.
NObj::CCacheSetup<NObj::CUnicodeString>& ControlFontNameSetting();
NObj::CCacheSetup<bool>& RichEditAutoFontSetting();

class CUnicodeRichEdit {
public:
    CUnicodeRichEdit();
    virtual ~CUnicodeRichEdit();
    CUnicodeRichEdit(const CUnicodeRichEdit&) = delete;
    CUnicodeRichEdit& operator=(const CUnicodeRichEdit&) = delete;

    // ---- windows
    // A new window: ES_MULTILINE makes it multi-line, ES_READONLY read-only,
    // WS_VISIBLE shows it, WS_EX_CLIENTEDGE (or WS_BORDER) gives it a frame;
    // rect in the parent's coordinates; the id names it among the parent's
    // controls. Plain text, no effects, the control face.
    bool Create(uint32_t exStyle, uint32_t style, const NObj::CRect& rect, QWidget* parent, int id);
    // Puts a new rich edit in the place of the dialog's (or page's) control
    // of that id: its rectangle, tab position, label, visibility, line mode
    // and read-only state, the dialog's font with the control face. A
    // missing control is an internal error.
    bool ReplaceDlgItem(int id, QWidget* dialog);
    // The object attached to the window, null for none.
    static CUnicodeRichEdit* FromHandle(const QWidget* window);

    Wnd::RichEdit* GetSafeHwnd() const { return m_window; }
    int GetDlgCtrlID() const;
    uint32_t GetStyle() const;
    // The window with its frame in screen coordinates, and the client area from (0, 0).
    NObj::CRect GetWindowRect() const;
    NObj::CRect GetClientRect() const;
    // Both corners in screen coordinates, left and right swapped for a
    // right-to-left window.
    void ClientToScreen(NObj::CRect& rect) const;
    void SetFocus();

    // ---- text
    // CR LF between lines.
    NObj::CUnicodeString GetText() const;
    // CR LF, CR and LF are each one line break. The window layer cannot fail
    // to take a text, so the answer is true.
    bool SetText(const NObj::CUnicodeString& text);
    // The length of GetText: a line break counts two.
    int GetTextLength() const;
    int GetLineCount() const;
    // What the user may type; 0 is the default of 32767 characters.
    void LimitText(int maxChars);

    // ---- selection and edit commands
    // Positions count a line break as one character.
    void GetSel(int& start, int& end) const;
    // end -1 is the end of the text; start -1 removes the selection.
    void SetSel(int start, int end);
    void SelectAll() { SetSel(0, -1); }
    bool HasSelection() const;
    bool CanCopy() const { return HasSelection(); }
    bool CanCut() const { return !IsReadOnly() && HasSelection(); }
    bool CanPaste() const;
    // False for an empty text and for a selection that covers it already.
    bool CanSelectAll() const;
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    bool IsReadOnly() const;
    // The button face behind a read-only text, the window colour otherwise.
    void SetReadOnly(bool readOnly);
    void SetBackgroundColor(bool useSystemColour, uint32_t colour);
    // Kept for callers that ask; the window layer reports every change to
    // the dialog whatever the mask.
    uint32_t GetEventMask() const { return m_eventMask; }
    uint32_t SetEventMask(uint32_t mask);
    NObj::CRect GetFormattingRect() const;
    // The "ControlFontName" face.
    void ApplyControlFont();
    bool IsAutoFont() const { return m_autoFont; }

    // What a derived editor overrides to route Undo and Redo to its own
    // undo model; the base asks the control, and nothing of a read-only one.
    virtual bool CanUndo() const;
    virtual bool CanRedo() const;
    virtual void Undo();
    virtual void Redo();

    // ---- character format and text placement
    NObj::CUnicodeString GetFontName() const;
    // Cut to 31 characters.
    void SetFontName(const NObj::CUnicodeString& name);
    // Whole points, halves away from zero: 10.5 points read 11.
    int GetFontSize() const;
    void SetFontSize(int points);
    // The size of the format in twips.
    int GetFontSizeTwips() const;
    uint32_t GetFontEffects() const;
    // Sets the bits of mask to those of effects.
    void SetFontEffects(uint32_t effects, uint32_t mask);
    // The font of the format at the window's vertical resolution.
    CLogFont CreateFontFromFormat() const;
    // Sets r, corrected once for a control that keeps another rectangle.
    void SetFormattingRect(const NObj::CRect& r);
    // The formatting rectangle that places the current text by the
    // alignments; the horizontal placement is applied already, the vertical
    // one by the caller (AlignText). Unknown codes are internal errors.
    NObj::CRect CalcFormattingRect(int horizontalAlign, int verticalAlign);
    void AlignText(int horizontalAlign, int verticalAlign);

protected:
    // Every event of the window, before the window handles it: true lets it
    // go on, false has it handled. The base shows the local menu.
    virtual bool OnWindowMessage(QEvent* event);
    // After the window went and the object left the map.
    virtual void OnDetached() {}

private:
    class CEventFilter;
    class CMenuCommands;

    Wnd::RichEdit* Window() const;
    void Attach(Wnd::RichEdit* window);
    void Detach();
    void Prepare();
    void ShowMenu(const QPoint& screenPoint);

    Wnd::RichEdit* m_window = nullptr;
    QPointer<Wnd::RichEdit> m_guard;
    std::unique_ptr<CEventFilter> m_filter;
    std::unique_ptr<CMenuCommands> m_commands;
    std::unique_ptr<Wnd::PopupMenu> m_menu;
    uint32_t m_eventMask = 0;
    bool m_autoFont = true;
};

// The rich edit's text with the member: read takes GetText, validate
// changes nothing, write sets it. An edit without a window is an internal
// error.
void DDX_RichEditText(CDataExchangeExt& dx, CUnicodeRichEdit& edit, NObj::CUnicodeString& value);
