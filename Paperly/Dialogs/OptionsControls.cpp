#include "OptionsControls.h"

#include "ColorButton.h"

#include "DataExchange.h"
#include "NimboApp.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Messages.h"
#include "ResourceInfo.h"

#include "Wnd/Controls.h"

#include <QComboBox>
#include <QListWidget>

#include <optional>

using NObj::COLORREF;
using NObj::CUnicodeString;

NObj::CMessage MSG_SH_INTERFACE_LANGUAGE_CHANGE(u"MSG_SH_INTERFACE_LANGUAGE_CHANGE", 0);

namespace {

// Set on the first exchange of any language box; outlives the dialogs.
std::optional<int> g_chosenLanguage;

CNimboApp& App()
{
    CNimboApp* app = GetNimboApp();
    NOBJ_ASSERT(app != nullptr);
    return *app;
}

template <class T>
T* TakeControl(int id, QWidget* parent)
{
    NOBJ_ASSERT(parent != nullptr);
    T* control = parent ? qobject_cast<T*>(Wnd::FindItem(parent, id)) : nullptr;
    NOBJ_ASSERT(control != nullptr);
    return control;
}

} // namespace

// ---------------------------------------------------------------- language

std::vector<CLanguageEntry> OfferedLanguages()
{
    std::vector<CLanguageEntry> languages;
    for (int i = 0; i < NObj::NumberOfLanguages(); i++) {
        const int code = NObj::GetLanguageCode(i);
        if (App().IsLanguageAllowed(code))
            languages.push_back({code, NObj::GetLanguageDisplayName(code)});
    }
    return languages;
}

CLanguageStep DecideLanguageStep(int selected, int chosen, int running, bool noticeShown)
{
    if (selected == chosen)
        return {};
    return {true, !noticeShown && selected != running};
}

CUnicodeString LanguageChangeNotice(int running, int selected)
{
    return MSG_SH_INTERFACE_LANGUAGE_CHANGE.UnicodeStr(running) + u"\r\n\r\n" +
           MSG_SH_INTERFACE_LANGUAGE_CHANGE.UnicodeStr(selected);
}

int ChosenInterfaceLanguage()
{
    if (!g_chosenLanguage)
        g_chosenLanguage = NObj::GetCurrentLanguageCode();
    return *g_chosenLanguage;
}

void CInterfaceLanguageComboBox::SubclassDlgItem(int id, QWidget* parent)
{
    m_combo = TakeControl<QComboBox>(id, parent);
    m_id = id;
}

void CInterfaceLanguageComboBox::FillLanguages()
{
    FillLanguages(OfferedLanguages());
}

void CInterfaceLanguageComboBox::FillLanguages(const std::vector<CLanguageEntry>& languages)
{
    NOBJ_ASSERT(m_combo != nullptr);
    m_combo->clear();
    for (const CLanguageEntry& language : languages) {
        const int index = Wnd::AddString(m_combo, Unsup::ToQt(language.name));
        Wnd::SetItemData(m_combo, index, language.code);
    }
}

void CInterfaceLanguageComboBox::ExchangeData(CDataExchangeExt& dx)
{
    NOBJ_ASSERT(m_combo != nullptr);
    const int chosen = ChosenInterfaceLanguage();
    const int running = NObj::GetCurrentLanguageCode();
    int index = -1;
    for (int i = 0; index < 0 && i < m_combo->count(); i++)
        if (Wnd::ItemData(m_combo, i) == chosen)
            index = i;
    DDX_ComboIndex(dx, m_id, index);
    if (dx.Mode() != CDataExchangeExt::modeRead)
        return;
    NOBJ_ASSERT(index >= 0);
    const int selected = static_cast<int>(Wnd::ItemData(m_combo, index));
    const CLanguageStep step = DecideLanguageStep(selected, chosen, running, m_messageShown != 0);
    if (!step.store)
        return;
    NOBJ_ASSERT(App().IsLanguageAllowed(selected));
    if (step.notify) {
        NObj::MessageBoxW(LanguageChangeNotice(running, selected).Ptr(), 0);
        m_messageShown = 1;
    }
    App().SaveInterfaceLanguage(selected);
    g_chosenLanguage = selected;
}

// ---------------------------------------------------------------- colours

void CColorWorkingCopies::Load()
{
    m_copies.clear();
    for (const COLORREF* setting : m_settings)
        m_copies.push_back(*setting);
}

void CColorWorkingCopies::Save() const
{
    for (size_t i = 0; i < m_copies.size(); i++)
        *m_settings[i] = m_copies[i];
}

COLORREF CColorWorkingCopies::Get(int index) const
{
    NOBJ_ASSERT(index >= 0 && index < static_cast<int>(m_copies.size()));
    return m_copies[index];
}

void CColorWorkingCopies::Set(int index, COLORREF color)
{
    NOBJ_ASSERT(index >= 0 && index < static_cast<int>(m_copies.size()));
    m_copies[index] = color;
}

void CColorItemList::SetColorButton(CColorButton* button)
{
    NOBJ_ASSERT(button != nullptr && m_button == nullptr);
    m_button = button;
}

void CColorItemList::AddItem(const CUnicodeString& text, COLORREF* setting)
{
    NOBJ_ASSERT(setting != nullptr);
    m_texts.push_back(text);
    m_colors.AddSetting(setting);
}

void CColorItemList::SubclassDlgItem(int id, QWidget* parent)
{
    NOBJ_ASSERT(m_button != nullptr);
    m_list = TakeControl<QListWidget>(id, parent);
    m_connections.push_back(
        QObject::connect(m_list, &QListWidget::itemSelectionChanged, m_list, [this] { OnSelChange(); }));
    m_connections.push_back(QObject::connect(m_list, &QObject::destroyed, [this] { m_list = nullptr; }));
}

CColorItemList::~CColorItemList()
{
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
}

void CColorItemList::FillItems()
{
    NOBJ_ASSERT(m_button != nullptr && !m_texts.empty() && m_list != nullptr);
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (size_t i = 0; i < m_texts.size(); i++) {
        const int index = Wnd::AddString(m_list, Unsup::ToQt(m_texts[i]));
        Wnd::SetItemData(m_list, index, static_cast<std::intptr_t>(i));
    }
}

void CColorItemList::ExchangeData(CDataExchangeExt& dx)
{
    switch (dx.Mode()) {
    case CDataExchangeExt::modeRead:
        StoreButtonColor();
        m_colors.Save();
        break;
    case CDataExchangeExt::modeValidate:
        break;
    case CDataExchangeExt::modeWrite:
        m_colors.Load();
        ShowCurrent();
        break;
    default:
        NOBJ_ASSERT(!"unknown exchange mode");
    }
}

void CColorItemList::OnSelChange()
{
    StoreButtonColor();
    m_current = m_list ? Wnd::CurSel(m_list) : -1;
    ShowCurrent();
}

void CColorItemList::StoreButtonColor()
{
    // Before the first write there are no copies to keep it in.
    if (m_current != -1 && m_colors.IsLoaded())
        m_colors.Set(m_current, m_button->GetColor());
}

void CColorItemList::ShowCurrent()
{
    if (m_current != -1 && m_colors.IsLoaded())
        m_button->SetColor(m_colors.Get(m_current));
}
