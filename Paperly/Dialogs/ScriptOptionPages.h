#pragma once
// The options pages of scripting: the user's own VBScript functions with
// the choice of the script editor, and the script debugger. The list of
// functions reaches its file when the sheet is confirmed, and only when it
// changed; the settings go the way of every options page.

#include "PageClassNames.h"

#include "DefFunParser.h"
#include "NimboPropertyPage.h"

#include "Messages.h"
#include "UnicodeString.h"

#include <vector>

class ShellSettings;

extern NObj::CMessage MSG_QW_VBFUNS_EXISTS;
extern NObj::CMessage MSG_QW_SELECT_VBFUN_FOR_EDIT;
extern NObj::CMessage MSG_QW_SELECT_VBFUN_FOR_REMOVE;
extern NObj::CMessage MSG_QW_CANT_WRITE_VBFUNS_FROM_XML_FILE;
extern NObj::CMessage MSG_QW_FILL_EXT_EDITOR;

// ---- without a window

// The page's list of the user's functions.
class CVBFunList {
public:
    // Reads the file. A file that is there but cannot be read gives false:
    // nothing is listed and nothing will be written over it. A missing file
    // is an empty list.
    bool Load(const NObj::CUnicodeString& path);
    bool IsWritable() const { return m_writable; }
    bool IsChanged() const { return m_changed; }

    int Size() const { return static_cast<int>(m_entries.size()); }
    const CVBFunItem& Item(int index) const;
    // The index of the alias, letter case aside as VBScript names go; -1 for none.
    int Find(const NObj::CUnicodeString& alias) const;
    // Appends a function without code; false, and nothing added, when the
    // alias is listed already.
    bool Add(const NObj::CUnicodeString& alias, const NObj::CUnicodeString& description, int isDefault);
    void Remove(int index);
    void SetDescription(int index, const NObj::CUnicodeString& description);
    void SetDefault(int index, int isDefault);
    void SetText(int index, const NObj::CUnicodeString& text);

    // Writes a changed list over its file; true when nothing had to be written.
    bool Save();

private:
    CVBFunItem& at(int index);
    void change() { m_changed = true; }

    NObj::CUnicodeString m_path;
    CDefFunParser m_parser;
    std::vector<CVBFunEntry> m_entries;
    bool m_writable = true;
    bool m_changed = false;
};

// The per-user switch of the script engine's own debugging; false when it
// cannot be written.
bool WriteJITDebug(bool on);

// ---- the pages

class CVBScriptFunPage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CVBScriptFunPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kUseExternal = 1192, kEditorLabel = 1221, kEditorPath = 1210, kBrowse = 1168;
    static constexpr int kFunctions = 101, kAdd = 1213, kRemove = 1214, kEdit = 1215, kDescription = 1216;
    static constexpr int kEditorGroup = 1209, kListGroup = 1211, kDefaultsLabel = 1212, kDescriptionLabel = 1218;

    // functionFile: "UserDefinedScript.xml" of the program folder unless named.
    explicit CVBScriptFunPage(ShellSettings& settings, const NObj::CUnicodeString& functionFile = NObj::CUnicodeString());
    ~CVBScriptFunPage() override;

    const CVBFunList& Functions() const { return m_functions; }

protected:
    bool OnInitDialog() override;
    void UpdateControls() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    bool OnApply() override;
    bool OnCommand(int id, int code, QWidget* control) override;
    bool OnNotify(int id, int code, QWidget* control) override;
    void OnDestroy() override;

private:
    // The page takes the Enter key's rules of the application while it is open.
    void registerLineFeed();
    void followFocus();
    void fillList();
    int selected() const;
    void select(int index);
    void showDescription();
    void readChecks();

    void add();
    void remove();
    void edit();
    void browse();

    ShellSettings& m_settings;
    NObj::CUnicodeString m_functionFile;
    CVBFunList m_functions;
    bool m_filling = false;
    int m_captionsSet = 0;
};

class CDebuggerPage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CDebuggerPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kUseDebugger = 1225;

    explicit CDebuggerPage(ShellSettings& settings);

protected:
    void ExchangeData(CDataExchangeExt& dx) override;
    bool OnApply() override;

private:
    ShellSettings& m_settings;
};
