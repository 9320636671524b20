#pragma once
// Reading the system's XML formats: navigation with named errors for missing
// or malformed items, and the one spelling of numbers, flags and rectangles.
// Unsigned values are hexadecimal without prefix, signed values decimal,
// flags exactly "true" or "false", rectangles <Rect l="" t="" r="" b=""/>.
//
// Every failure of the XML layer reaches the caller as NObj::CCOMException.

#include "XmlDocument.h"

#include "Exceptions.h"
#include "Geometry.h"
#include "UnicodeString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// The COM exception for a failure of the XML layer.
[[noreturn]] void ThrowDomException(const Xml::CXmlException& e);

// Runs a call on the XML layer; its failure becomes the COM exception.
template <class F>
decltype(auto) DomCall(F&& f)
{
    try {
        return std::forward<F>(f)();
    } catch (const Xml::CXmlException& e) {
        ThrowDomException(e);
    }
}

inline std::u16string Utf16(const NObj::CUnicodeString& s)
{
    return std::u16string(s.Ptr(), static_cast<std::size_t>(s.Length()));
}
inline NObj::CUnicodeString Unicode(std::u16string_view s)
{
    return NObj::CUnicodeString(s.data(), static_cast<int>(s.size()));
}

// Every node the path selects; none is no error.
Xml::CXmlNodeList SelectAll(const Xml::CXmlNode& node, const char16_t* path);
// The first node the path selects; the null node when none.
Xml::CXmlNode SelectOptional(const Xml::CXmlNode& node, const char16_t* path);
// The first node the path selects; ERR_XML_CANT_FIND_TAG when none.
Xml::CXmlNode GetTag(const Xml::CXmlNode& node, const NObj::CUnicodeString& path);
bool HasAttribute(const Xml::CXmlNode& node, const NObj::CUnicodeString& name);

// The value of the node's first child; "" when there is none or it has no
// value (an element), and for a null node. Never fails.
NObj::CUnicodeString GetTagText(const Xml::CXmlNode& node);
NObj::CUnicodeString GetTagText(const Xml::CXmlNode& node, const NObj::CUnicodeString& path);
int32_t GetTagInt(const Xml::CXmlNode& node, const NObj::CUnicodeString& path);
uint32_t GetTagUnsigned(const Xml::CXmlNode& node, const NObj::CUnicodeString& path);
bool GetTagBool(const Xml::CXmlNode& node, const NObj::CUnicodeString& path);

// ERR_XML_CANT_FIND_ATTRIBUTE when the attribute is absent.
NObj::CUnicodeString GetAttribute(const Xml::CXmlNode& node, const NObj::CUnicodeString& name);
int32_t GetAttributeInt(const Xml::CXmlNode& node, const NObj::CUnicodeString& name);
uint32_t GetAttributeUnsigned(const Xml::CXmlNode& node, const NObj::CUnicodeString& name);
bool GetAttributeBool(const Xml::CXmlNode& node, const NObj::CUnicodeString& name);

// Exactly "true" or "false"; false for anything else.
bool ParseBool(const NObj::CUnicodeString& text, bool& value);

// node must be a "Rect" element; l, t, r, b are read in that order and kept
// as written.
void GetRect(const Xml::CXmlNode& node, NObj::CRect& rect);
void GetTagRect(const Xml::CXmlNode& node, NObj::CRect& rect);
