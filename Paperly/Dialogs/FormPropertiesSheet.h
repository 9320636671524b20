#pragma once
// The form properties sheet: the form's descriptive texts, its structure and
// its page definitions. Only the general page changes the form, and only
// when the sheet is closed with OK and was not opened read-only.

#include "ListChangeSheet.h"
#include "PageClassNames.h"

#include "NimboPropertyPage.h"
#include "UnicodeListCtrl.h"
#include "UnicodeRichEdit.h"

#include "TreeDataCtrl.h"

#include "Messages.h"

#include <QPointer>

class CFormFile;

extern NObj::CMessage MSG_QW_FORM_PROPERTIES_SHEET_TITLE;

class CFormPropGeneralPage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CFormPropGeneralPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kDescription = 1139, kAuthor = 1140, kStatus = 1141, kDate = 1142, kFileName = 1159,
                         kIdentifier = 1160, kProvider = 1162, kUpdateAddress = 1163, kServer = 1164;

    // The form must outlive the page; read-only: every text is only shown.
    CFormPropGeneralPage(CFormFile& form, bool readOnly);
    CUnicodeRichEdit& Editor(int id);

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    CFormFile& m_form;
    const bool m_readOnly;
    CUnicodeRichEdit m_editors[9];
};

class CFormPropGroupsPage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CFormPropGroupsPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kTree = 1226, kMin = 1227, kMax = 1228, kDefault = 1229;
    static constexpr int kMinSpin = 1081, kMaxSpin = 1082, kDefaultSpin = 1083;
    static constexpr int kNewSubform = 1168, kDelete = 1230, kRename = 1231;
    static constexpr int kGroupBox = 1236, kLastLabel = 1240;

    explicit CFormPropGroupsPage(CFormFile& form);
    // While the page's window exists, else null.
    CTreeDataCtrl* GetTree() const { return m_tree; }
    CPageTreeItem* GetLastSelected() const { return m_lastSelected; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void OnSelectionChanged();

    CFormFile& m_form;
    QPointer<CTreeDataCtrl> m_tree;
    // The page only shows the structure.
    const bool m_readOnly = true;
    CPageTreeItem* m_lastSelected = nullptr;
};

class CFormPropPagesPage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CFormPropPagesPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kList = 1143;

    explicit CFormPropPagesPage(CFormFile& form);
    CUnicodeListCtrl& GetList() { return m_list; }
    // The sheet was closed with OK: the widths are kept.
    void SetConfirmed() { m_confirmed = true; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    // Nothing of this page is exchanged.
    bool OnApply() override { return true; }
    bool OnKillActive() override { return true; }
    bool OnNotify(int, int, QWidget*) override { return false; }

private:
    CFormFile& m_form;
    CUnicodeListCtrl m_list;
    bool m_confirmed = false;
};

class CFormPropertiesSheet : public CListChangeSheet {
public:
    // The form must outlive the sheet; read-only: its texts are only shown.
    CFormPropertiesSheet(CFormFile& form, bool readOnly, QWidget* parent = nullptr);

    CFormPropGeneralPage& GetGeneralPage() { return m_general; }
    CFormPropGroupsPage& GetGroupsPage() { return m_groups; }
    CFormPropPagesPage& GetPagesPage() { return m_pages; }

protected:
    void OnConfirmed() override { m_pages.SetConfirmed(); }

private:
    CFormPropGeneralPage m_general;
    CFormPropGroupsPage m_groups;
    CFormPropPagesPage m_pages;
};
