#include "AdobeGlyphList.h"

#include "PDFFontTables.h"

const CAdobeGlyphList g_adobeGlyphList;

CAdobeGlyphList::CAdobeGlyphList()
{
    m_names.reserve(static_cast<size_t>(kGlyphNameCount));
    for (int i = 0; i < kGlyphNameCount; ++i)
        if (kGlyphNames[i].found)
            m_names.emplace(kGlyphNames[i].name, kGlyphNames[i].value);
}

bool CAdobeGlyphList::Lookup(std::string_view name, char16_t& value) const
{
    const auto found = m_names.find(name);
    if (found == m_names.end())
        return false;
    value = found->second;
    return true;
}
