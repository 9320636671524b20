#pragma once
// The options sheet (the general page: interface language, field colours,
// frame width; the user's script functions and the script editor; the
// script debugger) and the settings sheet (printing, the update check, the
// document pane). Their pages edit the in-memory shell settings, which the
// caller saves after anything but Cancel; each sheet can open on the page
// it was left on.

#include "ColorButton.h"
#include "OptionsControls.h"
#include "PageClassNames.h"
#include "ScriptOptionPages.h"

#include "NimboPropertyPage.h"

#include "UnicodeString.h"

class ShellSettings;

extern NObj::CMessage MSG_QW_OPTIONS_SHEET_TITLE;
extern NObj::CMessage MSG_QW_SETTINGS_SHEET_TITLE;

// ---- without a window

// The pages a sheet can be asked to open, and the one it was left on.
enum : int {
    kGeneralPageId = 1,
    kPrintPageId = 4,
    kUpdatePageId = 6,
    kDocumentPanePageId = 12,
    kVBScriptPageId = 16,
    kDebuggerPageId = 32,
    kRememberedPageId = -1,
};
// The class name of the page to open; -1 gives the remembered name;
// another identifier is an internal error.
NObj::CUnicodeString PageClassNameToOpen(int pageToOpen, const NObj::CUnicodeString& remembered);
// Whether a sheet asked for the mask holds the page of that identifier.
inline bool IsPageInMask(int pageId, int pageMask)
{
    return (pageMask & pageId) != 0;
}

// The update schedule as a confirmed page leaves it: the last check at
// midnight of its day, the next one the rate's days later.
struct CUpdateDates {
    double last;
    double next;
};
CUpdateDates ConfirmedUpdateDates(double lastUpdate, int rate);
// The day of a date in the user's short date form.
NObj::CUnicodeString UpdateDateText(double date);

// ---- the pages

class CGeneralPage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CGeneralPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kLanguage = 1053, kColorList = 1054, kFrameWidth = 1059, kColorButton = 1394;

    explicit CGeneralPage(ShellSettings& settings);

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;

private:
    ShellSettings& m_settings;
    CColorButton m_colorButton;
    CColorItemList m_colorList;
    CInterfaceLanguageComboBox m_language;
};

class CPrintPage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CPrintPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kAll = 1007, kTemplate = 1009, kDropOut = 1192;

    explicit CPrintPage(ShellSettings& settings);

protected:
    void ExchangeData(CDataExchangeExt& dx) override;

private:
    ShellSettings& m_settings;
};

class CUpdatePage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CUpdatePage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kAutomatic = 1201, kRate = 1204, kFrequency = 1206, kDays = 1207, kMode = 1208;
    static constexpr int kNextDate = 1211, kLastDate = 1213;

    explicit CUpdatePage(ShellSettings& settings);

protected:
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;

private:
    ShellSettings& m_settings;
    int m_captionsSet = 0;
};

class CDocumentPanePage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CDocumentPanePage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kDisplay = 1241;

    explicit CDocumentPanePage(ShellSettings& settings);

protected:
    void ExchangeData(CDataExchangeExt& dx) override;

private:
    ShellSettings& m_settings;
};

// ---- the sheets

// What both sheets share: the page to open, and the active page's name
// kept in memory on the way out while remember page is set.
class COptionSheetBase : public CPropertySheetExt {
public:
    int DoModal() override;

protected:
    // pageMask AND pageToOpen of 0 is an internal error.
    COptionSheetBase(const NObj::CUnicodeString& caption, int rememberPage, int pageToOpen, int pageMask,
                     NObj::CUnicodeString& lastPage);
    bool OnInitDialog() override;
    void OnDestroy() override;

    const int m_pageMask;

private:
    int m_rememberPage;
    int m_pageToOpen;
    NObj::CUnicodeString& m_lastPage;
};

class CFormOptionsSheet : public COptionSheetBase {
public:
    CFormOptionsSheet(int rememberPage, int pageToOpen, int pageMask);

private:
    CGeneralPage m_generalPage;
    CVBScriptFunPage m_vbScriptPage;
    CDebuggerPage m_debuggerPage;
};

class CFormSettingsSheet : public COptionSheetBase {
public:
    CFormSettingsSheet(int rememberPage, int pageToOpen, int pageMask);

private:
    CPrintPage m_printPage;
    CUpdatePage m_updatePage;
    CDocumentPanePage m_documentPanePage;
};

// The application's Options (40007) and Settings (40169) commands.
inline bool IsOptionSheetCommand(int id)
{
    return id == 40007 || id == 40169;
}
// Runs the command's sheet with the remembered page; true after OK.
// Another command is an internal error.
bool RunOptionSheet(int id);
