#pragma once
// The two controls of the general options page, each taking over a control
// of the page's template: the interface language, stored for the next start
// with a notice that only then it takes effect, and a list of named colour
// settings edited through a colour button on working copies that reach the
// settings only with the page's read exchange.

#include "PointerArray.h"
#include "Setup.h"
#include "UnicodeString.h"

#include <QMetaObject>

#include <vector>

class CColorButton;
class CDataExchangeExt;
class QComboBox;
class QListWidget;
class QWidget;

namespace NObj {
class CMessage;
}
extern NObj::CMessage MSG_SH_INTERFACE_LANGUAGE_CHANGE;

// ---- the language choice, without a window

struct CLanguageEntry {
    int code;
    NObj::CUnicodeString name;
};

// The foundation's languages that the application allows, in table order,
// each with its display name.
std::vector<CLanguageEntry> OfferedLanguages();

// What confirming a selected language does: store it, with the notice first.
struct CLanguageStep {
    bool store = false;
    bool notify = false;
};
CLanguageStep DecideLanguageStep(int selected, int chosen, int running, bool noticeShown);

// The notice in the running language, a blank line, and in the selected one.
NObj::CUnicodeString LanguageChangeNotice(int running, int selected);

// The language stored last in this run: the running one until a choice was stored.
int ChosenInterfaceLanguage();

// ---- the colour working copies, without a window

class CColorWorkingCopies {
public:
    // The setting must outlive the copies.
    void AddSetting(NObj::COLORREF* setting) { m_settings.push_back(setting); }
    int Count() const { return static_cast<int>(m_settings.size()); }
    // Copies of every setting's value.
    void Load();
    // Every copy into its setting; nothing when none were loaded.
    void Save() const;
    bool IsLoaded() const { return !m_copies.empty(); }
    // An index outside the loaded copies is an internal error.
    NObj::COLORREF Get(int index) const;
    void Set(int index, NObj::COLORREF color);

private:
    std::vector<NObj::COLORREF*> m_settings;
    std::vector<NObj::COLORREF> m_copies;
};

// ---- the controls

class CInterfaceLanguageComboBox {
public:
    CInterfaceLanguageComboBox() = default;
    CInterfaceLanguageComboBox(const CInterfaceLanguageComboBox&) = delete;
    CInterfaceLanguageComboBox& operator=(const CInterfaceLanguageComboBox&) = delete;

    // The combo box of that id; a null parent or another control is an internal error.
    void SubclassDlgItem(int id, QWidget* parent);
    bool IsAttached() const { return m_combo != nullptr; }

    // The offered languages; the template's list sorts them by name.
    void FillLanguages();
    void FillLanguages(const std::vector<CLanguageEntry>& languages);
    // Every pass: the selection is the chosen language; read stores a new
    // choice, with the notice once per combo box.
    void ExchangeData(CDataExchangeExt& dx);

private:
    QComboBox* m_combo = nullptr;
    int m_id = 0;
    int m_messageShown = 0;
};

class CColorItemList {
public:
    CColorItemList() = default;
    ~CColorItemList();
    CColorItemList(const CColorItemList&) = delete;
    CColorItemList& operator=(const CColorItemList&) = delete;

    // Once, with a button; the button must outlive the list.
    void SetColorButton(CColorButton* button);
    // Before the window exists; the setting must outlive the list.
    void AddItem(const NObj::CUnicodeString& text, NObj::COLORREF* setting);
    // The list box of that id, after the button was set.
    void SubclassDlgItem(int id, QWidget* parent);
    bool IsAttached() const { return m_list != nullptr; }
    // The entries' texts; without a button or an entry an internal error.
    void FillItems();
    // Read: the button's colour, then every copy into its setting. Write:
    // the copies from the settings, the current one in the button.
    void ExchangeData(CDataExchangeExt& dx);
    // The button's colour stays with the entry left; the new one's is shown.
    void OnSelChange();
    int GetCurrentIndex() const { return m_current; }

private:
    void StoreButtonColor();
    void ShowCurrent();

    std::vector<NObj::CUnicodeString> m_texts;
    CColorWorkingCopies m_colors;
    CColorButton* m_button = nullptr;
    QListWidget* m_list = nullptr;
    int m_current = 0;
    // The list's signals reach this object only while it lives.
    std::vector<QMetaObject::Connection> m_connections;
};
