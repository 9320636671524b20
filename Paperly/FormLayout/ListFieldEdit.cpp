// The in-place editor of text and number fields with a list of values.

#include "ListFieldEdit.h"

#include "BlockPaint.h"
#include "DcText.h"
#include "WindowAdapters.h"

#include "DocumentCore.h"
#include "EventManager.h"
#include "FormattedBlockBase.h"
#include "PaperlyApp.h"

#include "ERRORS.h"

#include "Wnd/Application.h"
#include "Wnd/DeviceFont.h"
#include "Wnd/SystemMetrics.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

using NObj::CRect;
using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

namespace {

// The list interface is reached by a cast across from IBlock, so a field without a list of values
// fails the assertion.
IFormListBlock* ListOf(IBlock* block)
{
    auto* list = dynamic_cast<IFormListBlock*>(block);
    NOBJ_ASSERT(list != nullptr);
    return list;
}

// Line feeds stay: "a\r\nb" becomes "a\nb". The field's text passes through here before it is
// looked up among the items or shown.
CUnicodeString WithoutCarriageReturns(CUnicodeString text)
{
    text.ReplaceAll(u"\r", u"");
    return text;
}

} // namespace

// The rows of the open list: the code, then an en dash and the description
// from the first column width on, in the list's own font. The closed box is
// drawn by the editor.
class CListFieldEdit::CRowDelegate : public QStyledItemDelegate {
public:
    explicit CRowDelegate(CListFieldEdit* edit) : QStyledItemDelegate(edit), m_edit(edit) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QColor back = selected ? Wnd::GetSysColor(Wnd::COLOR_HIGHLIGHT) : Wnd::ColorFromRef(m_edit->m_backColor);
        const QColor text = selected ? Wnd::GetSysColor(Wnd::COLOR_HIGHLIGHTTEXT) : Wnd::GetSysColor(Wnd::COLOR_WINDOWTEXT);
        painter->save();
        painter->fillRect(option.rect, back);
        painter->setPen(text);
        painter->setFont(option.font);
        // The row number indexes m_items directly, so the combo box's rows and m_items must keep
        // the same order and count; Refresh fills both together.
        const CUnicodeString row = GetListRowText(m_edit->m_items[index.row()], true);
        const QStringList columns = ToQt(row).split(u'\t');
        const QRect r = option.rect.adjusted(1, 1, 0, 0);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        // A row with a description splits at its tabs into code, dash and description. Any other
        // number of parts is drawn as one text.
        if (columns.size() == 3) {
            // The tab origin is the first column width: dash and description there.
            const int origin = r.left() + m_edit->m_columns.firstColumnWidth;
            painter->drawText(QRect(r.left(), r.top(), origin - r.left(), r.height()), flags, columns[0]);
            const QString rest = columns[1] + u' ' + columns[2];
            // QRect::right() is the last pixel inside, hence the + 1: with right 199 and origin 61
            // the width is 139. The lower bound of 0 covers a first column wider than the row.
            painter->drawText(QRect(origin, r.top(), std::max(r.right() - origin + 1, 0), r.height()), flags, rest);
        } else {
            painter->drawText(r, flags, ToQt(row));
        }
        painter->restore();
    }

private:
    CListFieldEdit* m_edit;
};

CListFieldEdit::CListFieldEdit(IBlock* block, const CRect& rect, QWidget* parent, int id, IFieldEditorHost* host)
    : QComboBox(parent), CFieldEdit(block, parent, host), m_box(ShrinkByEdges(rect)),
      m_backColor(Wnd::RefFromColor(Wnd::GetSysColor(Wnd::COLOR_WINDOW)))
{
    const int mode = ListOf(block)->GetUseListMode();
    NOBJ_ASSERT(mode == LIST_USE || mode == LIST_USE_ONLY);
    setObjectName(QString::number(id));
    // This has to come before lineEdit() is used below: a pick-only box has no line edit, and the
    // null result is what skips the typing setup.
    setEditable(mode == LIST_USE);
    // With another policy Enter could add the typed text as a row, which would have no counterpart
    // in m_items.
    setInsertPolicy(QComboBox::NoInsert);
    // The list's own size: the editor sets its width.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    setItemDelegate(new CRowDelegate(this));
    view()->viewport()->installEventFilter(this);
    if (QLineEdit* edit = lineEdit()) {
        // The cells of a cell field; otherwise no practical limit.
        const int limit = GetListEditLimit(Format());
        // A limit of 0 or less means no cells to fill, while a limit of 8 stops typing at eight
        // characters.
        edit->setMaxLength(limit > 0 ? limit : 32767);
        edit->setFrame(false);
        QObject::connect(edit, &QLineEdit::textEdited, this, [this] { Wnd::Protect([this] { OnEditChange(); }); });
    }
    // Qt sends activated and textEdited for user actions, not for changes made by code, so filling
    // the box in Refresh does not write back to the field.
    QObject::connect(this, &QComboBox::activated, this, [this] { Wnd::Protect([this] { OnSelChange(); }); });
    show();
    setFocus();
    Advise();
    Refresh();
}

CListFieldEdit::~CListFieldEdit()
{
    // Ends the connection to the field that the constructor made with Advise.
    Unadvise();
}

void CListFieldEdit::SetBackColor(uint32_t colour)
{
    // The colour is kept in two places: the palette serves the drawing done by Qt, and m_backColor
    // the closed pick-only box and the rows of the open list, which are painted by hand.
    m_backColor = colour;
    QPalette p = palette();
    p.setColor(QPalette::Base, Wnd::ColorFromRef(colour));
    p.setColor(QPalette::Button, Wnd::ColorFromRef(colour));
    setPalette(p);
    update();
}

void CListFieldEdit::SetScale(int num, int den)
{
    if (ChangeScale(num, den))
        OnAfterChange(GetBlock());
}

// ---- showing the field -----------------------------------------------------------------

void CListFieldEdit::Refresh()
{
    // While the editor hands a value to the field, the field's change notice leads back here.
    // Refreshing then would reset the line edit, and with it the caret, in the middle of typing.
    if (m_busy)
        return;
    IFormListBlock* list = ListOf(GetBlock());
    CStrings source;
    list->GetListItems(source);
    const bool sorted = list->GetSortList() != 0;
    // Rows are rebuilt when the field's list or its sorting changed, or when the box has lost step
    // with m_items. Otherwise they stay, as clearing them would also drop the selection.
    const bool newItems = !EqualStringArrays(source, m_source) || sorted != m_sorted || count() != m_items.Size();
    CBusyGuard showing(m_showing);
    if (newItems) {
        // The field's own order is kept apart from the sorted copy. For "b", "a" the items become
        // "a", "b", but the next comparison is with "b", "a" again; comparing with the sorted
        // items would rebuild every time.
        m_source = source;
        m_sorted = sorted;
        m_items = source;
        if (sorted)
            SortStrings(m_items);
        clear();
        for (const CUnicodeString& item : m_items)
            addItem(ToQt(item));
    }
    m_columns = GetListColumns(m_items, Wnd::GetSystemMetrics(Wnd::SM_CXVSCROLL));
    view()->setMinimumWidth(m_columns.dropDownWidth);

    // The lookup and the display below use this one text, so the selected row and the shown value
    // cannot come from different states of the field.
    const CUnicodeString text = WithoutCarriageReturns(GetBlock()->GetText());
    const int index = FindListItem(m_items, text);
    if (index != currentIndex())
        setCurrentIndex(index);

    const IFormatInfo* format = Format();
    const CLogFont font =
        GetBlockLogFont(logicalDpiY(), GetScaleNumerator(), GetScaleDenominator(), format);
    setFont(Wnd::DeviceFont(Unsup::ToWnd(font), this).Font());
    // The list keeps the control's own font.
    view()->setFont(QApplication::font(this));
    // Selecting a row puts its whole text into an editable box, description included. Setting the
    // text last brings back the field's value: "A1" and not "A1;North".
    setShownText(text);
}

// Setting the text of a line edit moves its caret to the end and clears its undo history. A caller
// that cares about the caret must place it afterwards, as refused does.
void CListFieldEdit::setShownText(const CUnicodeString& text)
{
    m_text = text;
    if (QLineEdit* edit = lineEdit()) {
        CBusyGuard showing(m_showing);
        edit->setText(ToQt(text));
    }
    update();
}

// ---- handing values over ---------------------------------------------------------------

void CListFieldEdit::OnEditChange()
{
    if (m_showing)
        return;
    QLineEdit* edit = lineEdit();
    NOBJ_ASSERT(edit != nullptr);
    const CUnicodeString text = FromQt(edit->text());
    const int caret = edit->cursorPosition();
    const int typedLength = edit->text().size();
    bool accepted;
    {
        // The flag covers just the call to the field. It is down again before the change handler
        // runs, so a change the handler makes to this field can reach the box through Refresh.
        CBusyGuard busy(m_busy);
        accepted = GetBlock()->SetText(text, true);
    }
    if (!accepted) {
        // The caret goes back to where it was before the change, worked out from the change in
        // length. Typing x into "1234" after the 2 gives length 5 and caret 3, so 3 - (5 - 4) = 2;
        // a refused backspace after the 3 gives 2 - (3 - 4) = 3.
        refused(caret - (typedLength - m_text.Length()));
        return;
    }
    // The line edit already shows this text, so just the copy is updated; setShownText would
    // disturb caret and undo history.
    m_text = text;
    fireChangeHandler();
}

void CListFieldEdit::OnSelChange()
{
    const int index = currentIndex();
    CUnicodeString value;
    bool accepted;
    {
        CBusyGuard busy(m_busy);
        if (index < 0) {
            accepted = GetBlock()->SetText(value, false);
        } else {
            // The value for the field comes from the item in m_items at the same position, without
            // its description.
            value = GetPickedValue(m_items[index]);
            accepted = GetBlock()->SetText(value, true);
        }
    }
    if (!accepted) {
        // A pick has no typing position, and -1 sends the caret to the end of the restored text.
        refused(-1);
        return;
    }
    // Only the code shows in the closed box.
    setShownText(value);
    fireChangeHandler();
}

void CListFieldEdit::refused(int caret)
{
    // The value is asked of the field again, not taken from m_text, so the box ends up with what
    // the field really holds.
    const CUnicodeString kept = WithoutCarriageReturns(GetBlock()->GetText());
    {
        CBusyGuard showing(m_showing);
        const int index = FindListItem(m_items, kept);
        // The combo box has already moved to the refused row. The selection is put back before the
        // text, because selecting would overwrite the line edit.
        if (index != currentIndex())
            setCurrentIndex(index);
    }
    setShownText(kept);
    // The kept text can be shorter than the caret position suggests: 9 in a text of four
    // characters becomes 4.
    if (QLineEdit* edit = lineEdit())
        edit->setCursorPosition(caret < 0 ? kept.Length() : std::clamp(caret, 0, kept.Length()));
    AskForSound();
}

void CListFieldEdit::fireChangeHandler()
{
    FireFieldChangeHandler(GetBlock());
}

void FireFieldChangeHandler(IBlock* block)
{
    CPaperlyApp* app = GetPaperlyApp();
    if (!NOBJ_ASSERT(app != nullptr))
        return;
    CDocumentCore* document = app->GetDocument();
    if (!NOBJ_ASSERT(document != nullptr))
        return;
    const CFormFile& form = document->GetFormFile();
    const CUnicodeString field = block->GetName();
    // A page matches when its layout is the very object that owns the field; its index then leads
    // to the definition whose name the handler is registered under. The search ends at the first
    // match, so the handler is fired once even if several pages match.
    for (const CDocumentPage& page : form.GetDocumentPages())
        if (page.GetLayout() == block->GetOwner()) {
            const CUnicodeString pageDef = form.GetPageDefs()[page.GetPageDefIndex()].GetName();
            GetEventManager().FireChangeHandler(pageDef, field);
            return;
        }
}

// ---- edit commands ---------------------------------------------------------------------

bool CListFieldEdit::CanUndo() const
{
    // A pick-only box has no line edit and so nothing to undo. After the field's value was shown
    // anew the history is empty as well.
    return lineEdit() && lineEdit()->isUndoAvailable();
}

bool CListFieldEdit::CanPaste() const
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

bool CListFieldEdit::CanSelectAll() const
{
    const QLineEdit* edit = lineEdit();
    if (!edit || edit->text().isEmpty())
        return false;
    // False too when the whole text is selected already, as the command would change nothing.
    return !(edit->selectionStart() == 0 && edit->selectedText().size() == edit->text().size());
}

// ---- the window ------------------------------------------------------------------------

void CListFieldEdit::showPopup()
{
    QComboBox::showPopup();
    // At least as wide as both columns need.
    QWidget* popup = view()->window();
    // The base class sizes the popup while showing it, so the width is corrected afterwards, and
    // only upwards.
    if (popup->width() < m_columns.dropDownWidth)
        popup->resize(m_columns.dropDownWidth, popup->height());
}

void CListFieldEdit::paintEvent(QPaintEvent* event)
{
    // An editable box shows its value in the line edit, so Qt's own drawing will do.
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    // The closed box of a pick-only list shows the value as the page does.
    QPainter painter(this);
    Wnd::Dc dc(painter);
    const CRect client(0, 0, width(), height());
    dc.FillRect(Unsup::ToWnd(client), Wnd::ColorFromRef(m_backColor));
    dc.DrawSunkenEdge(Unsup::ToWnd(client));
    dc.SetTextColor(Wnd::GetSysColor(Wnd::COLOR_WINDOWTEXT));
    CUnicodeString text = m_text;
    text.ReplaceAll(u"\t", u" ");
    const CRect inner = ShrinkByEdges(client);
    // Clipping to the inside keeps a long text from running over the sunken edge drawn above.
    dc.IntersectClipRect(Unsup::ToWnd(inner));
    DrawBlockText(dc, GetScaleNumerator(), GetScaleDenominator(), Format(), inner, text, 0, 0, true);
}

bool CListFieldEdit::focusNextPrevChild(bool next)
{
    // Going from field to field is the view's.
    AskForNextField(!next);
    // Reporting the move as done keeps Qt from shifting the focus itself.
    return true;
}

bool CListFieldEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel closes the open list instead of scrolling it.
    if (event->type() == QEvent::Wheel && watched == view()->viewport() && view()->isVisible()) {
        hidePopup();
        // The event is used up here, so the list does not scroll as well while it closes.
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}
