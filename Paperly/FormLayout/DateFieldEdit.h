#pragma once
// The in-place editor of a date field: the date in the field's picture over
// the field's box, typed part by part, with its drop-down calendar. Digits go
// into the parts in the picture's order, with or without its separators
// (DateTyping.h); Left and Right, Home and End and a click choose a part, Up
// and Down step it. The date goes to the field once it is complete: when its
// last part is filled, on Enter, on Tab and when the editor closes. A date
// the calendar does not have is refused with its message and the field keeps
// what it had. A pick in the calendar and a step go to the field at once.
// The date is drawn in the field's face and size at the view's scale; the
// calendar keeps the editor's own font.
//
// A stored date that cannot be shown (no valid calendar date, or none at
// all) shows today in the editor without writing it: the field changes only
// when the user types, steps or picks a date or takes today with Enter.

#include "DateTyping.h"
#include "FieldEdit.h"

#include "FormDateBlock.h"
#include "TextMetrics.h"
#include "Time.h"

#include <QDate>
#include <QFont>
#include <QWidget>

class QCalendarWidget;

class CDateFieldEdit : public QWidget, public CFieldEdit {
public:
    // The editor over rect in the parent's coordinates, with the focus and
    // the field's date. A field that is not a date field is an internal
    // error.
    CDateFieldEdit(IBlock* block, const NObj::CRect& rect, QWidget* parent, int id, IFieldEditorHost* host);
    // What was typed and not yet taken goes to the field.
    ~CDateFieldEdit() override;

    // 0x00BBGGRR: the calendar's month background and the editor's erase.
    void SetBackColor(uint32_t colour);
    uint32_t GetBackColor() const { return m_backColor; }
    // Nothing when the ratio is the one in use.
    void SetScale(int num, int den);
    // Format, date and font in line with the field; what was typed and not
    // taken is dropped.
    void Refresh();

    // The parts as shown, the part being typed and the date shown (invalid
    // while the parts name no day of the calendar).
    QString text() const;
    int currentPart() const { return m_typing.GetPartCount() ? m_typing.GetCurrentPart() : -1; }
    QDate date() const;
    // The date as a pick in the calendar gives it: to the field at once.
    void PickDate(const QDate& date);
    // The typed date to the field (or, with takeShown, the date shown even
    // when nothing was typed). False when the parts name no day: the refusal
    // is shown and the field's date comes back.
    bool TakeTyped(bool takeShown);

    QCalendarWidget* calendarWidget() const { return m_calendar; }
    // The drop-down calendar under the editor's right edge, on the date shown.
    void ShowCalendar();
    // The calendar's font, kept from construction.
    const QFont& GetCalendarFont() const { return m_calendarFont; }
    // How many times the field's font was made (a new font only when its
    // description changed).
    int GetFontsMade() const { return m_fontsMade; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;

private:
    void OnFieldChanged() override { Refresh(); }
    IFormDateBlock* Field() const;
    // The field's date, or today for a field without one.
    NObj::SYSTEMTIME shownBase() const;
    void writeDate(const NObj::SYSTEMTIME& date);
    QRect buttonRect() const;
    QRect textRect() const;
    // The text position nearest to x.
    int positionAt(int x) const;

    NObj::CUnicodeString m_picture;
    CDateTyping m_typing;
    QWidget* m_popup;
    QCalendarWidget* m_calendar;
    uint32_t m_backColor;
    QFont m_calendarFont;
    CLogFont m_fontDescription;
    int m_fontsMade = 0;
    // Changes made in one editor undo in one step.
    int m_mergeKey;
};

// A date editor's date as the field's record: the time of day of base kept.
NObj::SYSTEMTIME ToSystemTime(const QDate& date, const NObj::SYSTEMTIME& base);
QDate ToQDate(const NObj::SYSTEMTIME& date);
