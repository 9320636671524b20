// The in-place editor of date fields.

#include "DateFieldEdit.h"

#include "BlockLayout.h"
#include "DateText.h"
#include "DcText.h"
#include "FieldEditRules.h"
#include "WindowAdapters.h"

#include "ERRORS.h"

#include "Wnd/Application.h"
#include "Wnd/DeviceFont.h"
#include "Wnd/SystemMetrics.h"
#include "Wnd/ToolkitTexts.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>

using NObj::CRect;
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
    : QDateEdit(parent), CFieldEdit(block, parent, host),
      m_backColor(Wnd::RefFromColor(Wnd::GetSysColor(Wnd::COLOR_WINDOW))), m_mergeKey(NextMergeKey())
{
    Field();
    setObjectName(QString::number(id));
    setCalendarPopup(true);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // Every date the calendar knows; the field's own limits are its check.
    setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
    // Every property set, so that the editor's own font does not reach the calendar.
    m_calendarFont = font();
    m_calendarFont.setResolveMask(QFont::AllPropertiesResolved);
    calendarWidget()->setFont(m_calendarFont);
    // The month's names are the interface's; the field shows the user's.
    calendarWidget()->setLocale(Wnd::InterfaceLocale());
    QObject::connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!m_showing)
            Wnd::Protect([this] { OnDateTimeChange(); });
    });
    // Today, shown for a field without a date, is taken by picking it.
    QObject::connect(calendarWidget(), &QCalendarWidget::clicked, this, [this] {
        if (!IsValidDate(Field()->GetDate()))
            Wnd::Protect([this] { OnDateTimeChange(); });
    });
    show();
    setFocus();
    Advise();
    Refresh();
}

CDateFieldEdit::~CDateFieldEdit()
{
    Unadvise();
}

IFormDateBlock* CDateFieldEdit::Field() const
{
    auto* field = dynamic_cast<IFormDateBlock*>(GetBlock());
    NOBJ_ASSERT(field != nullptr);
    return field;
}

void CDateFieldEdit::SetBackColor(uint32_t colour)
{
    m_backColor = colour;
    const QColor c = Wnd::ColorFromRef(colour);
    QPalette month = calendarWidget()->palette();
    month.setColor(QPalette::Base, c);
    calendarWidget()->setPalette(month);
    QPalette own = palette();
    own.setColor(QPalette::Base, c);
    own.setColor(QPalette::Window, c);
    setPalette(own);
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
    IFormDateBlock* field = Field();
    NObj::CUnicodeString picture;
    field->GetDateFormat(picture);
    CBusyGuard showing(m_showing);
    setDisplayFormat(Unsup::ToQt(GetDateEditFormat(picture)));

    // A date that cannot be shown shows today; the field keeps what it holds.
    const SYSTEMTIME& stored = field->GetDate();
    const QDate shown = ToQDate(IsValidDate(stored) ? stored : Today());
    NOBJ_ASSERT(shown.isValid());
    if (date() != shown)
        setDate(shown);

    const CLogFont font = GetBlockLogFont(logicalDpiY(), GetScaleNumerator(), GetScaleDenominator(), Format());
    if (m_fontsMade == 0 || !(font == m_fontDescription)) {
        m_fontDescription = font;
        ++m_fontsMade;
        setFont(Wnd::DeviceFont(Unsup::ToWnd(font), this).Font());
        calendarWidget()->setFont(m_calendarFont);
    }
}

void CDateFieldEdit::OnDateTimeChange()
{
    const QDate picked = date();
    NOBJ_ASSERT(picked.isValid());
    IFormDateBlock* field = Field();
    CBusyGuard busy(m_busy);
    field->SetDate(ToSystemTime(picked, IsValidDate(field->GetDate()) ? field->GetDate() : Today()), m_mergeKey);
}

void CDateFieldEdit::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), Wnd::ColorFromRef(m_backColor));
    }
    QDateEdit::paintEvent(event);
}

void CDateFieldEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter takes the date shown, today for a field without one.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !IsValidDate(Field()->GetDate()))
        Wnd::Protect([this] { OnDateTimeChange(); });
    QDateEdit::keyPressEvent(event);
}

bool CDateFieldEdit::focusNextPrevChild(bool next)
{
    // Going from field to field is the view's.
    AskForNextField(!next);
    return true;
}
