#pragma once
// An XML document read from a file or a text, changed and saved.
// Reading is hardened: no DTD is loaded, no entity but the five predefined
// ones and character references is accepted, nothing is fetched from outside,
// and input size and element depth are bounded. Text nodes of white space
// only are dropped on load (unless xml:space="preserve" holds).

#include "XmlNode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Xml {

struct CXmlLimits {
    std::size_t MaxInputBytes = 256u * 1024 * 1024;  // page images travel as hex text
    std::size_t MaxDepth = 256;                      // nesting of elements
};

// Why the last load failed.
struct CXmlParseError {
    std::u16string Reason;
    std::int32_t Line = 0;    // 1-based; 0 when the failure has no place in the text
    std::int32_t Column = 0;
};

class CXmlDocument {
public:
    CXmlDocument();
    explicit CXmlDocument(const CXmlLimits& limits);
    ~CXmlDocument();
    CXmlDocument(CXmlDocument&&) noexcept;
    CXmlDocument& operator=(CXmlDocument&&) noexcept;
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // Reads a file in the encoding it declares (or UTF-8/UTF-16 by its byte
    // order mark). False when the file cannot be read or is not acceptable
    // XML; the document is then empty and LoadError() says why.
    bool Load(const std::u16string& path);
    // Reads a text; an encoding in its declaration is ignored.
    bool LoadXml(std::u16string_view text);
    const CXmlParseError& LoadError() const noexcept { return m_error; }

    // Writes the document in the encoding it was read in (UTF-8 otherwise)
    // to a temporary file beside path, then renames it over path.
    void Save(const std::u16string& path) const;

    // The document as a node (its children, XPath from the document).
    CXmlNode Node() const;
    operator CXmlNode() const { return Node(); }
    // The null node when the document is empty.
    CXmlNode DocumentElement() const;

    // New nodes of this document that belong to no parent yet.
    CXmlNode CreateElement(std::u16string_view name);
    CXmlNode CreateAttribute(std::u16string_view name);
    CXmlNode CreateTextNode(std::u16string_view text);

private:
    bool Replace(std::shared_ptr<Detail::CTree> tree);

    CXmlLimits m_limits;
    std::shared_ptr<Detail::CTree> m_tree;
    CXmlParseError m_error;
};

// The name of the file's document element, read no further than its start
// tag, with the same hardening; empty when the file cannot be read or is not
// XML up to there.
std::u16string ReadDocumentElementName(const std::u16string& path);

} // namespace Xml
