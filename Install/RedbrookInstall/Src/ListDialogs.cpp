#include "ListDialogs.h"

#include "ModuleResources.h"
#include "MsiLog.h"

#include <Exceptions.h>
#include <MessageHandlers.h>

#include <algorithm>

namespace {

constexpr int kOk = 1, kCancel = 2, kNotShown = -1;

std::u16string Text(const NObj::CUnicodeString& text)
{
    return static_cast<const char16_t*>(text);
}

} // namespace

void CListDialog::SetCommon(const std::vector<CListItem>& items, const NObj::CUnicodeString& caption,
                            const NObj::CUnicodeString& text, Installer::WindowId owner)
{
    m_items = items;
    m_caption = caption;
    m_text = text;
    m_owner = owner;
}

Installer::CDialogContent CListDialog::Content() const
{
    Installer::CDialogContent content;
    content.texts[0] = Text(m_caption);
    content.texts[m_textId] = Text(m_text);
    std::vector<Installer::CListItem>& list = content.lists[m_listId];
    for (std::size_t i = 0; i < m_items.size(); ++i)
        list.push_back({Text(m_items[i].title), std::int64_t(i)});
    // A sorted list box orders its titles without regard to case.
    std::stable_sort(list.begin(), list.end(), [](const Installer::CListItem& a, const Installer::CListItem& b) {
        return NObj::CUnicodeString(a.text.c_str()).CompareNoCase(b.text.c_str()) < 0;
    });
    content.selection[m_listId] = list.empty() ? -1 : 0;
    content.onSelect = [this](Installer::CDialogContent& shown, std::int32_t listId, int entry) {
        if (listId == m_listId)
            Select(shown, entry);
    };
    AddTexts(content);
    return content;
}

void CListDialog::Select(Installer::CDialogContent& content, int entry) const
{
    if (entry >= 0 && std::size_t(entry) < content.lists[m_listId].size())
        content.selection[m_listId] = entry;
}

int CListDialog::Run() const
{
    try {
        auto* dialog = static_cast<const NObjDialog*>(FindModuleResource(NOBJ_RT_DIALOG, m_template));
        if (!dialog)
            NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0);
        for (;;) {
            Installer::CDialogContent content = Content();
            int result = Installer::UserInterface()->ModuleDialog(m_owner, *dialog, content);
            if (result == kOk || result == kCancel)
                return result;
            // Shown again on any other end; one that cannot be shown would never end.
            if (result == kNotShown) {
                Msi::GetMsiLogFile().Write("WARNING: dialog ").Write(int(m_template)).Write(" cannot be shown").Write("\r\n");
                return kCancel;
            }
        }
    } catch (NObj::CException* e) {
        NObj::Warning(e);
        e->Delete();
        return 0;
    }
}

void CFeatureListDialog::Set(const std::vector<CListItem>& items, const NObj::CUnicodeString& caption,
                             const NObj::CUnicodeString& text, const NObj::CUnicodeString& label, Installer::WindowId owner)
{
    SetCommon(items, caption, text, owner);
    m_label = label;
}

void CFeatureListDialog::AddTexts(Installer::CDialogContent& content) const
{
    content.texts[kLabel] = Text(m_label);
    Select(content, content.selection[kList]);
}

void CFeatureListDialog::Select(Installer::CDialogContent& content, int entry) const
{
    const std::vector<Installer::CListItem>& list = content.lists[kList];
    if (entry < 0 || std::size_t(entry) >= list.size())
        return; // nothing selected: the description stays
    content.selection[kList] = entry;
    content.texts[kDescription] = Text(m_items[std::size_t(list[std::size_t(entry)].data)].description);
}
