#include "ComboBoxExt.h"

#include "WindowAdapters.h"

#include "SystemFonts.h"

#include "ERRORS.h"
#include "Wnd/FrameWindow.h"
#include "Wnd/SystemMetrics.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>

using NObj::CUnicodeString;

namespace {

// Items drawn as the combo's own: one line of its font, the selection in
// the system's selection colours, nothing while the combo is disabled.
class CItemDelegate : public QStyledItemDelegate {
public:
    explicit CItemDelegate(CComboBoxExt* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const QFontMetrics metrics(m_combo->font());
        return QSize(metrics.horizontalAdvance(Unsup::ToQt(m_combo->GetItemText(index.row(), false))) +
                         CComboBoxExt::TextMargin(),
                     metrics.height() + 1);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_combo->isEnabled())
            return;
        const QString text = Unsup::ToQt(m_combo->GetItemText(index.row(), false));
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, Wnd::GetSysColor(selected ? Wnd::COLOR_HIGHLIGHT : Wnd::COLOR_WINDOW));
        painter->setPen(Wnd::GetSysColor(selected ? Wnd::COLOR_HIGHLIGHTTEXT : Wnd::COLOR_WINDOWTEXT));
        painter->setFont(m_combo->font());
        const QRect textRect = option.rect.adjusted(1, 1, 0, 0);
        painter->setClipRect(textRect);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        painter->restore();
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            m_combo->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_combo);
        }
    }

private:
    CComboBoxExt* m_combo;
};

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

int CComboBoxExt::TextMargin()
{
    return 2 * Wnd::GetSystemMetrics(Wnd::SM_CXBORDER) + 3;
}

int CComboBoxExt::ComboMargin()
{
    return TextMargin() + Wnd::GetSystemMetrics(Wnd::SM_CXVSCROLL) + 1;
}

CComboBoxExt::CComboBoxExt(bool editable, bool defaultEnable) : m_defaultEnable(defaultEnable)
{
    setEditable(editable);
    setInsertPolicy(QComboBox::NoInsert);
    setFocusPolicy(Qt::StrongFocus);
    setFont(GetSystemFonts().defaultGui);
    setItemDelegate(new CItemDelegate(this));
    if (QLineEdit* edit = lineEdit())
        edit->installEventFilter(this);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { onActivated(index); });
}

void CComboBoxExt::SetTarget(Wnd::FrameWindow* frame)
{
    NOBJ_ASSERT(frame != nullptr);
    m_target = frame;
}

Wnd::View* CComboBoxExt::GetTargetWnd() const
{
    // While its frame is being destroyed the bar loses the focus: no view then.
    auto* frame = dynamic_cast<Wnd::FrameWindow*>(m_target);
    return frame ? frame->GetActiveView() : nullptr;
}

int CComboBoxExt::slotWidth(Wnd::ToolBar* bar, int commandId, const CUnicodeString& sampleText) const
{
    const QWidget* button = bar->ButtonWidget(commandId);
    const int buttonHeight = button ? button->sizeHint().height() : 0;
    const QFontMetrics metrics(font());
    const int text = metrics.horizontalAdvance(Unsup::ToQt(sampleText));
    // The style's own frame and arrow may need more than the classic margin.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = isEditable();
    const int styled =
        style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text + TextMargin(), metrics.height()), this)
            .width();
    return std::max({buttonHeight, text + ComboMargin(), styled});
}

bool CComboBoxExt::PlaceOnToolBar(Wnd::ToolBar* bar, int commandId, const CUnicodeString& sampleText, int dropHeight)
{
    if (!NOBJ_ASSERT(bar != nullptr) || !bar->ButtonAction(commandId))
        return false;
    const int width = slotWidth(bar, commandId, sampleText);
    m_controlId = commandId;
    bar->PlaceControl(commandId, this);
    setFixedWidth(width);
    const int list = dropHeight < 0 ? Wnd::GetSystemMetrics(Wnd::SM_CYSCREEN) / 3 : dropHeight;
    setMaxVisibleItems(std::max(1, list / (QFontMetrics(font()).height() + 1)));
    FillList();
    return true;
}

void CComboBoxExt::RepositionOnToolBar(Wnd::ToolBar* bar, int commandId, const CUnicodeString& sampleText)
{
    if (!NOBJ_ASSERT(bar != nullptr && bar->ButtonAction(commandId)))
        return;
    setFixedWidth(slotWidth(bar, commandId, sampleText));
}

void CComboBoxExt::AddString(const CUnicodeString& text)
{
    addItem(Unsup::ToQt(text));
}

void CComboBoxExt::SetDroppedWidthToFit()
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(Unsup::ToQt(GetItemText(i, false))));
    int width = widest + TextMargin();
    if (count() > maxVisibleItems())
        width += Wnd::GetSystemMetrics(Wnd::SM_CXVSCROLL);
    view()->setMinimumWidth(std::min(width, Wnd::GetSystemMetrics(Wnd::SM_CXSCREEN) / 3));
}

CUnicodeString CComboBoxExt::GetWindowUnicodeText() const
{
    return Unsup::FromQt(currentText());
}

void CComboBoxExt::SetWindowUnicodeText(const CUnicodeString& text)
{
    if (isEditable()) {
        setEditText(Unsup::ToQt(text));
        return;
    }
    if (!isEnabled() || text.Length() == 0) {
        setCurrentIndex(-1);
        return;
    }
    if (currentText() != Unsup::ToQt(text))
        setCurrentIndex(findText(Unsup::ToQt(text), Qt::MatchStartsWith));
}

CUnicodeString CComboBoxExt::GetItemText(int index, bool) const
{
    return index < 0 ? CUnicodeString() : Unsup::FromQt(itemText(index));
}

void CComboBoxExt::OnIdleUpdate()
{
    bool enable = m_defaultEnable;
    if (auto* target = TargetAs<IComboTarget>(GetTargetWnd()))
        target->QueryComboTarget(m_controlId, enable);
    setEnabled(enable);
    if (!enable && !currentText().isEmpty())
        SetWindowUnicodeText(CUnicodeString());
}

void CComboBoxExt::OnUpdateText(const QString& text)
{
    if (isEnabled() && !m_hasFocus && !m_dropped && currentText() != text)
        SetWindowUnicodeText(Unsup::FromQt(text));
}

void CComboBoxExt::showPopup()
{
    // Dropping the list leaves what the user typed or selected as it was.
    QLineEdit* edit = lineEdit();
    const QString text = currentText();
    const int selectionStart = edit ? edit->selectionStart() : -1;
    const int selectionLength = edit ? edit->selectionLength() : 0;
    const int cursor = edit ? edit->cursorPosition() : 0;
    OnDropDown();
    m_dropped = true;
    m_navigated = false;
    // Latest filter first: keys in the list reach the edit field before the
    // list's own handling.
    view()->removeEventFilter(this);
    view()->installEventFilter(this);
    QComboBox::showPopup();
    if (edit) {
        setEditText(text);
        if (selectionStart >= 0)
            edit->setSelection(selectionStart, selectionLength);
        else
            edit->setCursorPosition(cursor);
    }
}

void CComboBoxExt::hidePopup()
{
    QComboBox::hidePopup();
    m_dropped = false;
    m_justClosed = true;
    QTimer::singleShot(0, this, [this] { m_justClosed = false; });
}

void CComboBoxExt::onActivated(int index)
{

    if (m_visit.Picked(m_dropped || m_justClosed, GetItemText(index, false)))
        QMetaObject::invokeMethod(this, [this] { focusToTarget(); }, Qt::QueuedConnection);
}

void CComboBoxExt::focusToTarget()
{
    if (Wnd::View* view = GetTargetWnd())
        view->setFocus(Qt::OtherFocusReason);
}

void CComboBoxExt::keyAnswer(const CComboFocusVisit::CKeyAnswer& answer)
{
    if (answer.postFocusToTarget)
        QMetaObject::invokeMethod(this, [this] { focusToTarget(); }, Qt::QueuedConnection);
    if (answer.closeList && m_dropped)
        hidePopup();
}

bool CComboBoxExt::key(QKeyEvent* event)
{

    if (IsEnterKey(event->key())) {
        const CComboFocusVisit::CKeyAnswer answer =
            m_visit.Enter(GetWindowUnicodeText(), m_dropped, GetTargetWnd() != nullptr);
        keyAnswer(answer);
        return answer.consumed;
    }
    if (event->key() == Qt::Key_Escape) {
        const CComboFocusVisit::CKeyAnswer answer = m_visit.Escape(m_dropped, GetTargetWnd() != nullptr);
        keyAnswer(answer);
        return answer.consumed;
    }
    if (!m_dropped && !event->text().isEmpty() && event->text()[0].isPrint())
        showPopup();
    return false;
}

void CComboBoxExt::arrived()
{
    if (m_hasFocus)
        return;
    m_hasFocus = true;
    OnFocusArriving();
    m_visit.FocusArrived(GetTargetWnd(), GetWindowUnicodeText());
    const int exact = findText(currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (exact >= 0 && exact != currentIndex()) {
        const QString text = currentText();
        setCurrentIndex(exact);
        if (isEditable())
            setEditText(text);
    }
}

void CComboBoxExt::left(Qt::FocusReason reason)
{
    // The list takes the focus while it is dropped; that is no leaving.
    if (!m_hasFocus || reason == Qt::PopupFocusReason || m_dropped)
        return;
    m_hasFocus = false;
    const CComboFocusVisit::CLeaveAnswer answer = m_visit.FocusLeft(GetTargetWnd());
    if (answer.windowText)
        SetWindowUnicodeText(*answer.windowText);
    if (answer.apply)
        ApplyText(*answer.apply);
}

bool CComboBoxExt::event(QEvent* event)
{
    // Every key goes to the combo, none to the frame's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QComboBox::event(event);
}

void CComboBoxExt::keyPressEvent(QKeyEvent* event)
{
    if (!key(event))
        QComboBox::keyPressEvent(event);
}

void CComboBoxExt::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    arrived();
}

void CComboBoxExt::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    left(event->reason());
}

bool CComboBoxExt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::FocusIn)
            arrived();
        else if (event->type() == QEvent::FocusOut)
            left(static_cast<QFocusEvent*>(event)->reason());
        else if (event->type() == QEvent::KeyPress && key(static_cast<QKeyEvent*>(event)))
            return true;
        else if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QComboBox::eventFilter(watched, event);
    }
    // The list takes Enter and Escape as shortcuts before they arrive as keys.
    if (watched == view() && m_dropped &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int code = keyEvent->key();
        if (IsEnterKey(code) || code == Qt::Key_Escape) {
            event->accept();
            const QModelIndex current = view()->currentIndex();
            // An item the user moved to in the list is what Enter takes.
            if (IsEnterKey(code) && current.isValid() && isEditable() && m_navigated)
                setEditText(itemText(current.row()));
            key(keyEvent);
            if (m_dropped)
                hidePopup();
            return true;
        }
        if (event->type() != QEvent::KeyPress)
            return QComboBox::eventFilter(watched, event);
        if (code == Qt::Key_Up || code == Qt::Key_Down || code == Qt::Key_PageUp || code == Qt::Key_PageDown)
            m_navigated = true;
        // Typing goes on in the edit field while the list is down.
        if (QLineEdit* edit = lineEdit(); edit && (!keyEvent->text().isEmpty() || code == Qt::Key_Backspace ||
                                                   code == Qt::Key_Delete || code == Qt::Key_Left ||
                                                   code == Qt::Key_Right)) {
            QApplication::sendEvent(edit, event);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CComboBoxExt::paintEvent(QPaintEvent* event)
{
    if (isEnabled()) {
        QComboBox::paintEvent(event);
        return;
    }
    // A disabled combo shows its frame and nothing in it.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
}
