// The in-place editor of date fields.

#include "DateFieldEdit.h"

#include "BlockLayout.h"
#include "DateText.h"
#include "DcText.h"
#include "FieldEditRules.h"
#include "QwMessages.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Messages.h"

#include "Wnd/Application.h"
#include "Wnd/DeviceFont.h"
#include "Wnd/SystemMetrics.h"
#include "Wnd/ToolkitTexts.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

using NObj::CRect;
using NObj::CUnicodeString;
using NObj::SYSTEMTIME;

namespace {

// Nonzero and one per editor: the field's undo merges the changes of one
// editor.
int NextMergeKey()
{
    static int key = 0;
    if (++key == 0)
        ++key;
    return key;
}

SYSTEMTIME Today()
{
    SYSTEMTIME now{};
    NObj::CTime::GetTickCount().GetAsSystemTime(now);
    return now;
}

CUnicodeString PictureOf(IBlock* block)
{
    CUnicodeString picture;
    if (auto* field = dynamic_cast<IFormDateBlock*>(block))
        field->GetDateFormat(picture);
    return picture;
}

// The room around the text inside the frame.
constexpr int kMargin = 3;

} // namespace

SYSTEMTIME ToSystemTime(const QDate& date, const SYSTEMTIME& base)
{
    SYSTEMTIME out = base;
    out.wYear = uint16_t(date.year());
    out.wMonth = uint16_t(date.month());
    out.wDay = uint16_t(date.day());
    out.wDayOfWeek = uint16_t(date.dayOfWeek() % 7);
    return out;
}

QDate ToQDate(const SYSTEMTIME& date)
{
    return QDate(date.wYear, date.wMonth, date.wDay);
}

CDateFieldEdit::CDateFieldEdit(IBlock* block, const CRect& rect, QWidget* parent, int id, IFieldEditorHost* host)
    : QWidget(parent), CFieldEdit(block, parent, host), m_picture(PictureOf(block)), m_typing(m_picture),
      m_popup(new QWidget(this, Qt::Popup)), m_calendar(new QCalendarWidget(m_popup)),
      m_backColor(Wnd::RefFromColor(Wnd::GetSysColor(Wnd::COLOR_WINDOW))), m_mergeKey(NextMergeKey())
{
    Field();
    setObjectName(QString::number(id));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    auto* layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_calendar);
    // Every date the calendar knows; the field's own limits are its check.
    m_calendar->setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
    // Every property set, so that the editor's own font does not reach the calendar.
    m_calendarFont = font();
    m_calendarFont.setResolveMask(QFont::AllPropertiesResolved);
    m_popup->setFont(m_calendarFont);
    m_calendar->setFont(m_calendarFont);
    // The month's names are the interface's; the field shows the user's.
    m_calendar->setLocale(Wnd::InterfaceLocale());
    QObject::connect(m_calendar, &QCalendarWidget::clicked, this,
                     [this](QDate picked) { Wnd::Protect([&] { PickDate(picked); }); });
    QObject::connect(m_calendar, &QCalendarWidget::activated, this,
                     [this](QDate picked) { Wnd::Protect([&] { PickDate(picked); }); });
    show();
    setFocus();
    Advise();
    Refresh();
}

CDateFieldEdit::~CDateFieldEdit()
{
    Wnd::Protect([this] { TakeTyped(false); });
    Unadvise();
}

IFormDateBlock* CDateFieldEdit::Field() const
{
    auto* field = dynamic_cast<IFormDateBlock*>(GetBlock());
    NOBJ_ASSERT(field != nullptr);
    return field;
}

SYSTEMTIME CDateFieldEdit::shownBase() const
{
    const SYSTEMTIME& stored = Field()->GetDate();
    return IsValidDate(stored) ? stored : Today();
}

void CDateFieldEdit::SetBackColor(uint32_t colour)
{
    m_backColor = colour;
    QPalette month = m_calendar->palette();
    month.setColor(QPalette::Base, Wnd::ColorFromRef(colour));
    m_calendar->setPalette(month);
    update();
}

void CDateFieldEdit::SetScale(int num, int den)
{
    if (ChangeScale(num, den))
        OnAfterChange(GetBlock());
}

void CDateFieldEdit::Refresh()
{
    if (m_busy)
        return;
    // A new picture has parts of its own.
    const CUnicodeString picture = PictureOf(GetBlock());
    if (!(picture == m_picture)) {
        m_picture = picture;
        m_typing = CDateTyping(picture);
    }
    // A date that cannot be shown shows today; the field keeps what it holds.
    m_typing.SetDate(shownBase());

    const CLogFont font = GetBlockLogFont(logicalDpiY(), GetScaleNumerator(), GetScaleDenominator(), Format());
    if (m_fontsMade == 0 || !(font == m_fontDescription)) {
        m_fontDescription = font;
        ++m_fontsMade;
        setFont(Wnd::DeviceFont(Unsup::ToWnd(font), this).Font());
    }
    update();
}

QString CDateFieldEdit::text() const
{
    return Unsup::ToQt(m_typing.GetText());
}

QDate CDateFieldEdit::date() const
{
    SYSTEMTIME shown{};
    return m_typing.GetDate(shownBase(), shown) ? ToQDate(shown) : QDate();
}

void CDateFieldEdit::writeDate(const SYSTEMTIME& date)
{
    IFormDateBlock* field = Field();
    {
        CBusyGuard busy(m_busy);
        field->SetDate(date, m_mergeKey);
    }
    // What the field keeps of it (a year and month picture keeps the 1st).
    const int part = m_typing.GetCurrentPart();
    m_typing.SetDate(shownBase());
    m_typing.SelectPart(part);
    update();
}

void CDateFieldEdit::PickDate(const QDate& picked)
{
    NOBJ_ASSERT(picked.isValid());
    m_popup->hide();
    writeDate(ToSystemTime(picked, shownBase()));
    setFocus();
}

bool CDateFieldEdit::TakeTyped(bool takeShown)
{
    m_typing.Finish();
    if (!m_typing.IsChanged() && !takeShown)
        return true;
    SYSTEMTIME date{};
    if (!m_typing.GetDate(shownBase(), date)) {
        const CUnicodeString typed = m_typing.GetText();
        const int part = m_typing.GetCurrentPart();
        m_typing.SetDate(shownBase());
        m_typing.SelectPart(part);
        update();
        AskToRefuse(MSG_QW_INCORRECT_DATE_CONTENT.SubstParam(typed));
        return false;
    }
    writeDate(date);
    return true;
}

void CDateFieldEdit::ShowCalendar()
{
    const QDate shown = date();
    if (shown.isValid())
        m_calendar->setSelectedDate(shown);
    m_popup->adjustSize();
    // Under the editor, its right edge on the editor's.
    const QPoint corner = mapToGlobal(QPoint(width(), height()));
    m_popup->move(corner.x() - m_popup->width(), corner.y());
    m_popup->show();
    m_calendar->setFocus();
}

// ---------------------------------------------------------------- drawing

QRect CDateFieldEdit::buttonRect() const
{
    const int side = std::min(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), width() / 2);
    return QRect(width() - side - 2, 2, side, std::max(height() - 4, 0));
}

QRect CDateFieldEdit::textRect() const
{
    return QRect(kMargin, 0, std::max(buttonRect().left() - 2 * kMargin, 0), height());
}

void CDateFieldEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor back = Wnd::ColorFromRef(m_backColor);
    painter.fillRect(rect(), back);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &painter, this);

    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = buttonRect();
    button.state |= m_popup->isVisible() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
    button.rect = buttonRect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &button, &painter, this);

    // The text centred on its row, the part being typed highlighted.
    const QString shown = text();
    const QRect area = textRect();
    painter.setClipRect(area);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    painter.setPen(Wnd::GetSysColor(Wnd::COLOR_WINDOWTEXT));
    painter.drawText(area.left(), baseline, shown);
    int start = 0, length = 0;
    m_typing.GetPartSpan(m_typing.GetCurrentPart(), start, length);
    if (hasFocus() && length > 0) {
        const int left = area.left() + metrics.horizontalAdvance(shown.left(start));
        const int right = area.left() + metrics.horizontalAdvance(shown.left(start + length));
        const QRect part(left, baseline - metrics.ascent(), right - left, metrics.height());
        painter.fillRect(part, Wnd::GetSysColor(Wnd::COLOR_HIGHLIGHT));
        painter.setPen(Wnd::GetSysColor(Wnd::COLOR_HIGHLIGHTTEXT));
        painter.drawText(left, baseline, shown.mid(start, length));
    }
}

int CDateFieldEdit::positionAt(int x) const
{
    const QString shown = text();
    const QFontMetrics metrics(font());
    const int offset = x - textRect().left();
    for (int i = 0; i < shown.size(); ++i) {
        const int middle = (metrics.horizontalAdvance(shown.left(i)) + metrics.horizontalAdvance(shown.left(i + 1))) / 2;
        if (offset < middle)
            return i;
    }
    return int(shown.size());
}

// ---------------------------------------------------------------- input

bool CDateFieldEdit::event(QEvent* event)
{
    // The keys that move between the parts are the editor's, not shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Backspace:
            if (plain) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void CDateFieldEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter takes the date shown, today for a field without one.
        TakeTyped(true);
        return;
    case Qt::Key_Escape:
        if (m_typing.IsChanged()) {
            Refresh();
            return;
        }
        break;
    case Qt::Key_F4:
        ShowCalendar();
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (modifiers & Qt::AltModifier) {
            ShowCalendar();
            return;
        }
        if (!plain)
            break;
        m_typing.Step(event->key() == Qt::Key_Up ? 1 : -1);
        // A step is a date of its own, at once.
        if (SYSTEMTIME stepped{}; m_typing.GetDate(shownBase(), stepped))
            writeDate(stepped);
        update();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!plain)
            break;
        m_typing.MovePart(event->key() == Qt::Key_Left ? -1 : 1);
        update();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!plain)
            break;
        m_typing.SelectPart(event->key() == Qt::Key_Home ? 0 : m_typing.GetPartCount() - 1);
        update();
        return;
    case Qt::Key_Backspace:
        if (!m_typing.Backspace())
            AskForSound();
        update();
        return;
    default:
        break;
    }
    const QString typed = event->text();
    if (!plain || typed.isEmpty() || !typed.at(0).isPrint()) {
        QWidget::keyPressEvent(event);
        return;
    }
    for (QChar c : typed) {
        const CDateTyping::TTyped result = m_typing.Type(c.unicode());
        if (result == CDateTyping::tyRefused)
            AskForSound();
        else if (result == CDateTyping::tyLastDone)
            TakeTyped(false);
    }
    update();
}

void CDateFieldEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (buttonRect().contains(event->position().toPoint())) {
        ShowCalendar();
        return;
    }
    m_typing.SelectPartAt(positionAt(event->position().toPoint().x()));
    update();
}

void CDateFieldEdit::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void CDateFieldEdit::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The calendar opening takes the focus for a moment only.
    if (event->reason() != Qt::PopupFocusReason && !m_popup->isVisible())
        TakeTyped(false);
    update();
}

bool CDateFieldEdit::focusNextPrevChild(bool next)
{
    // Going from field to field is the view's; the date goes first.
    TakeTyped(false);
    AskForNextField(!next);
    return true;
}
