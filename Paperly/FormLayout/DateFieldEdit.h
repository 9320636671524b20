#pragma once
// The in-place editor of a date field: a date editor with its drop-down
// calendar over the field's box. The field's picture is the display format,
// the date is typed part by part or picked in the calendar, and every change
// goes to the field at once. The date text is drawn in the field's face and
// size at the view's scale; the calendar keeps the control's own font.
//
// A stored date that cannot be shown (no valid calendar date, or none at
// all) shows today in the editor without writing it: the field changes only
// when the user changes the date, picks it in the calendar or takes it with
// Enter.

#include "FieldEdit.h"

#include "FormDateBlock.h"
#include "TextMetrics.h"
#include "Time.h"

#include <QDateEdit>
#include <QFont>

class CDateFieldEdit : public QDateEdit, public CFieldEdit {
public:
    // The editor over rect in the parent's coordinates, with the focus and
    // the field's date. A field that is not a date field is an internal
    // error.
    CDateFieldEdit(IBlock* block, const NObj::CRect& rect, QWidget* parent, int id, IFieldEditorHost* host);
    ~CDateFieldEdit() override;

    // 0x00BBGGRR: the calendar's month background and the editor's erase.
    void SetBackColor(uint32_t colour);
    uint32_t GetBackColor() const { return m_backColor; }
    // Nothing when the ratio is the one in use.
    void SetScale(int num, int den);
    // Format, date and font in line with the field.
    void Refresh();

    // The editor's date to the field.
    void OnDateTimeChange();

    // The calendar's font, kept from construction.
    const QFont& GetCalendarFont() const { return m_calendarFont; }
    // How many times the field's font was made (a new font only when its
    // description changed).
    int GetFontsMade() const { return m_fontsMade; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void OnFieldChanged() override { Refresh(); }
    IFormDateBlock* Field() const;

    uint32_t m_backColor;
    QFont m_calendarFont;
    CLogFont m_fontDescription;
    int m_fontsMade = 0;
    // Changes typed in one editor undo in one step.
    int m_mergeKey;
    // Set while the editor sets its own date.
    bool m_showing = false;
};

// A date editor's date as the field's record: the time of day of base kept.
NObj::SYSTEMTIME ToSystemTime(const QDate& date, const NObj::SYSTEMTIME& base);
QDate ToQDate(const NObj::SYSTEMTIME& date);
