#pragma once
// The user settings sheet: every setting of the form's user profile in a
// list, edited one at a time; the profile can be loaded from and saved to
// another file. Edited values reach the profile file only when the sheet is
// confirmed; the folder settings take effect when their edit is confirmed.

#include "ListChangeSheet.h"
#include "PageClassNames.h"

#include "KRVParser.h"

#include "DialogExt.h"
#include "NimboPropertyPage.h"
#include "UnicodeListCtrl.h"
#include "UnicodeRichEdit.h"

#include "Messages.h"
#include "PointerArray.h"

class CFormFile;

extern NObj::CMessage MSG_QW_USER_PROPERTIES_SHEET_TITLE;

class CEditSettingDialog : public CDialogExt {
public:
    static constexpr int kValue = 1221, kBrowse = 1261;

    CEditSettingDialog(QWidget* parent, const NObj::CUnicodeString& value, const NObj::CUnicodeString& name);
    // After IDOK: the new value.
    const NObj::CUnicodeString& GetValue() const { return m_value; }

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    void Browse();

    NObj::CUnicodeString m_value;
    NObj::CUnicodeString m_name;
};

class CFormPropUserSettingsPage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CFormPropUserSettingsPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kList = 1212, kEdit = 1169, kLoad = 1171, kSave = 1172, kCurrentProfile = 1257,
                         kOnlyCurrent = 1399;
    // The list's columns; the last holds the provider as stored.
    enum : int { colProvider, colName, colDescription, colValue, colProviderId };

    // The form must outlive the page.
    explicit CFormPropUserSettingsPage(CFormFile& form);
    CUnicodeListCtrl& GetList() { return m_list; }
    CUnicodeRichEdit& GetCurrentProfile() { return m_currentProfile; }
    const NObj::CArray<KRVSetting>& GetSettings() const { return m_settings; }
    void SetConfirmed() { m_confirmed = 1; }
    bool IsProfileModified() const { return m_modified != 0; }

    void EditSelected();
    void LoadProfile();
    void SaveProfile();

protected:
    bool OnInitDialog() override;
    void UpdateControls() override;
    bool OnCommand(int id, int code, QWidget* control) override;
    bool OnNotify(int, int, QWidget*) override { return false; }
    void OnDestroy() override;

private:
    void Fill();
    int FirstSelected() const;

    CFormFile& m_form;
    CUnicodeListCtrl m_list;
    NObj::CArray<KRVSetting> m_settings;
    CUnicodeRichEdit m_currentProfile;
    int m_confirmed = 0;
    int m_modified = 0;
};

class CUserPropertiesSheet : public CListChangeSheet {
public:
    // The form must outlive the sheet.
    explicit CUserPropertiesSheet(CFormFile& form, QWidget* parent = nullptr);
    CFormPropUserSettingsPage& GetPage() { return m_page; }

protected:
    void OnConfirmed() override { m_page.SetConfirmed(); }

private:
    CFormPropUserSettingsPage m_page;
};
