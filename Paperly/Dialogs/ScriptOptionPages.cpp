#include "ScriptOptionPages.h"

#include "AddVBFunDialog.h"
#include "DialogMessages.h"
#include "FileTypeLists.h"
#include "ScriptEditorDialog.h"

#include "DataExchange.h"
#include "FileDialogExt.h"
#include "FormFile.h"
#include "NimboApp.h"
#include "ShellSettings.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "FileSystem.h"
#include "LibraryMessages.h"
#include "MessageHandlers.h"
#include "RegistryKey.h"

#include "Wnd/Application.h"
#include "Wnd/Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

NObj::CMessage MSG_QW_VBFUNS_EXISTS(u"MSG_QW_VBFUNS_EXISTS", 0);
NObj::CMessage MSG_QW_SELECT_VBFUN_FOR_EDIT(u"MSG_QW_SELECT_VBFUN_FOR_EDIT", 0);
NObj::CMessage MSG_QW_SELECT_VBFUN_FOR_REMOVE(u"MSG_QW_SELECT_VBFUN_FOR_REMOVE", 0);
NObj::CMessage MSG_QW_CANT_WRITE_VBFUNS_FROM_XML_FILE(u"MSG_QW_CANT_WRITE_VBFUNS_FROM_XML_FILE", 0);
NObj::CMessage MSG_QW_FILL_EXT_EDITOR(u"MSG_QW_FILL_EXT_EDITOR", 0);

namespace {

// The texts of the page's labels and buttons in the string table.
enum : int {
    kDescriptionText = 59423, kListText = 59428, kEditorText = 59429, kDefaultsText = 59431, kAddText = 59432,
    kRemoveText = 59433, kEditText = 59434,
};

constexpr const char16_t* kScriptSettingsKey = u"SOFTWARE\\Microsoft\\Windows Script\\Settings";
constexpr const char16_t* kJITDebug = u"JITDebug";

void ShowMessage(const NObj::CMessage& message)
{
    NObj::MessageBoxW(message, NObj::mbOk | NObj::mbIconExclamation);
}

} // namespace

// ---------------------------------------------------------------- without a window

bool CVBFunList::Load(const CUnicodeString& path)
{
    m_path = path;
    m_entries.clear();
    m_changed = false;
    m_parser.Load(path);
    NObj::CArray<CVBFunItem> items;
    if (!m_parser.Parse(items)) {
        // A file that is there but cannot be read is the user's still.
        m_writable = !NObj::FileSystem::AccessFile(path, NObj::FileSystem::kExists);
        return m_writable;
    }
    m_writable = true;
    for (int i = 0; i < items.Size(); ++i)
        m_entries.push_back({items[i], i});
    return true;
}

const CVBFunItem& CVBFunList::Item(int index) const
{
    NOBJ_ASSERT(index >= 0 && index < Size());
    return m_entries[std::size_t(index)].Item;
}

CVBFunItem& CVBFunList::at(int index)
{
    NOBJ_ASSERT(index >= 0 && index < Size());
    return m_entries[std::size_t(index)].Item;
}

int CVBFunList::Find(const CUnicodeString& alias) const
{
    for (int i = 0; i < Size(); ++i)
        if (Item(i).Name.CompareNoCase(alias.Ptr()) == 0)
            return i;
    return -1;
}

bool CVBFunList::Add(const CUnicodeString& alias, const CUnicodeString& description, int isDefault)
{
    NOBJ_ASSERT(m_writable);
    if (Find(alias) >= 0)
        return false;
    CVBFunEntry entry;
    entry.Item.Name = alias;
    entry.Item.Comment = description;
    entry.Item.AutoInclude = isDefault ? 1 : 0;
    m_entries.push_back(entry);
    change();
    return true;
}

void CVBFunList::Remove(int index)
{
    NOBJ_ASSERT(m_writable && index >= 0 && index < Size());
    m_entries.erase(m_entries.begin() + index);
    change();
}

void CVBFunList::SetDescription(int index, const CUnicodeString& description)
{
    if (at(index).Comment == description)
        return;
    at(index).Comment = description;
    change();
}

void CVBFunList::SetDefault(int index, int isDefault)
{
    if (at(index).AutoInclude == (isDefault ? 1 : 0))
        return;
    at(index).AutoInclude = isDefault ? 1 : 0;
    change();
}

void CVBFunList::SetText(int index, const CUnicodeString& text)
{
    if (at(index).Text == text)
        return;
    at(index).Text = text;
    change();
}

bool CVBFunList::Save()
{
    if (!m_changed)
        return true;
    if (!m_writable || !m_parser.Save(m_path, m_entries))
        return false;
    // What the file holds now is what Parse reads next.
    return Load(m_path);
}

bool WriteJITDebug(bool on)
{
    NObj::CRegistryKey key(false);
    key.Open(NObj::ERoot::CurrentUser, kScriptSettingsKey);
    const uint32_t value = on ? 1 : 0;
    return key.IsOpen() && key.SetValue(kJITDebug, NObj::regNumber32, &value, sizeof value);
}

// ---------------------------------------------------------------- the functions page

CVBScriptFunPage::CVBScriptFunPage(ShellSettings& settings, const CUnicodeString& functionFile)
    : CNimboPropertyPage(u"IDD_QW_CONFIG_VBSCRIPT"),
      m_settings(settings),
      m_functionFile(functionFile.IsEmpty() ? NObj::FileSystem::GetEXEDir() + u"UserDefinedScript.xml" : functionFile)
{
    SetControlStyle(kDescription, Wnd::csMultiLine);
}

CVBScriptFunPage::~CVBScriptFunPage() = default;

bool CVBScriptFunPage::OnInitDialog()
{
    if (!m_functions.Load(m_functionFile))
        ShowMessage(MSG_QW_CANT_READ_VBFUNS_FROM_XML_FILE);
    registerLineFeed();
    // Enter's rule follows the focus, which moves without a command.
    connect(qApp, &QApplication::focusChanged, this, [this] { followFocus(); });
    auto* list = ItemAs<QTreeWidget>(kFunctions);
    NOBJ_ASSERT(list != nullptr);
    list->setColumnCount(1);
    list->setHeaderLabels({ToQt(MSG_VBSCRIPT_FUNCTION_COLUMN.UnicodeStr())});
    list->header()->resizeSection(0, list->maximumViewportSize().width());
    fillList();
    const bool result = CNimboPropertyPage::OnInitDialog();
    select(m_functions.Size() > 0 ? 0 : -1);
    return result;
}

void CVBScriptFunPage::OnDestroy()
{
    // No rule of the application may name a page that is gone.
    if (CNimboApp* app = GetNimboApp(); app && app->m_firstLineFeedDialog == this) {
        app->m_firstLineFeedDialog = nullptr;
        app->m_enterAsLineFeed = false;
    }
    CNimboPropertyPage::OnDestroy();
}

void CVBScriptFunPage::registerLineFeed()
{
    if (CNimboApp* app = GetNimboApp())
        app->m_firstLineFeedDialog = this;
}

void CVBScriptFunPage::followFocus()
{
    CNimboApp* app = GetNimboApp();
    // While the function dialog is open, the rule is its own.
    if (!app || app->m_firstLineFeedDialog != this || app->m_secondLineFeedDialog)
        return;
    QWidget* description = Item(kDescription);
    app->m_enterAsLineFeed = description && description->hasFocus();
}

void CVBScriptFunPage::UpdateControls()
{
    const bool external = Wnd::CheckState(ItemAs<QAbstractButton>(kUseExternal)) == 1;
    for (int id : {kEditorLabel, kEditorPath, kBrowse})
        if (QWidget* control = Item(id))
            control->setEnabled(external);
    const bool writable = m_functions.IsWritable();
    for (int id : {kAdd, kRemove, kEdit})
        if (QWidget* button = Item(id))
            button->setEnabled(writable);
    if (auto* description = ItemAs<QPlainTextEdit>(kDescription))
        description->setReadOnly(!writable || selected() < 0);
    if (m_captionsSet)
        return;
    m_captionsSet = 1;
    const struct {
        int id, text;
    } captions[] = {{kListGroup, kListText},   {kEditorGroup, kEditorText}, {kDefaultsLabel, kDefaultsText},
                    {kAdd, kAddText},          {kRemove, kRemoveText},      {kEdit, kEditText},
                    {kDescriptionLabel, kDescriptionText}};
    for (const auto& caption : captions)
        if (QWidget* control = Item(caption.id))
            Wnd::SetWindowText(control, Wnd::LoadString(caption.text));
}

void CVBScriptFunPage::ExchangeData(CDataExchangeExt& dx)
{
    DDX_CheckBox(dx, kUseExternal, m_settings.IsExtEditor);
    if (dx.Mode() == CDataExchangeExt::modeValidate && Wnd::CheckState(ItemAs<QAbstractButton>(kUseExternal)) == 1) {
        CUnicodeString path = FromQt(Wnd::WindowText(Item(kEditorPath)));
        path.Trim();
        if (path.IsEmpty()) {
            dx.PrepareCtrl(kEditorPath, true);
            ShowMessage(MSG_QW_FILL_EXT_EDITOR);
            dx.Fail();
        }
    }
    DDX_UnicodeText(dx, kEditorPath, m_settings.ExternalEditor);
}

bool CVBScriptFunPage::OnApply()
{
    if (!CNimboPropertyPage::OnApply())
        return false;
    if (m_functions.Save())
        return true;
    ShowMessage(MSG_QW_CANT_WRITE_VBFUNS_FROM_XML_FILE);
    return false;
}

bool CVBScriptFunPage::OnCommand(int id, int code, QWidget* control)
{
    if (code == Wnd::bnClicked) {
        switch (id) {
        case kAdd: add(); return true;
        case kRemove: remove(); return true;
        case kEdit: edit(); return true;
        case kBrowse: browse(); return true;
        default: break;
        }
    }
    if (id == kDescription && code == Wnd::enChange && !m_filling && selected() >= 0) {
        m_functions.SetDescription(selected(), FromQt(Wnd::WindowText(control)));
        return true;
    }
    return CNimboPropertyPage::OnCommand(id, code, control);
}

bool CVBScriptFunPage::OnNotify(int id, int code, QWidget* control)
{
    if (id == kFunctions && code == Wnd::lvnItemChanged && !m_filling) {
        readChecks();
        showDescription();
        return true;
    }
    return CNimboPropertyPage::OnNotify(id, code, control);
}

void CVBScriptFunPage::fillList()
{
    auto* list = ItemAs<QTreeWidget>(kFunctions);
    m_filling = true;
    list->clear();
    for (int i = 0; i < m_functions.Size(); ++i) {
        auto* item = new QTreeWidgetItem(list, {ToQt(m_functions.Item(i).Name)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, m_functions.Item(i).AutoInclude ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

int CVBScriptFunPage::selected() const
{
    const auto* list = ItemAs<QTreeWidget>(kFunctions);
    return list && list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
}

void CVBScriptFunPage::select(int index)
{
    auto* list = ItemAs<QTreeWidget>(kFunctions);
    m_filling = true;
    list->setCurrentItem(index >= 0 ? list->topLevelItem(index) : nullptr);
    m_filling = false;
    showDescription();
}

void CVBScriptFunPage::showDescription()
{
    const int index = selected();
    m_filling = true;
    Wnd::SetWindowText(Item(kDescription), index >= 0 ? ToQt(m_functions.Item(index).Comment) : QString());
    m_filling = false;
    RefreshControls();
}

void CVBScriptFunPage::readChecks()
{
    const auto* list = ItemAs<QTreeWidget>(kFunctions);
    for (int i = 0; i < list->topLevelItemCount() && i < m_functions.Size(); ++i)
        m_functions.SetDefault(i, list->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0);
}

void CVBScriptFunPage::add()
{
    registerLineFeed();
    CAddVBFunDlg dialog(this);
    dialog.DoModal();
    if (CNimboApp* app = GetNimboApp())
        app->m_secondLineFeedDialog = nullptr;
    followFocus();
    if (!dialog.accepted)
        return;
    if (!m_functions.Add(dialog.alias, dialog.description, dialog.defaultFunction)) {
        ShowMessage(MSG_QW_VBFUNS_EXISTS);
        select(m_functions.Find(dialog.alias));
        return;
    }
    fillList();
    select(m_functions.Size() - 1);
}

void CVBScriptFunPage::remove()
{
    const int index = selected();
    if (index < 0) {
        ShowMessage(MSG_QW_SELECT_VBFUN_FOR_REMOVE);
        return;
    }
    m_functions.Remove(index);
    fillList();
    select(std::min(index, m_functions.Size() - 1));
}

void CVBScriptFunPage::edit()
{
    const int index = selected();
    if (index < 0) {
        ShowMessage(MSG_QW_SELECT_VBFUN_FOR_EDIT);
        return;
    }
    // The function's code in the script editor, as a form's script of its own.
    CFormFile scratch;
    scratch.SetScript(m_functions.Item(index).Text);
    CScriptEditorDlg editor(this, &scratch, false);
    editor.DoModal();
    m_functions.SetText(index, scratch.GetScript());
}

void CVBScriptFunPage::browse()
{
    CFileTypeFilterList programs;
    programs.filters.Add(AllFilesFilter(0));
    CUnicodeString path = FromQt(Wnd::WindowText(Item(kEditorPath)));
    CUnicodeString title = FromQt(Wnd::WindowText(Item(kEditorLabel)));
    title.Trim();
    if (RunOpenFileDialog(path, &programs, title, path, this))
        Wnd::SetWindowText(Item(kEditorPath), ToQt(path));
}

// ---------------------------------------------------------------- the debugger page

CDebuggerPage::CDebuggerPage(ShellSettings& settings)
    : CNimboPropertyPage(u"IDD_QW_CONFIG_DEBUGGING"), m_settings(settings)
{
}

void CDebuggerPage::ExchangeData(CDataExchangeExt& dx)
{
    DDX_CheckBox(dx, kUseDebugger, m_settings.UseDebugger);
}

bool CDebuggerPage::OnApply()
{
    if (!CNimboPropertyPage::OnApply())
        return false;
    // The script engine's own switch follows the confirmed choice.
    if (WriteJITDebug(m_settings.UseDebugger != 0))
        return true;
    const CUnicodeString text = NObj::ERR_CANT_WRITE_TO_REGISTRY.SubstParam(u"HKEY_CURRENT_USER", kScriptSettingsKey, kJITDebug);
    NObj::MessageBoxW(text.Ptr(), NObj::mbOk | NObj::mbIconExclamation);
    return false;
}
