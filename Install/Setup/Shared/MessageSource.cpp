#include "MessageSource.h"

#include "MessageTable.h"

namespace Setup {

std::u16string SubstituteParameters(const std::u16string& text, const std::vector<std::u16string>& parameters)
{
    std::u16string formatted;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == u'%' && at + 1 < text.size() && text[at + 1] >= u'0' && text[at + 1] <= u'9'
            && std::size_t(text[at + 1] - u'0') < parameters.size()) {
            formatted += parameters[text[at + 1] - u'0'];
            ++at;
        } else {
            formatted += text[at];
        }
    }
    return formatted;
}

std::u16string CMessageSource::Text(const char* name, std::uint16_t language) const
{
    if (!GetResourceID(name))
        return {};
    std::u16string wide(name, name + std::char_traits<char>::length(name));
    std::u16string text = m_resources.LoadMessageInLanguage(wide, language);
    return text.empty() ? m_resources.LoadMessageInLanguage(wide, 1033) : text;
}

std::u16string CMessageSource::Format(const char* name, std::uint16_t language,
                                      const std::vector<std::u16string>& parameters) const
{
    std::u16string text = Text(name, language);
    if (text.empty()) {
        text.assign(name, name + std::char_traits<char>::length(name));
        for (const std::u16string& parameter : parameters)
            text += u" " + parameter;
        return text;
    }
    return SubstituteParameters(text, parameters);
}

} // namespace Setup
