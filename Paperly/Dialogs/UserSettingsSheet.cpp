/*
 * Shows the user settings of a form in a list, lets the user edit, load and save them, and keeps
 * the list's layout in the shell settings. The sheet holds one page, which works on its own
 * settings array filled from the form; the list is rebuilt from that array, and an edit goes to
 * both. The form's profile receives the settings when the user saves them to a file, or when the
 * page is destroyed if the confirmed and modified flags call for it. Folder settings edited in the
 * small dialog are applied as soon as it reads its controls.
 */
#include "UserSettingsSheet.h"

#include "FileDialogs.h"
#include "FormPropertiesLogic.h"

#include "FormFile.h"
#include "ShellSettings.h"

#include "DataExchange.h"
#include "FolderDialog.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include "Wnd/Controls.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

using NObj::CMessage;
using NObj::CUnicodeString;

CMessage MSG_QW_USER_PROPERTIES_SHEET_TITLE(u"MSG_QW_USER_PROPERTIES_SHEET_TITLE", 0);
CMessage MSG_QW_USERSETTING_LIST_PROVIDER_COLUMN(u"MSG_QW_USERSETTING_LIST_PROVIDER_COLUMN", 0);
CMessage MSG_QW_USERSETTING_LIST_NAME_COLUMN(u"MSG_QW_USERSETTING_LIST_NAME_COLUMN", 0);
CMessage MSG_QW_USERSETTING_LIST_DESCRIPTION_COLUMN(u"MSG_QW_USERSETTING_LIST_DESCRIPTION_COLUMN", 0);
CMessage MSG_QW_USERSETTING_LIST_VALUE_COLUMN(u"MSG_QW_USERSETTING_LIST_VALUE_COLUMN", 0);
CMessage MSG_QW_USER_PROFILE_FILE_TYPE(u"MSG_QW_USER_PROFILE_FILE_TYPE", 0);

namespace {

// The file dialogs of the profile: no proposed name, folder or caption.
constexpr const char16_t* kProfileExtension = u"xml";
} // namespace

// ---- edit-setting dialog

CEditSettingDialog::CEditSettingDialog(QWidget* parent, const CUnicodeString& value, const CUnicodeString& name)
    : CDialogExt(u"IDD_XLSEXPORT_INSTRUCT_PROPS", parent), m_value(value), m_name(name)
{
}

// The setting's name is appended to the caption the dialog already has, and Browse is enabled only
// for names that stand for a folder.
bool CEditSettingDialog::OnInitDialog()
{
    setWindowTitle(windowTitle() + Unsup::ToQt(m_name));
    const bool result = CDialogExt::OnInitDialog();
    Item(kBrowse)->setEnabled(IsFolderSetting(m_name));
    return result;
}

// Apply must follow the text exchange: in read mode it is the exchange that brings the typed text
// into m_value.
void CEditSettingDialog::ExchangeData(CDataExchangeExt& dx)
{
    DDX_UnicodeText(dx, kValue, m_value);
    // The folders are the program's at once, whatever the sheet's end.
    if (dx.Mode() == CDataExchangeExt::modeRead)
        ApplyEditedSetting(GetShellSettings(), m_name, m_value);
}

bool CEditSettingDialog::OnCommand(int id, int code, QWidget* control)
{
    if (id == kBrowse && code == Wnd::bnClicked) {
        Browse();
        return true;
    }
    return CDialogExt::OnCommand(id, code, control);
}

// Starts from the text now in the field, not from m_value, so a path just typed is the starting
// folder. Cancelling leaves both untouched.
void CEditSettingDialog::Browse()
{
    if (!IsFolderSetting(m_name))
        return;
    CUnicodeString folder = GetDlgItemUnicodeText(this, kValue);
    if (!BrowseForFolder(folder, CUnicodeString(), this))
        return;
    m_value = folder;
    SetDlgItemUnicodeText(this, kValue, folder);
}

// ---- settings page

CFormPropUserSettingsPage::CFormPropUserSettingsPage(CFormFile& form)
    : CNimboPropertyPage(u"IDD_QW_PROP_USERSETTING"), m_form(form)
{
}

// The check box and m_settings must be set before Fill, which reads both, and the columns must
// exist before it writes to them.
bool CFormPropUserSettingsPage::OnInitDialog()
{
    NOBJ_ASSERT(m_list.SubclassDlgItem(kList, this));
    m_list.GetSafeHwnd()->header()->setSectionsClickable(false);
    m_currentProfile.ReplaceDlgItem(kCurrentProfile, this);
    m_currentProfile.SetReadOnly(true);
    const ShellSettings& settings = GetShellSettings();
    ItemAs<QAbstractButton>(kOnlyCurrent)->setChecked(settings.IsCurrentProviderSettings != 0);
    m_form.GetUserSettings(m_settings);

    const CMessage* headings[] = {&MSG_QW_USERSETTING_LIST_PROVIDER_COLUMN, &MSG_QW_USERSETTING_LIST_NAME_COLUMN,
                                  &MSG_QW_USERSETTING_LIST_DESCRIPTION_COLUMN, &MSG_QW_USERSETTING_LIST_VALUE_COLUMN};
    for (int column = 0; column < 4; column++)
        NOBJ_ASSERT(m_list.InsertColumn(column, headings[column]->UnicodeStr()) == column);
    // The first column shows a display text for the provider, so the raw id is kept in this fifth
    // column, given a width of 0 percent. Editing and saving read the id from here.
    NOBJ_ASSERT(m_list.InsertColumn(colProviderId, u"ProviderID") == colProviderId);
    SetColumnPercents(m_list, {settings.UserSettListProviderColumnWidth, settings.UserSettListNameColumnWidth,
                               settings.UserSettListDescriptionColumnWidth, settings.UserSettListValueColumnWidth,
                               0});
    Fill();
    // Attached after the widths are set, so that setting them up is not reported as a resize by
    // the user.
    NotifyOnColumnResize(m_list, this);
    return CNimboPropertyPage::OnInitDialog();
}

// Rebuilds the rows from m_settings, so edits survive a change of the filter. Rows count only the
// settings shown: if the second of three is filtered out, the third lands in row 1. A row number
// is therefore no index into m_settings.
void CFormPropUserSettingsPage::Fill()
{
    m_list.DeleteAllItems();
    const bool onlyCurrent = ItemAs<QAbstractButton>(kOnlyCurrent)->isChecked();
    const CUnicodeString current = CurrentProviderOf(m_form);
    int row = 0;
    for (const KRVSetting& setting : m_settings) {
        if (!IsSettingShown(setting, onlyCurrent, current))
            continue;
        m_list.InsertItem(LVIF_TEXT, row, ProviderDisplayText(setting.Provider), 0, 0, 0, 0);
        m_list.SetItemText(row, colName, setting.Name);
        m_list.SetItemText(row, colDescription, setting.Description);
        m_list.SetItemText(row, colValue, setting.Value);
        m_list.SetItemText(row, colProviderId, setting.Provider);
        row++;
    }
    m_currentProfile.SetText(m_form.GetUserProfile().UserPath());
}

void CFormPropUserSettingsPage::UpdateControls()
{
    // Enter in the list edits the selected setting.
    ItemAs<QPushButton>(kEdit)->setDefault(true);
}

// Gives the topmost selected row, or -1 when nothing is selected.
int CFormPropUserSettingsPage::FirstSelected() const
{
    const QTreeWidget* list = m_list.GetSafeHwnd();
    for (int row = 0; row < list->topLevelItemCount(); row++)
        if (list->topLevelItem(row)->isSelected())
            return row;
    return -1;
}

void CFormPropUserSettingsPage::EditSelected()
{
    const int row = FirstSelected();
    if (row < 0)
        return;
    const CUnicodeString name = m_list.GetItemText(row, colName);
    const CUnicodeString provider = m_list.GetItemText(row, colProviderId);
    CEditSettingDialog dialog(this, m_list.GetItemText(row, colValue), name);
    if (dialog.DoModal() != IDOK)
        return;
    m_list.SetItemText(row, colValue, dialog.GetValue());
    // The setting is found by provider id and name, because the row number may differ from its
    // position in the array. Without this update the next Fill would bring the old value back.
    UpdateFirstSetting(m_settings, provider, name, dialog.GetValue());
    NotifyListChange(this);
    m_modified = 1;
}

void CFormPropUserSettingsPage::LoadProfile()
{
    CUnicodeString path;
    if (!OpenFileOfType(path, MSG_QW_USER_PROFILE_FILE_TYPE.UnicodeStr(), kProfileExtension, CUnicodeString(),
                        CUnicodeString(), this))
        return;
    // A file that is not a whole profile leaves the one in use as it was.
    if (!m_form.GetUserProfile().LoadUser(path))
        return;
    // Reached only after a successful load. The array is emptied first so that no setting of the
    // former profile remains in it.
    m_settings.SetSize(0);
    m_form.GetUserSettings(m_settings);
    Fill();
    NotifyListChange(this);
}

void CFormPropUserSettingsPage::SaveProfile()
{
    KRVParser& profile = m_form.GetUserProfile();
    // The settings are taken from the list's rows, with the raw provider id instead of the display
    // text.
    for (int row = 0; row < m_list.GetItemCount(); row++)
        profile.SetSetting({m_list.GetItemText(row, colProviderId), m_list.GetItemText(row, colName),
                            m_list.GetItemText(row, colDescription), m_list.GetItemText(row, colValue)});
    CUnicodeString path;
    if (!SaveFileOfType(path, MSG_QW_USER_PROFILE_FILE_TYPE.UnicodeStr(), kProfileExtension, CUnicodeString(),
                        CUnicodeString(), this))
        return;
    if (!profile.Save(path))
        return;
    m_currentProfile.SetText(profile.UserPath());
    NotifyListChange(this);
    // Cleared only once the file is written; a cancelled dialog or a failed save leaves the flag
    // as it was for OnDestroy.
    m_modified = 0;
}

bool CFormPropUserSettingsPage::OnCommand(int id, int code, QWidget* control)
{
    if (code == Wnd::bnClicked) {
        if (id == kEdit)
            EditSelected();
        else if (id == kLoad)
            LoadProfile();
        else if (id == kSave)
            SaveProfile();
        else if (id == kOnlyCurrent) {
            Fill();
            NotifyListChange(this);
        }
    }
    // The base class sees every command, including those handled above.
    return CNimboPropertyPage::OnCommand(id, code, control);
}

// Only the profile depends on confirmation and changes; column widths, profile path and check box
// are stored however the sheet ends. The controls are read before the base class's OnDestroy.
void CFormPropUserSettingsPage::OnDestroy()
{
    KRVParser& profile = m_form.GetUserProfile();
    if (ShouldSaveProfile(m_confirmed != 0, m_modified != 0)) {
        // Goes through the whole array, so settings hidden by the filter are written too.
        for (const KRVSetting& setting : m_settings)
            profile.SetSetting(setting);
        profile.Save(CUnicodeString());
    }
    ShellSettings& settings = GetShellSettings();
    StoreColumnPercents(m_list, {&settings.UserSettListProviderColumnWidth, &settings.UserSettListNameColumnWidth,
                                 &settings.UserSettListDescriptionColumnWidth,
                                 &settings.UserSettListValueColumnWidth});
    settings.LastUserProfilePath = m_currentProfile.GetText();
    settings.IsCurrentProviderSettings = ItemAs<QAbstractButton>(kOnlyCurrent)->isChecked() ? 1 : 0;
    CNimboPropertyPage::OnDestroy();
}

// ---- sheet

CUserPropertiesSheet::CUserPropertiesSheet(CFormFile& form, QWidget* parent)
    : CListChangeSheet(MSG_QW_USER_PROPERTIES_SHEET_TITLE.UnicodeStr(), parent), m_page(form)
{
    // The page is a member of the sheet, so it lives as long as the sheet that refers to it.
    AddPage(&m_page);
}
