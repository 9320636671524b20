#pragma once
// Nodes of an XML document: navigation, values, XPath selection and building.
// A node keeps its document's tree alive, so a node stays valid after the
// document it came from was loaded again or destroyed.

#include "XmlException.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Xml {

namespace Detail {
struct CTree;
}

enum class EXmlNodeType {
    Element,
    Attribute,
    Text,
    CData,
    ProcessingInstruction,
    Comment,
    Document,
    DocumentType,
    Other,
};

class CXmlNodeList;
class CXmlAttributeMap;

// A value for $Name in an XPath: names read from files are compared this way
// instead of being pasted into the path, where a quote would change it.
struct CXPathVariable {
    std::u16string_view Name;
    std::u16string_view Value;
};

class CXmlNode {
public:
    CXmlNode() = default;  // the null node

    bool IsNull() const noexcept { return m_node == nullptr; }
    explicit operator bool() const noexcept { return m_node != nullptr; }
    friend bool operator==(const CXmlNode& a, const CXmlNode& b) noexcept { return a.m_node == b.m_node; }

    EXmlNodeType Type() const;
    // "#text", "#comment", "#cdata-section", "#document" for the nodes without a name.
    std::u16string Name() const;
    // The value of a text, CDATA, comment, processing instruction or attribute;
    // none for elements, documents and document types.
    std::optional<std::u16string> Value() const;
    // The value of a text, CDATA, comment or processing-instruction node as
    // the document holds it, in UTF-8, valid while the node is unchanged;
    // none for other nodes. For reading large values without converting them.
    std::optional<std::string_view> Utf8Value() const;
    // Replaces the value; only for the node kinds that have one.
    void SetValue(std::u16string_view value);
    // All text below the node, in document order.
    std::u16string Text() const;
    // The node's markup, UTF-8 characters written as they are.
    std::u16string Xml() const;
    // The node's text read as base64 (white space between the groups allowed).
    std::vector<std::uint8_t> DecodeBase64Text() const;

    CXmlNode FirstChild() const;
    CXmlNode NextSibling() const;
    CXmlNode ParentNode() const;
    CXmlNodeList ChildNodes() const;
    CXmlAttributeMap Attributes() const;

    // XPath from this node; the first match in document order, or the null node.
    CXmlNode SelectSingleNode(std::u16string_view path, const std::vector<CXPathVariable>& variables = {}) const;
    CXmlNodeList SelectNodes(std::u16string_view path, const std::vector<CXPathVariable>& variables = {}) const;

    // Appends child as the last child and answers the node that was appended:
    // child itself (moved from where it was), or a copy when child belongs to
    // another document.
    CXmlNode AppendChild(const CXmlNode& child) const;
    // A copy in the same document that belongs to no parent yet; attributes are
    // always copied, children only when deep.
    CXmlNode CloneNode(bool deep) const;

private:
    friend class CXmlDocument;
    friend class CXmlAttributeMap;
    CXmlNode(std::shared_ptr<Detail::CTree> tree, void* node) : m_tree(std::move(tree)), m_node(node) {}
    void RequireNotNull() const;

    std::shared_ptr<Detail::CTree> m_tree;
    void* m_node = nullptr;  // the mechanism's node, owned by m_tree
};

// A fixed list of nodes taken when it was asked for.
class CXmlNodeList {
public:
    CXmlNodeList() = default;
    explicit CXmlNodeList(std::vector<CXmlNode> nodes) : m_nodes(std::move(nodes)) {}

    std::size_t Length() const noexcept { return m_nodes.size(); }
    // The null node past the end.
    CXmlNode Item(std::size_t index) const { return index < m_nodes.size() ? m_nodes[index] : CXmlNode(); }

    auto begin() const noexcept { return m_nodes.begin(); }
    auto end() const noexcept { return m_nodes.end(); }

private:
    std::vector<CXmlNode> m_nodes;
};

// The attributes of an element in document order; empty for other nodes.
class CXmlAttributeMap {
public:
    std::size_t Length() const;
    CXmlNode Item(std::size_t index) const;
    // The attribute of exactly that name, or the null node.
    CXmlNode GetNamedItem(std::u16string_view name) const;
    // Adds attribute (made by CXmlDocument::CreateAttribute) as the last
    // attribute, or in place of one with the same name; answers the attribute set.
    CXmlNode SetNamedItem(const CXmlNode& attribute) const;

private:
    friend class CXmlNode;
    explicit CXmlAttributeMap(CXmlNode owner) : m_owner(std::move(owner)) {}
    CXmlNode m_owner;
};

} // namespace Xml
