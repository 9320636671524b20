#include "OptionsSheets.h"

#include "DataExchange.h"
#include "DateFormat.h"
#include "ShellSettings.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Messages.h"
#include "ResourceInfo.h"

#include "Automation/DateSerial.h"
#include "Wnd/Controls.h"
#include "Wnd/DialogTemplate.h"

#include <QComboBox>
#include <QListWidget>

#include <cmath>

using NObj::CMessage;
using NObj::CUnicodeString;

CMessage MSG_QW_OPTIONS_SHEET_TITLE(u"MSG_QW_OPTIONS_SHEET_TITLE", 0);
CMessage MSG_QW_SETTINGS_SHEET_TITLE(u"MSG_QW_SETTINGS_SHEET_TITLE", 0);
CMessage MSG_QW_EDIT_BACKGROUND_COLOR(u"MSG_QW_EDIT_BACKGROUND_COLOR", 0);
CMessage MSG_QW_EDIT_NORMAL_BLOCK_COLOR(u"MSG_QW_EDIT_NORMAL_BLOCK_COLOR", 0);
CMessage MSG_QW_EDIT_UNFILLED_BLOCK_COLOR(u"MSG_QW_EDIT_UNFILLED_BLOCK_COLOR", 0);
CMessage MSG_QW_EDIT_READONLY_BLOCK_COLOR(u"MSG_QW_EDIT_READONLY_BLOCK_COLOR", 0);
CMessage MSG_QW_EDIT_ERROR_BLOCK_COLOR(u"MSG_QW_EDIT_ERROR_BLOCK_COLOR", 0);

namespace {

// A number shown as the text of a drop-down list's entry. Write selects the
// entry of exactly that text, or none; read takes the selected text and
// keeps the value when nothing is selected, so a stored value the list
// does not offer survives a confirmed sheet.
void DDX_IntAsComboText(CDataExchangeExt& dx, int id, int& value)
{
    auto* combo = qobject_cast<QComboBox*>(dx.PrepareCtrl(id, false));
    NOBJ_ASSERT(combo != nullptr);
    if (dx.Mode() == CDataExchangeExt::modeWrite) {
        SelectComboText(combo, NObj::UnicodeStr(value));
    } else if (dx.Mode() == CDataExchangeExt::modeRead) {
        const int selected = Wnd::CurSel(combo);
        if (selected >= 0) {
            bool ok = false;
            const int number = combo->itemText(selected).toInt(&ok);
            NOBJ_ASSERT(ok);
            value = number;
        }
    }
}

const CRadioValue kPrintModes[] = {{CPrintPage::kAll, 0}, {CPrintPage::kTemplate, 1}, {0, 0}};

void SetCaptionFromString(QWidget* page, int id, int stringId)
{
    CUnicodeString text;
    NOBJ_ASSERT(NObj::LoadStringW(stringId, text));
    SetDlgItemUnicodeText(page, id, text);
}

} // namespace

// ---------------------------------------------------------------- without a window

CUnicodeString PageClassNameToOpen(int pageToOpen, const CUnicodeString& remembered)
{
    switch (pageToOpen) {
    case kGeneralPageId: return u"CGeneralPage";
    case kPrintPageId: return u"CPrintPage";
    case kUpdatePageId: return u"CUpdatePage";
    case kDocumentPanePageId: return u"CDocumentPanePage";
    case kVBScriptPageId: return u"CVBScriptFunPage";
    case kDebuggerPageId: return u"CDebuggerPage";
    case kRememberedPageId: return remembered;
    default:
        NOBJ_ASSERT(!"unknown page identifier");
        return {};
    }
}

CUpdateDates ConfirmedUpdateDates(double lastUpdate, int rate)
{
    // The day part of a day number lies towards zero, also before the epoch.
    const double day = std::trunc(lastUpdate);
    return {day, day + rate};
}

CUnicodeString UpdateDateText(double date)
{
    const Automation::SDateParts parts = Automation::PartsFromDate(std::trunc(date));
    NObj::SYSTEMTIME day{};
    day.wYear = static_cast<uint16_t>(parts.year);
    day.wMonth = static_cast<uint16_t>(parts.month);
    day.wDay = static_cast<uint16_t>(parts.day);
    return FormatDate(day, DateFormatToPattern(CDateFormatInfo()));
}

// ---------------------------------------------------------------- pages

CGeneralPage::CGeneralPage(ShellSettings& settings)
    : CNimboPropertyPage(u"IDD_QW_CONFIG_GENERAL"), m_settings(settings)
{
    SetControlStyle(kLanguage, Wnd::csSorted);
    m_colorList.SetColorButton(&m_colorButton);
    m_colorList.AddItem(MSG_QW_EDIT_BACKGROUND_COLOR.UnicodeStr(), &settings.EditBkColor);
    m_colorList.AddItem(MSG_QW_EDIT_NORMAL_BLOCK_COLOR.UnicodeStr(), &settings.NormalBlockColor);
    m_colorList.AddItem(MSG_QW_EDIT_UNFILLED_BLOCK_COLOR.UnicodeStr(), &settings.UnfilledBlockColor);
    m_colorList.AddItem(MSG_QW_EDIT_READONLY_BLOCK_COLOR.UnicodeStr(), &settings.ReadOnlyBlockColor);
    m_colorList.AddItem(MSG_QW_EDIT_ERROR_BLOCK_COLOR.UnicodeStr(), &settings.ErrorBlockColor);
}

bool CGeneralPage::OnInitDialog()
{
    // The controls exist from here on: nothing reaches the page before.
    m_colorButton.SubclassDlgItem(kColorButton, this);
    m_colorList.SubclassDlgItem(kColorList, this);
    m_language.SubclassDlgItem(kLanguage, this);
    m_colorList.FillItems();
    Wnd::SetCurSel(ItemAs<QListWidget>(kColorList), 0);
    auto* widths = ItemAs<QComboBox>(kFrameWidth);
    NOBJ_ASSERT(widths != nullptr);
    for (const char16_t* width : {u"1", u"2", u"3"})
        Wnd::AddString(widths, QString::fromUtf16(width));
    m_language.FillLanguages();
    return CNimboPropertyPage::OnInitDialog();
}

void CGeneralPage::ExchangeData(CDataExchangeExt& dx)
{
    m_language.ExchangeData(dx);
    m_colorList.ExchangeData(dx);
    DDX_IntAsComboText(dx, kFrameWidth, m_settings.BorderThickness);
}

CPrintPage::CPrintPage(ShellSettings& settings) : CNimboPropertyPage(u"IDD_QW_CONFIG_PRINTING"), m_settings(settings)
{
}

void CPrintPage::ExchangeData(CDataExchangeExt& dx)
{
    int mode = m_settings.PrintMode;
    DDX_RadioValues(dx, kPrintModes, mode);
    if (dx.Mode() == CDataExchangeExt::modeRead)
        m_settings.PrintMode = mode;
    DDX_CheckBox(dx, kDropOut, m_settings.UseDropOut);
}

CUpdatePage::CUpdatePage(ShellSettings& settings) : CNimboPropertyPage(u"IDD_QW_CONFIG_UPDATING"), m_settings(settings)
{
}

void CUpdatePage::UpdateControls()
{
    if (m_captionsSet)
        return;
    m_captionsSet = 1;
    SetCaptionFromString(this, kFrequency, 59410);
    SetCaptionFromString(this, kDays, 59409);
    SetCaptionFromString(this, kAutomatic, 59413);
    SetCaptionFromString(this, kMode, 59414);
}

void CUpdatePage::ExchangeData(CDataExchangeExt& dx)
{
    DDX_CheckBox(dx, kAutomatic, m_settings.AutomaticCheck);
    DDX_IntInRange(dx, kRate, m_settings.UpdateRate, 1, 99);
    if (dx.Mode() == CDataExchangeExt::modeWrite) {
        SetDlgItemUnicodeText(this, kNextDate, UpdateDateText(m_settings.NextUpdate));
        SetDlgItemUnicodeText(this, kLastDate, UpdateDateText(m_settings.LastUpdate));
    } else if (dx.Mode() == CDataExchangeExt::modeRead) {
        // From the stored date itself, not from its shown text, which need not read back.
        const CUpdateDates dates = ConfirmedUpdateDates(m_settings.LastUpdate, m_settings.UpdateRate);
        m_settings.LastUpdate = dates.last;
        m_settings.NextUpdate = dates.next;
    }
}

CDocumentPanePage::CDocumentPanePage(ShellSettings& settings)
    : CNimboPropertyPage(u"IDD_QW_CONFIG_DOCUMENT_PANE"), m_settings(settings)
{
}

void CDocumentPanePage::ExchangeData(CDataExchangeExt& dx)
{
    DDX_CheckBox(dx, kDisplay, m_settings.DocumentPaneDisplay);
}

// ---------------------------------------------------------------- sheets

COptionSheetBase::COptionSheetBase(const CUnicodeString& caption, int rememberPage, int pageToOpen, int pageMask,
                                   CUnicodeString& lastPage)
    : CPropertySheetExt(caption, nullptr),
      m_pageMask(pageMask),
      m_rememberPage(rememberPage),
      m_pageToOpen(pageToOpen),
      m_lastPage(lastPage)
{
    NOBJ_ASSERT((pageMask & pageToOpen) != 0);
    ShowHelpButton(false);
}

int COptionSheetBase::DoModal()
{
    // Chosen before the window exists, so no other page is shown on the way;
    // a name no page carries leaves the first one.
    ActivatePageByClassName(*this, PageClassNameToOpen(m_pageToOpen, m_lastPage));
    return CPropertySheetExt::DoModal();
}

bool COptionSheetBase::OnInitDialog()
{
    const bool result = CPropertySheetExt::OnInitDialog();
    SetContextHelpButton(false);
    return result;
}

void COptionSheetBase::OnDestroy()
{
    // OK and Cancel alike; it reaches the registry with the next save.
    if (m_rememberPage)
        m_lastPage = GetActivePageClassName(*this);
    CPropertySheetExt::OnDestroy();
}

CFormOptionsSheet::CFormOptionsSheet(int rememberPage, int pageToOpen, int pageMask)
    : COptionSheetBase(MSG_QW_OPTIONS_SHEET_TITLE.UnicodeStr(), rememberPage, pageToOpen, pageMask,
                       GetShellSettings().LastOptionsPage),
      m_generalPage(GetShellSettings()),
      m_vbScriptPage(GetShellSettings()),
      m_debuggerPage(GetShellSettings())
{
    if (IsPageInMask(kGeneralPageId, m_pageMask))
        AddPage(&m_generalPage);
    if (IsPageInMask(kVBScriptPageId, m_pageMask))
        AddPage(&m_vbScriptPage);
    if (IsPageInMask(kDebuggerPageId, m_pageMask))
        AddPage(&m_debuggerPage);
}

CFormSettingsSheet::CFormSettingsSheet(int rememberPage, int pageToOpen, int pageMask)
    : COptionSheetBase(MSG_QW_SETTINGS_SHEET_TITLE.UnicodeStr(), rememberPage, pageToOpen, pageMask,
                       GetShellSettings().LastSettingsPage),
      m_printPage(GetShellSettings()),
      m_updatePage(GetShellSettings()),
      m_documentPanePage(GetShellSettings())
{
    if (IsPageInMask(kPrintPageId, m_pageMask))
        AddPage(&m_printPage);
    if (IsPageInMask(kUpdatePageId, m_pageMask))
        AddPage(&m_updatePage);
    if (IsPageInMask(kDocumentPanePageId, m_pageMask))
        AddPage(&m_documentPanePage);
}

bool RunOptionSheet(int id)
{
    NOBJ_ASSERT(IsOptionSheetCommand(id));
    if (id == 40007) {
        CFormOptionsSheet sheet(1, kRememberedPageId, -1);
        return sheet.DoModal() != IDCANCEL;
    }
    CFormSettingsSheet sheet(1, kRememberedPageId, -1);
    return sheet.DoModal() != IDCANCEL;
}
