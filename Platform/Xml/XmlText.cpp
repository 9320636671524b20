// Text conversion between the UTF-16 of callers and the UTF-8 of libxml2.

#include "XmlTree.h"

#include "Unicode/Utf.h"

namespace Xml {

CXmlException::CXmlException(EXmlError code, std::u16string text)
    : m_code(code), m_text(std::move(text)), m_what(Unicode::Utf16ToUtf8(m_text).value_or("XML error"))
{
}

namespace Detail {

void Throw(EXmlError code, std::u16string text)
{
    throw CXmlException(code, std::move(text));
}

std::string ToUtf8(std::u16string_view text)
{
    std::optional<std::string> out = Unicode::Utf16ToUtf8(text);
    if (!out)
        Throw(EXmlError::InvalidText, u"The text holds a lone surrogate.");
    return *out;
}

std::string ToXmlUtf8(std::u16string_view text)
{
    for (char16_t c : text) {
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF)
            Throw(EXmlError::InvalidText, u"The text holds a character that XML cannot carry.");
    }
    return ToUtf8(text);
}

std::u16string FromUtf8(std::string_view text)
{
    return Unicode::Utf8ToUtf16(text);
}

std::u16string FromUtf8(const xmlChar* text)
{
    return text ? FromUtf8(std::string_view(reinterpret_cast<const char*>(text))) : std::u16string();
}

} // namespace Detail
} // namespace Xml
