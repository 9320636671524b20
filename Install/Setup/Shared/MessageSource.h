// The launcher's 8-bit message table as the source of its message texts: a
// name the table holds (ERR_SETUP, the library's own messages) is resolved
// to the text the resource sets keep under that name, in the language asked
// for, else in English.
#pragma once

#include "ResourceSets.h"

#include <string>
#include <vector>

namespace Setup {

// "%0", "%1", ... of text replaced by the parameters in order.
std::u16string SubstituteParameters(const std::u16string& text, const std::vector<std::u16string>& parameters);

class CMessageSource {
public:
    explicit CMessageSource(const CResourceSets& resources) : m_resources(resources) {}
    // Empty when the launcher's table lacks the name or no set holds it.
    std::u16string Text(const char* name, std::uint16_t language) const;
    // The text with "%0", "%1", ... replaced by the parameters in order; the
    // name and its parameters when there is no text.
    std::u16string Format(const char* name, std::uint16_t language, const std::vector<std::u16string>& parameters) const;

private:
    const CResourceSets& m_resources;
};

} // namespace Setup
