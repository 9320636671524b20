// The module's two list dialogs, as plain classes over the port's dialog
// call: the feature list (template 101, with a description beside the list)
// and the source list (template 102).
#pragma once

#include "Installer/UserInterface.h"

#include <UnicodeString.h>

#include <vector>

struct CListItem {
    NObj::CUnicodeString key, title, description;
};

class CListDialog {
public:
    // IDOK or IDCANCEL; a dialog the port cannot show counts as IDCANCEL
    // (logged once); 0 when a foundation error was raised (it is shown).
    int Run() const;
    // What the dialog shows: the titles sorted, each with its item's
    // position as data, the first one selected; texts[0] is the caption.
    // A selection the user makes comes back to Select.
    Installer::CDialogContent Content() const;
    // The entry of the list the user selected.
    virtual void Select(Installer::CDialogContent& content, int entry) const;

protected:
    CListDialog(std::uint16_t templateNumber, std::int32_t listId, std::int32_t textId)
        : m_template(templateNumber), m_listId(listId), m_textId(textId)
    {
    }
    virtual ~CListDialog() = default;
    void SetCommon(const std::vector<CListItem>& items, const NObj::CUnicodeString& caption,
                   const NObj::CUnicodeString& text, Installer::WindowId owner);
    virtual void AddTexts(Installer::CDialogContent&) const {}

    std::vector<CListItem> m_items;

private:
    std::uint16_t m_template;
    std::int32_t m_listId, m_textId;
    NObj::CUnicodeString m_caption, m_text;
    Installer::WindowId m_owner = 0;
};

class CFeatureListDialog : public CListDialog {
public:
    enum { kList = 1000, kText = 1002, kDescription = 1004, kLabel = 1005 };
    CFeatureListDialog() : CListDialog(101, kList, kText) {}
    void Set(const std::vector<CListItem>& items, const NObj::CUnicodeString& caption, const NObj::CUnicodeString& text,
             const NObj::CUnicodeString& label, Installer::WindowId owner);
    // Its item's description is shown too.
    void Select(Installer::CDialogContent& content, int entry) const override;

private:
    void AddTexts(Installer::CDialogContent& content) const override;
    NObj::CUnicodeString m_label;
};

class CSourceListDialog : public CListDialog {
public:
    enum { kList = 1001, kText = 1003 };
    CSourceListDialog() : CListDialog(102, kList, kText) {}
    void Set(const std::vector<CListItem>& items, const NObj::CUnicodeString& caption, const NObj::CUnicodeString& text,
             Installer::WindowId owner)
    {
        SetCommon(items, caption, text, owner);
    }
};
