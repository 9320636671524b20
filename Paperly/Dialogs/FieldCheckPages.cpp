#include "FieldCheckPages.h"

#include "DateFormat.h"
#include "FolderDialog.h"
#include "FormNumberBlock.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Messages.h"

#include "Wnd/Controls.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

using NObj::CMessage;
using NObj::CUnicodeString;

CMessage MSG_QW_CT_CHECKMARK(u"MSG_QW_CT_CHECKMARK", 0);
CMessage MSG_QW_CT_CROSS(u"MSG_QW_CT_CROSS", 0);
CMessage MSG_QW_CT_SQUARE_FILLED(u"MSG_QW_CT_SQUARE_FILLED", 0);
CMessage MSG_QW_CT_CIRCLE_FILLED(u"MSG_QW_CT_CIRCLE_FILLED", 0);

// ---------------------------------------------------------------- checkmark

CCheckmarkPropPage::CCheckmarkPropPage(CFormatContext& context)
    : CBlocksPropertyPage(context, u"IDD_QW_PROP_CHECKMARK")
{
}

bool CCheckmarkPropPage::OnInitDialog()
{
    const std::pair<int, const CMessage*> symbols[] = {{0, &MSG_QW_CT_CHECKMARK},
                                                       {1, &MSG_QW_CT_CROSS},
                                                       {5, &MSG_QW_CT_SQUARE_FILLED},
                                                       {6, &MSG_QW_CT_CIRCLE_FILLED}};
    auto* list = ItemAs<QComboBox>(kSymbol);
    NOBJ_ASSERT(list != nullptr);
    for (const auto& [code, text] : symbols)
        AddComboItem(list, code, text->UnicodeStr());
    return CBlocksPropertyPage::OnInitDialog();
}

void CCheckmarkPropPage::ExchangeData(CDataExchangeExt& dx)
{
    CBlocksPropertyPage::ExchangeData(dx);
    if (IsStale(dx))
        return;
    DDX_FormatCBIndex(dx, kSymbol, m_context.checkmarkType, m_context.uniform, PropertyBit(PROP_CHECKMARK_TYPE));
}

void CCheckmarkPropPage::UpdateControls()
{
    EnableByProperty(kSymbol, PROP_CHECKMARK_TYPE);
}

// ---------------------------------------------------------------- checkmark group

CRadioGroupPropPage::CRadioGroupPropPage(CFormatContext& context)
    : CBlocksPropertyPage(context, u"IDD_QW_PROP_RADIOGROUP")
{
}

bool CRadioGroupPropPage::OnInitDialog()
{
    m_members = std::make_unique<CUnicodeListBox>();
    const bool taken = m_members->SubclassDlgItem(kMembers, this);
    NOBJ_ASSERT(taken);
    return CBlocksPropertyPage::OnInitDialog();
}

int CRadioGroupPropPage::Selected() const
{
    return m_members && m_members->GetSafeHwnd() ? Wnd::CurSel(m_members->GetSafeHwnd()) : -1;
}

void CRadioGroupPropPage::ExchangeData(CDataExchangeExt& dx)
{
    CBlocksPropertyPage::ExchangeData(dx);
    if (IsStale(dx))
        return;
    DDX_FormatListBox(dx, kMembers, m_context.groupMembers, m_context.uniform, PropertyBit(PROP_GROUP_MEMBERS));
}

bool CRadioGroupPropPage::OnCommand(int id, int code, QWidget* control)
{
    if (code == Wnd::bnClicked && (id == kUp || id == kDown)) {
        if (id == kUp)
            m_members->MoveSelectionUp();
        else
            m_members->MoveSelectionDown();
        RefreshControls();
        return true;
    }
    return CBlocksPropertyPage::OnCommand(id, code, control);
}

void CRadioGroupPropPage::UpdateControls()
{
    EnableByProperty(kMembers, PROP_GROUP_MEMBERS);
    const bool locked = IsLocked(PROP_GROUP_MEMBERS);
    const int count = m_members ? m_members->strings.Size() : 0;
    Item(kUp)->setEnabled(!locked && CanMoveUp(Selected(), count));
    Item(kDown)->setEnabled(!locked && CanMoveDown(Selected(), count));
}

// ---------------------------------------------------------------- the date edit

bool CDateEdit::SubclassDlgItem(int id, QWidget* dialog)
{
    auto* edit = qobject_cast<QLineEdit*>(Wnd::FindItem(dialog, id));
    if (!edit)
        return false;
    if (m_edit)
        m_edit->removeEventFilter(this);
    m_edit = edit;
    edit->installEventFilter(this);
    return true;
}

bool CDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        switch (DateEditKeyAction(m_dateMode, key->key(), text.isEmpty() ? 0 : text.at(0).unicode())) {
        case TDateEditKey::empty:
            if (m_date)
                *m_date = NObj::SYSTEMTIME{};
            m_edit->clear();
            return true;
        case TDateEditKey::ignore:
            return true;
        case TDateEditKey::edit:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A click only focuses: the caret stays where it was.
        m_edit->setFocus(Qt::MouseFocusReason);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- check

CCheckPropPage::CCheckPropPage(CFormatContext& context) : CBlocksPropertyPage(context, u"IDD_QW_PROP_CHECK") {}

bool CCheckPropPage::OnInitDialog()
{
    m_mode = CheckPageMode(m_context.kinds, m_context.uniform);
    const bool taken = m_fromEdit.SubclassDlgItem(kFrom, this) && m_toEdit.SubclassDlgItem(kTo, this);
    NOBJ_ASSERT(taken);
    ShowMode();
    return CBlocksPropertyPage::OnInitDialog();
}

void CCheckPropPage::Refresh()
{
    if (!HasWindow())
        return;
    m_mode = CheckPageMode(m_context.kinds, m_context.uniform);
    ShowMode();
    CBlocksPropertyPage::Refresh();
}

void CCheckPropPage::ShowMode()
{
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const int id = Wnd::ControlId(child);
        bool shown = true;
        if (m_mode == checkRequiredOnly)
            shown = id == kRequired;
        else if (m_mode == checkNumberRange)
            shown = id != kFromCalendar && id != kToCalendar;
        child->setVisible(shown);
    }
    m_fromEdit.SetDateMode(m_mode == checkDateRange);
    m_toEdit.SetDateMode(m_mode == checkDateRange);
}

void CCheckPropPage::ShowDates()
{
    if (m_mode != checkDateRange) {
        NObj::GenerateInternalError(NObj::ieAssert, u"date mode", kPropertiesDialogSource, __LINE__, 0);
        return;
    }
    const CUnicodeString pattern = DateFormatToPattern(CDateFormatInfo());
    SetDlgItemUnicodeText(this, kFrom, FormatDate(m_minimum, pattern));
    SetDlgItemUnicodeText(this, kTo, FormatDate(m_maximum, pattern));
}

void CCheckPropPage::ExchangeData(CDataExchangeExt& dx)
{
    CBlocksPropertyPage::ExchangeData(dx);
    if (IsStale(dx))
        return;
    DDX_FormatCheck(dx, kRequired, m_context.required, m_context.uniform, PropertyBit(PROP_REQUIRED));
    switch (m_mode) {
    case checkRequiredOnly:
        break;
    case checkNumberRange:
        ExchangeNumbers(dx);
        break;
    case checkDateRange:
        ExchangeDates(dx);
        break;
    default:
        NObj::GenerateInternalError(NObj::ieAssert, u"check mode", kPropertiesDialogSource, __LINE__, 0);
    }
}

void CCheckPropPage::ExchangeNumbers(CDataExchangeExt& dx)
{
    CPropertyMask& common = m_context.uniform;
    // Another selection's entries are neither checked nor read.
    if (dx.Mode() == CDataExchangeExt::modeValidate && GetStamp() == m_context.orderText) {
        auto* number = dynamic_cast<IFormNumberBlock*>(m_context.oneField);
        if (!number) {
            NObj::GenerateInternalError(NObj::ieAssert, u"number field", kPropertiesDialogSource, __LINE__, 0);
            return;
        }
        const CRangeProblem problem = NumberRangeProblem(
            GetDlgItemUnicodeText(this, kFrom), GetDlgItemUnicodeText(this, kTo), number->GetDecimalSeparator());
        if (problem.message)
            FailWith(dx, problem.onFrom ? kFrom : kTo, *problem.message);
    }
    DDX_FormatText(dx, kFrom, m_context.minimumText, common, PropertyBit(PROP_MINIMUM));
    DDX_FormatText(dx, kTo, m_context.maximumText, common, PropertyBit(PROP_MAXIMUM));
}

void CCheckPropPage::ExchangeDates(CDataExchangeExt& dx)
{
    CPropertyMask& common = m_context.uniform;
    switch (dx.Mode()) {
    case CDataExchangeExt::modeValidate:
        if (DateRangeFails(m_minimum, m_maximum))
            FailWith(dx, kFrom, MSG_QW_FIRST_VALUE_LARGER_THAN_SECOND);
        break;
    case CDataExchangeExt::modeWrite:
        m_minimum = m_context.minimumDate;
        m_maximum = m_context.maximumDate;
        ShowDates();
        break;
    case CDataExchangeExt::modeRead:
        if (!SameDay(m_minimum, m_context.minimumDate)) {
            m_context.minimumDate = m_minimum;
            common.Add(PropertyBit(PROP_MINIMUM));
        }
        if (!SameDay(m_maximum, m_context.maximumDate)) {
            m_context.maximumDate = m_maximum;
            common.Add(PropertyBit(PROP_MAXIMUM));
        }
        break;
    default:
        NObj::GenerateInternalError(NObj::ieAssert, u"exchange mode", kPropertiesDialogSource, __LINE__, 0);
    }
}

void CCheckPropPage::PickDate(NObj::SYSTEMTIME& date)
{
    if (m_mode != checkDateRange) {
        NObj::GenerateInternalError(NObj::ieAssert, u"date mode", kPropertiesDialogSource, __LINE__, 0);
        return;
    }
    CMonthCalWnd calendar(&date, this);
    calendar.DoModal();
    ShowDates();
}

bool CCheckPropPage::OnCommand(int id, int code, QWidget* control)
{
    if (code == Wnd::bnClicked && (id == kFromCalendar || id == kToCalendar)) {
        PickDate(id == kFromCalendar ? m_minimum : m_maximum);
        RefreshControls();
        return true;
    }
    return CBlocksPropertyPage::OnCommand(id, code, control);
}

void CCheckPropPage::UpdateControls()
{
    EnableByProperty(kRequired, PROP_REQUIRED);
    for (int id : {kFrom, kFromCalendar})
        EnableByProperty(id, PROP_MINIMUM);
    for (int id : {kTo, kToCalendar})
        EnableByProperty(id, PROP_MAXIMUM);
}
