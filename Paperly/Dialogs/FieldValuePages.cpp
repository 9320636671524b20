#include "FieldValuePages.h"

#include "DateFormat.h"
#include "FieldEditRules.h"
#include "FileDialogExt.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "MessageHandlers.h"
#include "Messages.h"

#include "Wnd/Controls.h"
#include "Wnd/RichEdit.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

using NObj::CMessage;
using NObj::CUnicodeString;

CMessage MSG_QW_REPLACE_LIST(u"MSG_QW_REPLACE_LIST", 0);
CMessage MSG_QW_DONT_USE_LIST(u"MSG_QW_DONT_USE_LIST", 0);
CMessage MSG_QW_USE_LIST(u"MSG_QW_USE_LIST", 0);
CMessage MSG_QW_USE_LIST_ONLY(u"MSG_QW_USE_LIST_ONLY", 0);

namespace {

void Enable(QWidget* control, bool enabled)
{
    NOBJ_ASSERT(control != nullptr);
    if (control)
        control->setEnabled(enabled);
}

} // namespace

// ---------------------------------------------------------------- number

CNumberPropPage::CNumberPropPage(CFormatContext& context) : CBlocksPropertyPage(context, u"IDD_QW_PROP_NUMBER") {}

bool CNumberPropPage::OnInitDialog()
{
    auto* spin = dynamic_cast<Wnd::UpDown*>(Item(kDigitsSpin));
    NOBJ_ASSERT(spin != nullptr);
    spin->SetBuddy(Item(kDigits));
    spin->SetRange(0, 10);
    if (auto* separator = ItemAs<QLineEdit>(kSeparator))
        separator->setMaxLength(1);
    return CBlocksPropertyPage::OnInitDialog();
}

void CNumberPropPage::ExchangeData(CDataExchangeExt& dx)
{
    CBlocksPropertyPage::ExchangeData(dx);
    if (IsStale(dx))
        return;
    CPropertyMask& common = m_context.uniform;
    if (dx.Mode() == CDataExchangeExt::modeValidate)
        if (const CMessage* problem = NumberSeparatorProblem(GetDlgItemUnicodeText(this, kSeparator),
                                                             common.Test(PROP_SEPARATOR)))
            FailWith(dx, kSeparator, *problem);
    DDX_FormatText(dx, kSeparator, m_context.separator, common, PropertyBit(PROP_SEPARATOR));
    DDX_FormatCheck(dx, kDisplay, m_context.displaySeparator, common, PropertyBit(PROP_DISPLAY_SEPARATOR));
    DDX_FormatSpin(dx, kDigitsSpin, m_context.digitsAfterSeparator, common, PropertyBit(PROP_DIGITS_AFTER_SEPARATOR));
}

void CNumberPropPage::UpdateControls()
{
    EnableByProperty(kDigits, PROP_DIGITS_AFTER_SEPARATOR);
    EnableByProperty(kDigitsSpin, PROP_DIGITS_AFTER_SEPARATOR);
    EnableByProperty(kSeparator, PROP_SEPARATOR);
    EnableByProperty(kDisplay, PROP_DISPLAY_SEPARATOR);
}

// ---------------------------------------------------------------- list

CListPropPage::CListPropPage(CFormatContext& context) : CBlocksPropertyPage(context, u"IDD_QW_PROP_LIST") {}

bool CListPropPage::OnInitDialog()
{
    const std::pair<int, const CMessage*> uses[] = {
        {0, &MSG_QW_DONT_USE_LIST}, {1, &MSG_QW_USE_LIST}, {2, &MSG_QW_USE_LIST_ONLY}};
    auto* use = ItemAs<QComboBox>(kUse);
    NOBJ_ASSERT(use != nullptr);
    for (const auto& [value, text] : uses)
        AddComboItem(use, value, text->UnicodeStr());
    // Made again with each window: the old ones stay tied to theirs until those are gone.
    m_value = std::make_unique<CUnicodeRichEdit>();
    m_value->ReplaceDlgItem(kValue, this);
    m_values = std::make_unique<CUnicodeListBox>();
    const bool taken = m_values->SubclassDlgItem(kValues, this);
    NOBJ_ASSERT(taken);
    // Ctrl+Enter adds the value wherever the focus is on the page.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    return CBlocksPropertyPage::OnInitDialog();
}

void CListPropPage::OnDestroy()
{
    for (QWidget* child : findChildren<QWidget*>())
        child->removeEventFilter(this);
    CBlocksPropertyPage::OnDestroy();
}

QListWidget* CListPropPage::List() const
{
    return m_values ? m_values->GetSafeHwnd() : nullptr;
}

int CListPropPage::Selected() const
{
    return List() ? Wnd::CurSel(List()) : -1;
}

void CListPropPage::ShowValues(int select)
{
    QListWidget* list = List();
    if (!list)
        return;
    m_values->UpdateItemCount();
    Wnd::SetCurSel(list, select);
    list->viewport()->update();
}

void CListPropPage::ExchangeData(CDataExchangeExt& dx)
{
    CBlocksPropertyPage::ExchangeData(dx);
    if (IsStale(dx))
        return;
    CPropertyMask& common = m_context.uniform;
    DDX_FormatCBIndex(dx, kUse, m_context.listUseMode, common, PropertyBit(PROP_LIST_USE_MODE));
    DDX_FormatCheck(dx, kSort, m_context.sortList, common, PropertyBit(PROP_SORT_LIST));
    QListWidget* list = List();
    if (!list) {
        NObj::GenerateInternalError(NObj::ieAssert, u"value list", kPropertiesDialogSource, __LINE__, 0);
        return;
    }
    if (dx.Mode() == CDataExchangeExt::modeWrite) {
        // Fields whose lists differ show one of them.
        m_values->strings = m_context.listValues;
        if (list->count() != m_values->strings.Size()) {
            list->clear();
            m_values->UpdateItemCount();
        }
        list->viewport()->update();
    } else if (dx.Mode() == CDataExchangeExt::modeRead) {
        if (!EqualStringArrays(m_values->strings, m_context.listValues)) {
            m_context.listValues = m_values->strings;
            common.Add(PropertyBit(PROP_LIST_VALUES));
        }
    }
}

void CListPropPage::Add()
{
    const int select = AddListValue(m_values->strings, m_value->GetText());
    ShowValues(select);
    m_value->SetText(CUnicodeString());
    m_value->SetFocus();
}

void CListPropPage::Delete()
{
    ShowValues(DeleteListValue(m_values->strings, Selected()));
}

void CListPropPage::ChooseFile()
{
    // As the open dialog keeps the folder of the last value file.
    static CFileTypeFilterList types = [] {
        CFileTypeFilterList list;
        list.filters.Add(CFileTypeFilter{0, u"Text files (*.txt)", u"*.txt", CUnicodeString()});
        list.filters.Add(CFileTypeFilter{0, u" All files (*.*)", u"*.*", CUnicodeString()});
        return list;
    }();
    COpenFileDialog dialog(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, CUnicodeString(), CUnicodeString(), &types, this);
    if (dialog.DoModal() != IDOK)
        return;
    const CUnicodeString path = dialog.GetFilePath();
    if (!path.IsEmpty())
        ImportFile(path);
}

void CListPropPage::ImportFile(const CUnicodeString& path)
{
    if (m_values->strings.Size() > 0 &&
        NObj::MessageBoxW(MSG_QW_REPLACE_LIST, NObj::mbOkCancel | NObj::mbIconQuestion) != NObj::idOk)
        return;
    // Read whole before the list is touched: a file that fails keeps the values.
    CStrings values;
    try {
        values = ReadValueFile(path);
    } catch (NObj::CException* e) {
        e->Warning();
        e->Delete();
        return;
    }
    m_values->strings = values;
    ShowValues(-1);
    RefreshControls();
}

bool CListPropPage::OnCommand(int id, int code, QWidget* control)
{
    if (code == Wnd::bnClicked) {
        switch (id) {
        case kAdd:
            Add();
            break;
        case kDelete:
            Delete();
            break;
        case kUp:
            m_values->MoveSelectionUp();
            break;
        case kDown:
            m_values->MoveSelectionDown();
            break;
        case kFromFile:
            ChooseFile();
            break;
        default:
            return CBlocksPropertyPage::OnCommand(id, code, control);
        }
        RefreshControls();
        return true;
    }
    return CBlocksPropertyPage::OnCommand(id, code, control);
}

bool CListPropPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            if (m_value && !m_value->GetText().IsEmpty()) {
                Add();
                RefreshControls();
            }
            return true;
        }
    }
    return CBlocksPropertyPage::eventFilter(watched, event);
}

void CListPropPage::UpdateControls()
{
    EnableByProperty(kUse, PROP_LIST_USE_MODE);
    const int use = GetSelectedComboItemData(ItemAs<QComboBox>(kUse));
    const bool values = (use == 1 || use == 2) && !IsLocked(PROP_LIST_VALUES);
    const int selected = Selected();
    const int count = m_values ? m_values->strings.Size() : 0;
    if (m_value && m_value->GetSafeHwnd())
        m_value->GetSafeHwnd()->setEnabled(values);
    Enable(List(), values);
    Enable(Item(kFromFile), values);
    Enable(Item(kAdd), values && m_value && !m_value->GetText().IsEmpty());
    Enable(Item(kDelete), values && selected >= 0 && selected < count);
    Enable(Item(kUp), values && CanMoveUp(selected, count));
    Enable(Item(kDown), values && CanMoveDown(selected, count));
    Enable(Item(kSort), true);
}

// ---------------------------------------------------------------- date

CDatePropPage::CDatePropPage(CFormatContext& context) : CBlocksPropertyPage(context, u"IDD_QW_PROP_DATE")
{
    SetControlStyle(kSeparator, Wnd::csEditable | Wnd::csSorted);
    SetControlStyle(kYearDigits, Wnd::csSorted);
}

bool CDatePropPage::OnInitDialog()
{
    auto* digits = ItemAs<QComboBox>(kYearDigits);
    auto* separators = ItemAs<QComboBox>(kSeparator);
    NOBJ_ASSERT(digits != nullptr && separators != nullptr);
    AddComboItem(digits, 2, u"2");
    AddComboItem(digits, 4, u"4");
    const CUnicodeString chars = GetDateSeparatorChars();
    for (int i = 0; i < chars.Length(); ++i)
        Wnd::AddString(separators, Unsup::ToQt(chars.Mid(i, 1)));
    separators->setInsertPolicy(QComboBox::NoInsert);
    separators->setCurrentIndex(-1);
    FillFormats();
    return CBlocksPropertyPage::OnInitDialog();
}

void CDatePropPage::FillFormats()
{
    auto* formats = ItemAs<QComboBox>(kFormat);
    auto* digits = ItemAs<QComboBox>(kYearDigits);
    auto* separators = ItemAs<QComboBox>(kSeparator);
    if (!formats || !digits || !separators)
        return;
    const int index = Wnd::CurSel(formats);
    formats->clear();
    const int chosen = Wnd::CurSel(separators);
    const CUnicodeString separator =
        chosen >= 0 ? Unsup::FromQt(separators->itemText(chosen)) : GetDateSeparatorChars().Left(1);
    const int yearDigits = Wnd::CurSel(digits) >= 0 ? GetSelectedComboItemData(digits) : 4;
    for (const CDateFormatItem& item : DateFormatItems(separator, yearDigits))
        AddComboItem(formats, item.order, item.pattern);
    Wnd::SetCurSel(formats, index);
}

void CDatePropPage::SeparatorTyped()
{
    auto* separators = ItemAs<QComboBox>(kSeparator);
    std::vector<CUnicodeString> items;
    for (int i = 0; i < separators->count(); ++i)
        items.push_back(Unsup::FromQt(separators->itemText(i)));
    const int current = separators->currentIndex();
    const CSeparatorTyped typed = TypeSeparator(items, Unsup::FromQt(separators->currentText()), current,
                                                GetDateSeparatorChars().Length());
    QSignalBlocker quiet(separators);
    if (int(items.size()) != separators->count() || Unsup::FromQt(separators->itemText(0)) != items[0]) {
        separators->clear();
        // Inserted, not added: the extra separator stays at the top of the sorted list.
        for (size_t i = 0; i < items.size(); ++i)
            separators->insertItem(int(i), Unsup::ToQt(items[i]));
    }
    separators->setCurrentIndex(typed.select);
    if (typed.select >= 0)
        separators->setEditText(separators->itemText(typed.select));
    if (typed.refill)
        FillFormats();
}

void CDatePropPage::ExchangeData(CDataExchangeExt& dx)
{
    CBlocksPropertyPage::ExchangeData(dx);
    if (IsStale(dx))
        return;
    CPropertyMask& common = m_context.uniform;
    DDX_FormatCBIndex(dx, kYearDigits, m_context.yearDigits, common, PropertyBit(PROP_YEAR_DIGITS));
    DDX_FormatComboText(dx, kSeparator, m_context.separator, common, PropertyBit(PROP_SEPARATOR));
    DDX_FormatCBIndex(dx, kFormat, m_context.dateOrder, common, PropertyBit(PROP_DATE_ORDER));
    DDX_FormatCheck(dx, kDisplay, m_context.displaySeparator, common, PropertyBit(PROP_DISPLAY_SEPARATOR));
    if (dx.Mode() == CDataExchangeExt::modeWrite)
        FillFormats();
}

bool CDatePropPage::OnCommand(int id, int code, QWidget* control)
{
    if (id == kSeparator && code == Wnd::cbnEditChange)
        SeparatorTyped();
    else if ((id == kFormat || id == kYearDigits || id == kSeparator) && code == Wnd::cbnSelChange)
        FillFormats();
    return CBlocksPropertyPage::OnCommand(id, code, control);
}

void CDatePropPage::UpdateControls()
{
    auto* digits = ItemAs<QComboBox>(kYearDigits);
    if (GetSelectedComboItemData(ItemAs<QComboBox>(kFormat)) == doYearMonth) {
        // A year and a month only: the year is written whole.
        Wnd::SetCurSel(digits, 1);
        Enable(digits, false);
    } else {
        EnableByProperty(kYearDigits, PROP_YEAR_DIGITS);
    }
    EnableByProperty(kSeparator, PROP_SEPARATOR);
    EnableByProperty(kFormat, PROP_DATE_ORDER);
    EnableByProperty(kDisplay, PROP_DISPLAY_SEPARATOR);
}
