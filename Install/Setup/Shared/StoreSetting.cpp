#include "StoreSetting.h"

#include "IniFile.h"

#include <Registry.h>
#include <Unicode/CodePage.h>

#include <stdexcept>

namespace Setup {

namespace {

std::u16string Wide(const std::string& text)
{
    return Unicode::ToUtf16(text, Unicode::AnsiCodePage());
}

bool ReadRegistry(NRegistry::ERoot root, const std::string& key, const std::string& section, const std::string& name,
                  std::string& value)
{
    std::string path = key;
    if (!section.empty())
        path += (path.empty() || path.back() == '\\' ? "" : "\\") + section;
    NRegistry::CKey opened;
    std::u16string text;
    if (opened.Open(root, Wide(path), NRegistry::EAccess::Read) != NRegistry::EStatus::Ok
        || opened.ReadString(Wide(name), text) != NRegistry::EStatus::Ok)
        return false;
    value = Unicode::FromUtf16(text, Unicode::AnsiCodePage());
    return true;
}

} // namespace

CStoreSetting::CStoreSetting(std::string store, std::string section, std::string name, std::string defaultValue)
    : m_store(std::move(store)), m_section(std::move(section)), m_name(std::move(name)),
      m_default(std::move(defaultValue))
{
    if (m_store.empty())
        throw std::logic_error("CStoreSetting: no store");
}

const std::string& CStoreSetting::Get() const
{
    if (!m_value)
        m_value = Read();
    return *m_value;
}

std::string CStoreSetting::Read() const
{
    std::string value;
    if (m_store.starts_with("HKEY_")) {
        std::size_t cut = m_store.find('\\');
        std::optional<NRegistry::ERoot> root = NRegistry::RootFromName(Wide(m_store.substr(0, cut)));
        std::string key = cut == std::string::npos ? "" : m_store.substr(cut + 1);
        return root && ReadRegistry(*root, key, m_section, m_name, value) ? value : m_default;
    }
    if (m_store.front() == '*') {
        std::string key = m_store.substr(m_store.size() > 1 && m_store[1] == '\\' ? 2 : 1);
        return ReadRegistry(NRegistry::ERoot::CurrentUser, key, m_section, m_name, value) ? value : m_default;
    }
    value = CIniFile(m_store).Get(m_section, m_name);
    return value.empty() ? m_default : value;
}

} // namespace Setup
