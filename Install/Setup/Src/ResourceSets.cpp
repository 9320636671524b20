#include "ResourceSets.h"

#include <Languages.h>
#include <Unicode/CodePage.h>

#include <algorithm>
#include <dlfcn.h>

namespace Setup {

bool IsDisplayable(std::uint16_t language)
{
    // The launcher's earlier build of the foundation has the first 48 languages of the table.
    constexpr int kLauncherLanguages = 48;
    int code = NObj::LanguageCodeFromLangId(language);
    if (code < 0 || code >= kLauncherLanguages)
        return Unicode::AnsiCodePage() == 65001;
    return NObj::CanDisplayLanguage(code);
}

CResourceSets::CResourceSets(const std::string& folder)
{
    for (const char* name : {"PaperlyRes0.so", "PaperlyRes18.so"}) {
        void* module = dlopen((folder + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            continue;
        m_modules.push_back(module);
        auto resources = reinterpret_cast<NObjGetModuleResourcesFn>(dlsym(module, "NObjGetModuleResources"));
        const NObjResources* set = resources ? resources() : nullptr;
        auto messageId = reinterpret_cast<int (*)(const char16_t*)>(dlsym(module, "GetResourceID"));
        if (set && set->dataVersion == NOBJ_MODULE_DATA_VERSION)
            m_sets.push_back({set, messageId});
    }
    std::sort(m_sets.begin(), m_sets.end(),
              [](const CSet& a, const CSet& b) { return a.resources->language < b.resources->language; });
}

CResourceSets::~CResourceSets()
{
    for (void* module : m_modules)
        dlclose(module);
}

bool CResourceSets::FindResourceLanguage(std::uint16_t& language)
{
    for (const CSet& set : m_sets)
        if ((set.resources->language & 0x3FF) == (language & 0x3FF) && IsDisplayable(set.resources->language)) {
            m_override = language = set.resources->language;
            return true;
        }
    return false;
}

const CResourceSets::CSet* CResourceSets::FindSet(std::uint16_t language) const
{
    for (const CSet& set : m_sets)
        if (set.resources->language == language)
            return &set;
    return nullptr;
}

const NObjResources* CResourceSets::Set(std::uint16_t language) const
{
    const CSet* set = FindSet(language);
    return set ? set->resources : nullptr;
}

std::u16string CResourceSets::LoadMessageInLanguage(const std::u16string& name, std::uint16_t language) const
{
    const CSet* set = FindSet(language);
    int id = set && set->messageId ? set->messageId(name.c_str()) : 0;
    return id ? LoadResourceStringInLanguage(id, language) : std::u16string();
}

std::u16string CResourceSets::LoadResourceStringInLanguage(int number, std::uint16_t language) const
{
    const NObjResources* set = Set(language);
    if (!set)
        return {};
    const NObjString* end = set->strings + set->stringCount;
    const NObjString* found = std::lower_bound(set->strings, end, std::uint32_t(number),
                                               [](const NObjString& s, std::uint32_t id) { return s.id < id; });
    if (found == end || found->id != std::uint32_t(number))
        return {};
    return std::u16string(found->text, found->length);
}

std::u16string CResourceSets::LoadResourceString(int number, std::uint16_t language) const
{
    return LoadResourceStringInLanguage(number, m_override ? m_override : language);
}

const void* CResourceSets::Find(int type, int number, std::uint16_t language) const
{
    const NObjResources* set = Set(language);
    if (!set)
        return nullptr;
    for (std::uint32_t i = 0; i < set->resourceCount; ++i) {
        const NObjResource& resource = set->resources[i];
        if (resource.type == type && !resource.name && resource.number == number)
            return resource.data;
    }
    return nullptr;
}

const NObjDialog* CResourceSets::FindDialog(int number, std::uint16_t language) const
{
    return static_cast<const NObjDialog*>(Find(NOBJ_RT_DIALOG, number, language));
}

const NObjImage* CResourceSets::FindIcon(int number, std::uint16_t language) const
{
    return static_cast<const NObjImage*>(Find(NOBJ_RT_GROUP_ICON, number, language));
}

} // namespace Setup
