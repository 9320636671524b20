#include "HttpReply.h"

#include "XmlDom.h"

#include "Exceptions.h"

#include <iconv.h>

#include <cerrno>
#include <string>
#include <string_view>

NObj::CError ERR_QW_REPLY_ENCODING(u"ERR_QW_REPLY_ENCODING", 1);

namespace {

// The encoding the declaration names; empty when it names none.
std::string DeclaredEncoding(std::string_view bytes)
{
    if (!bytes.starts_with("<?xml"))
        return std::string();
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    const size_t name = declaration.find("encoding");
    if (name == declaration.npos)
        return std::string();
    size_t at = declaration.find_first_not_of(" \t\r\n", name + 8);
    if (at == declaration.npos || declaration[at] != '=')
        return std::string();
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == declaration.npos || (declaration[at] != '"' && declaration[at] != '\''))
        return std::string();
    const size_t end = declaration.find(declaration[at], at + 1);
    return end == declaration.npos ? std::string() : std::string(declaration.substr(at + 1, end - at - 1));
}

struct CConverter {
    explicit CConverter(const char* from) : handle(iconv_open("UTF-16LE", from)) {}
    ~CConverter()
    {
        if (handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(handle);
    }
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;
    iconv_t handle;
};

} // namespace

NObj::CUnicodeString ReplyText(const std::vector<uint8_t>& bytes)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string encoding;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
        encoding = "UTF-8";
    } else if (text.starts_with("\xFF\xFE")) {
        text.remove_prefix(2);
        encoding = "UTF-16LE";
    } else if (text.starts_with("\xFE\xFF")) {
        text.remove_prefix(2);
        encoding = "UTF-16BE";
    } else {
        encoding = DeclaredEncoding(text);
        if (encoding.empty())
            encoding = "UTF-8";
    }
    const NObj::CUnicodeString name(encoding.c_str(), 65001);
    const CConverter converter(encoding.c_str());
    if (converter.handle == reinterpret_cast<iconv_t>(-1))
        NObj::GenerateCheck(ERR_QW_REPLY_ENCODING, name.Ptr());
    std::u16string converted(text.size() + 1, u'\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = reinterpret_cast<char*>(converted.data());
    size_t outLeft = converted.size() * sizeof(char16_t);
    // Every encoding takes at least one byte per UTF-16 unit.
    if (iconv(converter.handle, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        NObj::GenerateCheck(ERR_QW_REPLY_ENCODING, name.Ptr());
    converted.resize(converted.size() - outLeft / sizeof(char16_t));
    return Unicode(converted);
}

Xml::CXmlDocument LoadReply(const NObj::CUnicodeString& text)
{
    Xml::CXmlDocument document;
    document.LoadXml(std::u16string_view(text.Ptr(), static_cast<size_t>(text.Length())));
    return document;
}
