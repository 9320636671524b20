#include "XmlDom.h"

#include "XmlMessages.h"

using NObj::CUnicodeString;
using Xml::CXmlNode;

namespace {

// Result codes as the automation layer reports them.
constexpr long Hresult(uint32_t code)
{
    return static_cast<int32_t>(code);
}
constexpr long E_POINTER_ = Hresult(0x80004003u);
constexpr long E_FAIL_ = Hresult(0x80004005u);
constexpr long E_INVALIDARG_ = Hresult(0x80070057u);

long ResultOf(Xml::EXmlError code)
{
    switch (code) {
    case Xml::EXmlError::NullNode:
        return E_POINTER_;
    case Xml::EXmlError::InvalidName:
    case Xml::EXmlError::InvalidText:
    case Xml::EXmlError::InvalidPath:
    case Xml::EXmlError::InvalidBase64:
        return E_INVALIDARG_;
    default:
        return E_FAIL_;
    }
}

const CUnicodeString& Empty()
{
    static const CUnicodeString empty;
    return empty;
}

CUnicodeString ValueText(const CXmlNode& node)
{
    return Unicode(DomCall([&] { return node.Value(); }).value_or(std::u16string()));
}

CXmlNode FindAttribute(const CXmlNode& node, const CUnicodeString& name)
{
    return DomCall([&] { return node.Attributes().GetNamedItem(Utf16(name)); });
}

// Reads a tag's or an attribute's text into T; error names the item and
// the text found.
template <class T, class Read>
T Convert(const CUnicodeString& text, const NObj::CError& error, const CUnicodeString& item, Read read)
{
    T value{};
    if (!read(text, value))
        NObj::GenerateCheck(error, item, text);
    return value;
}

bool ReadInt(const CUnicodeString& text, int32_t& value)
{
    int read = 0;
    if (!text.Value(read, 10))
        return false;
    value = read;
    return true;
}

bool ReadHex(const CUnicodeString& text, uint32_t& value)
{
    unsigned long read = 0;
    if (!text.Value(read, 16) || read > 0xFFFFFFFFul)
        return false;
    value = static_cast<uint32_t>(read);
    return true;
}

} // namespace

void ThrowDomException(const Xml::CXmlException& e)
{
    if (e.Code() == Xml::EXmlError::OutOfMemory)
        NObj::ThrowMemoryException();
    NObj::ThrowCOMException(ResultOf(e.Code()), Unicode(e.Text()), Empty(), 0);
}

Xml::CXmlNodeList SelectAll(const CXmlNode& node, const char16_t* path)
{
    return DomCall([&] { return node.SelectNodes(path); });
}

CXmlNode SelectOptional(const CXmlNode& node, const char16_t* path)
{
    return DomCall([&] { return node.SelectSingleNode(path); });
}

CXmlNode GetTag(const CXmlNode& node, const CUnicodeString& path)
{
    if (!NOBJ_ASSERT(!node.IsNull()))
        return CXmlNode();
    CXmlNode found = DomCall([&] { return node.SelectSingleNode(Utf16(path)); });
    if (found.IsNull())
        NObj::GenerateCheck(ERR_XML_CANT_FIND_TAG, path);
    return found;
}

bool HasAttribute(const CXmlNode& node, const CUnicodeString& name)
{
    if (!NOBJ_ASSERT(!node.IsNull()))
        return false;
    return !FindAttribute(node, name).IsNull();
}

CUnicodeString GetTagText(const CXmlNode& node)
{
    try {
        if (node.IsNull())
            return CUnicodeString();
        CXmlNode first = node.FirstChild();
        if (first.IsNull())
            return CUnicodeString();
        return Unicode(first.Value().value_or(std::u16string()));
    } catch (const Xml::CXmlException&) {
        return CUnicodeString();
    } catch (NObj::CException* e) {
        e->Delete();
        return CUnicodeString();
    }
}

CUnicodeString GetTagText(const CXmlNode& node, const CUnicodeString& path)
{
    return GetTagText(GetTag(node, path));
}

int32_t GetTagInt(const CXmlNode& node, const CUnicodeString& path)
{
    return Convert<int32_t>(GetTagText(node, path), ERR_XML_INVALID_TAG_VALUE, path, ReadInt);
}

uint32_t GetTagUnsigned(const CXmlNode& node, const CUnicodeString& path)
{
    return Convert<uint32_t>(GetTagText(node, path), ERR_XML_INVALID_TAG_VALUE, path, ReadHex);
}

bool GetTagBool(const CXmlNode& node, const CUnicodeString& path)
{
    return Convert<bool>(GetTagText(node, path), ERR_XML_INVALID_TAG_VALUE, path, ParseBool);
}

CUnicodeString GetAttribute(const CXmlNode& node, const CUnicodeString& name)
{
    if (!NOBJ_ASSERT(!node.IsNull()))
        return CUnicodeString();
    CXmlNode attribute = FindAttribute(node, name);
    if (attribute.IsNull()) {
        NObj::GenerateCheck(ERR_XML_CANT_FIND_ATTRIBUTE, name);
        return CUnicodeString();
    }
    return ValueText(attribute);
}

int32_t GetAttributeInt(const CXmlNode& node, const CUnicodeString& name)
{
    return Convert<int32_t>(GetAttribute(node, name), ERR_XML_INVALID_ATTRIBUTE_VALUE, name, ReadInt);
}

uint32_t GetAttributeUnsigned(const CXmlNode& node, const CUnicodeString& name)
{
    return Convert<uint32_t>(GetAttribute(node, name), ERR_XML_INVALID_ATTRIBUTE_VALUE, name, ReadHex);
}

bool GetAttributeBool(const CXmlNode& node, const CUnicodeString& name)
{
    return Convert<bool>(GetAttribute(node, name), ERR_XML_INVALID_ATTRIBUTE_VALUE, name, ParseBool);
}

bool ParseBool(const CUnicodeString& text, bool& value)
{
    if (text == u"true")
        value = true;
    else if (text == u"false")
        value = false;
    else
        return false;
    return true;
}

void GetRect(const CXmlNode& node, NObj::CRect& rect)
{
    if (node.IsNull())
        NObj::ThrowCOMException(E_POINTER_, Empty(), Empty(), 0);
    if (!NOBJ_ASSERT(DomCall([&] { return node.Name(); }) == u"Rect"))
        return;
    rect.left = GetAttributeInt(node, u"l");
    rect.top = GetAttributeInt(node, u"t");
    rect.right = GetAttributeInt(node, u"r");
    rect.bottom = GetAttributeInt(node, u"b");
}

void GetTagRect(const CXmlNode& node, NObj::CRect& rect)
{
    GetRect(GetTag(node, u"Rect"), rect);
}
