// Navigation, values, XPath and building of nodes.

#include "XmlTree.h"

#include "Unicode/CLocale.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cstring>

namespace Xml {

using namespace Detail;

namespace {

xmlNodePtr Raw(void* node) { return static_cast<xmlNodePtr>(node); }

bool HasValue(xmlElementType type)
{
    return type == XML_TEXT_NODE || type == XML_CDATA_SECTION_NODE || type == XML_COMMENT_NODE ||
           type == XML_PI_NODE || type == XML_ATTRIBUTE_NODE;
}

bool IsChildKind(xmlElementType type)
{
    return type == XML_ELEMENT_NODE || type == XML_TEXT_NODE || type == XML_CDATA_SECTION_NODE ||
           type == XML_COMMENT_NODE || type == XML_PI_NODE;
}

std::u16string QualifiedName(xmlNodePtr node)
{
    std::u16string name = FromUtf8(node->name);
    if (node->ns && node->ns->prefix)
        name = FromUtf8(node->ns->prefix) + u":" + name;
    return name;
}

// Whether the node's qualified name is name; ASCII names are compared in
// place, others through their UTF-16.
bool HasQualifiedName(xmlNodePtr node, std::u16string_view name)
{
    std::size_t at = 0;
    // 1: matches so far, 0: differs, -1: not ASCII.
    auto compare = [&](const xmlChar* part) {
        for (; *part; ++part, ++at) {
            if (*part >= 0x80)
                return -1;
            if (at >= name.size() || name[at] != *part)
                return 0;
        }
        return 1;
    };
    int result = 1;
    if (node->ns && node->ns->prefix) {
        result = compare(node->ns->prefix);
        if (result == 1) {
            if (at >= name.size() || name[at] != u':')
                return false;
            ++at;
        }
    }
    if (result == 1)
        result = compare(node->name);
    if (result < 0)
        return QualifiedName(node) == name;
    return result == 1 && at == name.size();
}

// Appends without libxml2's merging of adjacent text nodes, which would free a
// node that a caller still holds.
void LinkLast(xmlNodePtr parent, xmlNodePtr child)
{
    child->parent = parent;
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last)
        parent->last->next = child;
    else
        parent->children = child;
    parent->last = child;
}

// Places attribute after prev among the element's attributes, first when prev is null.
void LinkAttributeAfter(xmlNodePtr element, xmlAttrPtr prev, xmlAttrPtr attribute)
{
    attribute->parent = element;
    attribute->prev = prev;
    attribute->next = prev ? prev->next : element->properties;
    if (attribute->next)
        attribute->next->prev = attribute;
    if (prev)
        prev->next = attribute;
    else
        element->properties = attribute;
}

// libxml2 keeps an attribute's value as child text nodes; replacing them
// keeps the old ones alive for callers that hold them.
void ReplaceAttributeValue(CTree& tree, xmlNodePtr attribute, const std::string& value)
{
    while (xmlNodePtr child = attribute->children) {
        xmlUnlinkNode(child);
        tree.KeepDetached(child);
    }
    xmlNodePtr text = xmlNewDocText(tree.Doc, Chars(value));
    if (!text)
        Throw(EXmlError::OutOfMemory, u"Out of memory for an XML node.");
    LinkLast(attribute, text);
}

struct CXPathErrors {
    std::u16string Message;
};

void OnXPathError(void* data, xmlErrorPtr error)
{
    auto errors = static_cast<CXPathErrors*>(data);
    if (errors->Message.empty() && error && error->message)
        errors->Message = FromUtf8(reinterpret_cast<const xmlChar*>(error->message));
}

constexpr std::size_t kMaxCompiledPaths = 512;

[[noreturn]] void ThrowBadPath(std::u16string_view path, const CXPathErrors& errors)
{
    std::u16string why = errors.Message.empty() ? u"it does not select nodes" : errors.Message;
    while (!why.empty() && why.back() == u'\n')
        why.pop_back();
    Throw(EXmlError::InvalidPath, u"The XPath '" + std::u16string(path) + u"' fails: " + why);
}

// The query's variables are registered for it alone and dropped after it.
class CQueryVariables {
public:
    CQueryVariables(xmlXPathContextPtr xpath, const std::vector<CXPathVariable>& variables) : m_xpath(xpath)
    {
        try {
            for (const CXPathVariable& variable : variables) {
                const std::string name = ToUtf8(variable.Name);
                const std::string value = ToUtf8(variable.Value);
                // The context owns the value from here on.
                xmlXPathRegisterVariable(xpath, Chars(name), xmlXPathNewString(Chars(value)));
            }
        } catch (...) {
            xmlXPathRegisteredVariablesCleanup(xpath);
            throw;
        }
    }
    ~CQueryVariables() { xmlXPathRegisteredVariablesCleanup(m_xpath); }
    CQueryVariables(const CQueryVariables&) = delete;
    CQueryVariables& operator=(const CQueryVariables&) = delete;

private:
    xmlXPathContextPtr m_xpath;
};

bool IsNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool IsNamePart(char16_t c)
{
    return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// A path of plain element names, "A" or "A/B/C", which every reader asks
// most: its child elements found by walking the tree, as XPath would find
// them (in document order, names without a namespace).
bool IsChildPath(std::u16string_view path)
{
    bool start = true;
    for (char16_t c : path) {
        if (c == u'/') {
            if (start)
                return false;
            start = true;
        } else if (start ? IsNameStart(c) : IsNamePart(c)) {
            start = false;
        } else {
            return false;
        }
    }
    return !start;
}

// An element child named by path's step [from, end) of plain ASCII letters.
bool IsStep(xmlNodePtr child, std::u16string_view path, std::size_t from, std::size_t end)
{
    if (child->type != XML_ELEMENT_NODE || child->ns)
        return false;
    const xmlChar* name = child->name;
    for (std::size_t i = from; i < end; ++i, ++name)
        if (*name != path[i])
            return false;
    return *name == 0;
}

// The elements the path's steps from `from` on reach below parent, in
// document order; with `first`, only the first of them.
void Walk(xmlNodePtr parent, std::u16string_view path, std::size_t from, bool first, std::vector<xmlNodePtr>& found)
{
    const std::size_t end = std::min(path.find(u'/', from), path.size());
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (!IsStep(child, path, from, end))
            continue;
        if (end == path.size())
            found.push_back(child);
        else
            Walk(child, path, end + 1, first, found);
        if (first && !found.empty())
            return;
    }
}

std::vector<xmlNodePtr> SelectChildren(xmlNodePtr context, std::u16string_view path, bool first)
{
    std::vector<xmlNodePtr> found;
    Walk(context, path, 0, first, found);
    return found;
}

std::vector<xmlNodePtr> Select(CTree& tree, xmlNodePtr context, std::u16string_view path,
                               const std::vector<CXPathVariable>& variables, bool first = false)
{
    if (variables.empty() && IsChildPath(path) &&
        (context->type == XML_ELEMENT_NODE || context->type == XML_DOCUMENT_NODE))
        return SelectChildren(context, path, first);
    std::string expression = ToUtf8(path);
    std::lock_guard<std::mutex> lock(tree.XPathLock);
    if (!tree.XPath && !(tree.XPath = xmlXPathNewContext(tree.Doc)))
        Throw(EXmlError::OutOfMemory, u"Out of memory for an XPath evaluation.");
    xmlXPathContextPtr xpath = tree.XPath;
    CQueryVariables registered(xpath, variables);
    CXPathErrors errors;
    xpath->node = context;
    xpath->userData = &errors;
    xpath->error = OnXPathError;

    xmlXPathCompExprPtr compiled = nullptr;
    if (const auto found = tree.Compiled.find(expression); found != tree.Compiled.end()) {
        compiled = found->second;
    } else {
        compiled = xmlXPathCtxtCompile(xpath, Chars(expression));
        if (!compiled)
            ThrowBadPath(path, errors);
        if (tree.Compiled.size() >= kMaxCompiledPaths) {
            for (const auto& [text, old] : tree.Compiled)
                xmlXPathFreeCompExpr(old);
            tree.Compiled.clear();
        }
        tree.Compiled.emplace(std::move(expression), compiled);
    }
    xmlXPathObjectPtr result = nullptr;
    {
        // A number the path turns into text (string(), concat()) is printed with printf.
        Unicode::CCLocaleScope cLocale;
        result = xmlXPathCompiledEval(compiled, xpath);
    }
    if (!result || result->type != XPATH_NODESET) {
        if (result)
            xmlXPathFreeObject(result);
        ThrowBadPath(path, errors);
    }
    std::vector<xmlNodePtr> nodes;
    if (xmlNodeSetPtr set = result->nodesetval) {
        xmlXPathNodeSetSort(set);
        nodes.reserve(std::size_t(set->nodeNr));
        for (int i = 0; i < set->nodeNr; ++i) {
            // Namespace nodes are not nodes of the tree.
            if (set->nodeTab[i]->type != XML_NAMESPACE_DECL)
                nodes.push_back(set->nodeTab[i]);
        }
    }
    xmlXPathFreeObject(result);
    return nodes;
}

} // namespace

void CXmlNode::RequireNotNull() const
{
    if (!m_node)
        Throw(EXmlError::NullNode, u"A call on a null XML node.");
}

EXmlNodeType CXmlNode::Type() const
{
    RequireNotNull();
    switch (Raw(m_node)->type) {
    case XML_ELEMENT_NODE: return EXmlNodeType::Element;
    case XML_ATTRIBUTE_NODE: return EXmlNodeType::Attribute;
    case XML_TEXT_NODE: return EXmlNodeType::Text;
    case XML_CDATA_SECTION_NODE: return EXmlNodeType::CData;
    case XML_PI_NODE: return EXmlNodeType::ProcessingInstruction;
    case XML_COMMENT_NODE: return EXmlNodeType::Comment;
    case XML_DOCUMENT_NODE: return EXmlNodeType::Document;
    case XML_DTD_NODE: return EXmlNodeType::DocumentType;
    default: return EXmlNodeType::Other;
    }
}

std::u16string CXmlNode::Name() const
{
    RequireNotNull();
    xmlNodePtr node = Raw(m_node);
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: return QualifiedName(node);
    case XML_TEXT_NODE: return u"#text";
    case XML_CDATA_SECTION_NODE: return u"#cdata-section";
    case XML_COMMENT_NODE: return u"#comment";
    case XML_DOCUMENT_NODE: return u"#document";
    default: return FromUtf8(node->name);
    }
}

std::optional<std::u16string> CXmlNode::Value() const
{
    RequireNotNull();
    xmlNodePtr node = Raw(m_node);
    if (!HasValue(node->type))
        return std::nullopt;
    return Text();
}

std::optional<std::string_view> CXmlNode::Utf8Value() const
{
    RequireNotNull();
    xmlNodePtr node = Raw(m_node);
    if (!HasValue(node->type) || node->type == XML_ATTRIBUTE_NODE)
        return std::nullopt;
    const char* content = reinterpret_cast<const char*>(node->content);
    return content ? std::string_view(content) : std::string_view();
}

void CXmlNode::SetValue(std::u16string_view value)
{
    RequireNotNull();
    xmlNodePtr node = Raw(m_node);
    if (!HasValue(node->type))
        Throw(EXmlError::WrongNodeType, u"The node " + Name() + u" has no value to set.");
    std::string utf8 = ToXmlUtf8(value);
    if (node->type == XML_ATTRIBUTE_NODE)
        ReplaceAttributeValue(*m_tree, node, utf8);
    else
        xmlNodeSetContent(node, Chars(utf8));
}

std::u16string CXmlNode::Text() const
{
    RequireNotNull();
    xmlNodePtr node = Raw(m_node);
    // The usual cases read in place: a node that holds its text, and an
    // attribute or element whose one child is a text.
    if (HasValue(node->type) && node->type != XML_ATTRIBUTE_NODE)
        return FromUtf8(node->content);
    if ((node->type == XML_ATTRIBUTE_NODE || node->type == XML_ELEMENT_NODE) && node->children &&
        !node->children->next && node->children->type == XML_TEXT_NODE)
        return FromUtf8(node->children->content);
    xmlChar* text = xmlNodeGetContent(node);
    std::u16string result = FromUtf8(text);
    xmlFree(text);
    return result;
}

std::u16string CXmlNode::Xml() const
{
    RequireNotNull();
    return FromUtf8(SerializeNode(Raw(m_node)));
}

std::vector<std::uint8_t> CXmlNode::DecodeBase64Text() const
{
    return DecodeBase64(Text());
}

CXmlNode CXmlNode::FirstChild() const
{
    RequireNotNull();
    xmlNodePtr node = Raw(m_node);
    return node->children ? CXmlNode(m_tree, node->children) : CXmlNode();
}

CXmlNode CXmlNode::NextSibling() const
{
    RequireNotNull();
    xmlNodePtr node = Raw(m_node);
    // Attributes have no siblings among the children.
    return node->type != XML_ATTRIBUTE_NODE && node->next ? CXmlNode(m_tree, node->next) : CXmlNode();
}

CXmlNode CXmlNode::ParentNode() const
{
    RequireNotNull();
    xmlNodePtr node = Raw(m_node);
    return node->type != XML_ATTRIBUTE_NODE && node->parent ? CXmlNode(m_tree, node->parent) : CXmlNode();
}

CXmlNodeList CXmlNode::ChildNodes() const
{
    std::vector<CXmlNode> nodes;
    for (CXmlNode child = FirstChild(); child; child = child.NextSibling())
        nodes.push_back(child);
    return CXmlNodeList(std::move(nodes));
}

CXmlAttributeMap CXmlNode::Attributes() const
{
    RequireNotNull();
    return CXmlAttributeMap(*this);
}

CXmlNode CXmlNode::SelectSingleNode(std::u16string_view path, const std::vector<CXPathVariable>& variables) const
{
    RequireNotNull();
    std::vector<xmlNodePtr> nodes = Select(*m_tree, Raw(m_node), path, variables, true);
    return nodes.empty() ? CXmlNode() : CXmlNode(m_tree, nodes.front());
}

CXmlNodeList CXmlNode::SelectNodes(std::u16string_view path, const std::vector<CXPathVariable>& variables) const
{
    RequireNotNull();
    std::vector<CXmlNode> nodes;
    for (xmlNodePtr node : Select(*m_tree, Raw(m_node), path, variables))
        nodes.push_back(CXmlNode(m_tree, node));
    return CXmlNodeList(std::move(nodes));
}

CXmlNode CXmlNode::AppendChild(const CXmlNode& child) const
{
    RequireNotNull();
    child.RequireNotNull();
    xmlNodePtr parent = Raw(m_node);
    xmlNodePtr node = Raw(child.m_node);
    if (parent->type != XML_ELEMENT_NODE && parent->type != XML_DOCUMENT_NODE)
        Throw(EXmlError::HierarchyRequest, u"The node " + Name() + u" cannot have children.");
    if (!IsChildKind(node->type))
        Throw(EXmlError::HierarchyRequest, u"The node " + child.Name() + u" cannot be a child.");
    if (parent->type == XML_DOCUMENT_NODE) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            Throw(EXmlError::HierarchyRequest, u"A document cannot hold text.");
        xmlNodePtr root = xmlDocGetRootElement(m_tree->Doc);
        if (node->type == XML_ELEMENT_NODE && root && root != node)
            Throw(EXmlError::HierarchyRequest, u"A document has only one document element.");
    }
    if (node->doc != m_tree->Doc) {
        xmlNodePtr copy = xmlDocCopyNode(node, m_tree->Doc, 1);
        if (!copy)
            Throw(EXmlError::OutOfMemory, u"Out of memory for an XML node.");
        LinkLast(parent, copy);
        return CXmlNode(m_tree, copy);
    }
    for (xmlNodePtr up = parent; up; up = up->parent) {
        if (up == node)
            Throw(EXmlError::HierarchyRequest, u"A node cannot become a child of itself or of its descendant.");
    }
    xmlUnlinkNode(node);
    LinkLast(parent, node);
    return child;
}

CXmlNode CXmlNode::CloneNode(bool deep) const
{
    RequireNotNull();
    xmlNodePtr node = Raw(m_node);
    if (node->type == XML_DOCUMENT_NODE || node->type == XML_DTD_NODE)
        Throw(EXmlError::WrongNodeType, u"The node " + Name() + u" is not copied.");
    xmlNodePtr copy = xmlDocCopyNode(node, m_tree->Doc, deep ? 1 : 2);
    if (!copy)
        Throw(EXmlError::OutOfMemory, u"Out of memory for an XML node.");
    m_tree->KeepDetached(copy);
    return CXmlNode(m_tree, copy);
}

std::size_t CXmlAttributeMap::Length() const
{
    xmlNodePtr owner = Raw(m_owner.m_node);
    std::size_t count = 0;
    if (owner->type == XML_ELEMENT_NODE) {
        for (xmlAttrPtr attribute = owner->properties; attribute; attribute = attribute->next)
            ++count;
    }
    return count;
}

CXmlNode CXmlAttributeMap::Item(std::size_t index) const
{
    xmlNodePtr owner = Raw(m_owner.m_node);
    if (owner->type != XML_ELEMENT_NODE)
        return CXmlNode();
    xmlAttrPtr attribute = owner->properties;
    for (; attribute && index > 0; --index)
        attribute = attribute->next;
    return attribute ? CXmlNode(m_owner.m_tree, attribute) : CXmlNode();
}

CXmlNode CXmlAttributeMap::GetNamedItem(std::u16string_view name) const
{
    xmlNodePtr owner = Raw(m_owner.m_node);
    if (owner->type != XML_ELEMENT_NODE)
        return CXmlNode();
    for (xmlAttrPtr attribute = owner->properties; attribute; attribute = attribute->next) {
        if (HasQualifiedName(reinterpret_cast<xmlNodePtr>(attribute), name))
            return CXmlNode(m_owner.m_tree, attribute);
    }
    return CXmlNode();
}

CXmlNode CXmlAttributeMap::SetNamedItem(const CXmlNode& attribute) const
{
    attribute.RequireNotNull();
    xmlNodePtr owner = Raw(m_owner.m_node);
    xmlNodePtr node = Raw(attribute.m_node);
    if (owner->type != XML_ELEMENT_NODE)
        Throw(EXmlError::WrongNodeType, u"The node " + m_owner.Name() + u" has no attributes.");
    if (node->type != XML_ATTRIBUTE_NODE)
        Throw(EXmlError::WrongNodeType, u"The node " + attribute.Name() + u" is not an attribute.");
    CTree& tree = *m_owner.m_tree;
    if (node->doc != tree.Doc) {
        node = xmlDocCopyNode(node, tree.Doc, 1);
        if (!node)
            Throw(EXmlError::OutOfMemory, u"Out of memory for an XML node.");
        tree.KeepDetached(node);
    } else if (node->parent == owner) {
        return attribute;
    } else if (node->parent) {
        Throw(EXmlError::HierarchyRequest, u"The attribute " + attribute.Name() + u" belongs to another element.");
    }
    // A replaced attribute keeps its place; a new one goes last.
    xmlAttrPtr prev = owner->properties;
    while (prev && prev->next)
        prev = prev->next;
    if (CXmlNode old = GetNamedItem(attribute.Name())) {
        auto oldAttribute = reinterpret_cast<xmlAttrPtr>(old.m_node);
        prev = oldAttribute->prev;
        xmlUnlinkNode(Raw(old.m_node));
        tree.KeepDetached(Raw(old.m_node));
    }
    LinkAttributeAfter(owner, prev, reinterpret_cast<xmlAttrPtr>(node));
    return CXmlNode(m_owner.m_tree, node);
}

} // namespace Xml
