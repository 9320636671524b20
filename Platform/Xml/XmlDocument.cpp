// Loading, saving and node creation of a document.

#include "XmlTree.h"

#include <libxml/parser.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Xml {

namespace Detail {

std::u16string SystemError(const char16_t* what, const std::u16string& path, int error)
{
    return what + path + u"': " + FromUtf8(std::string_view(std::strerror(error)));
}

CTree::~CTree()
{
    // Only nodes without a parent are roots of their own; the others go with them.
    std::vector<xmlNodePtr> roots;
    for (xmlNodePtr node : Detached) {
        if (!node->parent)
            roots.push_back(node);
    }
    for (xmlNodePtr node : roots)
        xmlFreeNode(node);
    for (const auto& [path, compiled] : Compiled)
        xmlXPathFreeCompExpr(compiled);
    if (XPath)
        xmlXPathFreeContext(XPath);
    xmlFreeDoc(Doc);
}

} // namespace Detail

namespace {

using namespace Detail;

std::shared_ptr<CTree> EmptyTree()
{
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!doc)
        Throw(EXmlError::OutOfMemory, u"Out of memory for an XML document.");
    doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
    return std::make_shared<CTree>(doc);
}


// Opens a regular file of at most limit bytes for reading; -1 with the reason.
int OpenFile(const std::u16string& path, std::size_t limit, CXmlParseError& error)
{
    std::string name = ToUtf8(path);
    // Not blocking: a pipe given as the path must not wait for a writer.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error.Reason = SystemError(u"Cannot open '", path, errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error.Reason = u"Not a file: '" + path + u"'";
    } else if (static_cast<std::uintmax_t>(info.st_size) > limit) {
        error.Reason = u"The XML input is larger than allowed.";
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

xmlNodePtr NewDetached(CTree& tree, xmlNodePtr node)
{
    if (!node)
        Throw(EXmlError::OutOfMemory, u"Out of memory for an XML node.");
    tree.KeepDetached(node);
    return node;
}

std::string CheckedName(std::u16string_view name)
{
    std::string utf8 = ToUtf8(name);
    if (name.empty() || xmlValidateName(Chars(utf8), 0) != 0)
        Throw(EXmlError::InvalidName, u"Not a valid XML name: '" + std::u16string(name) + u"'");
    return utf8;
}

} // namespace

CXmlDocument::CXmlDocument() : CXmlDocument(CXmlLimits{}) {}

CXmlDocument::CXmlDocument(const CXmlLimits& limits) : m_limits(limits), m_tree(EmptyTree()) {}

CXmlDocument::~CXmlDocument() = default;
CXmlDocument::CXmlDocument(CXmlDocument&&) noexcept = default;
CXmlDocument& CXmlDocument::operator=(CXmlDocument&&) noexcept = default;

bool CXmlDocument::Replace(std::shared_ptr<CTree> tree)
{
    // Nodes handed out before keep the old tree alive.
    m_tree = tree ? std::move(tree) : EmptyTree();
    return m_error.Reason.empty();
}

bool CXmlDocument::Load(const std::u16string& path)
{
    m_error = {};
    xmlDocPtr doc = nullptr;
    const int fd = OpenFile(path, m_limits.MaxInputBytes, m_error);
    if (fd >= 0) {
        doc = ParseXmlFile(fd, path, m_limits, m_error);
        ::close(fd);
    }
    return Replace(doc ? std::make_shared<CTree>(doc) : nullptr);
}

std::u16string ReadDocumentElementName(const std::u16string& path)
{
    const CXmlLimits limits;
    CXmlParseError error;
    int fd = -1;
    try {
        fd = OpenFile(path, limits.MaxInputBytes, error);
    } catch (const CXmlException&) {
        return std::u16string(); // a path that is no text
    }
    if (fd < 0)
        return std::u16string();
    const std::string name = ParseXmlFileRootName(fd, path, limits);
    ::close(fd);
    return FromUtf8(name);
}

bool CXmlDocument::LoadXml(std::u16string_view text)
{
    m_error = {};
    xmlDocPtr doc = nullptr;
    try {
        doc = ParseXml(ToUtf8(text), true, m_limits, m_error);
    } catch (const CXmlException& e) {
        m_error.Reason = e.Text();
    }
    return Replace(doc ? std::make_shared<CTree>(doc) : nullptr);
}

void CXmlDocument::Save(const std::u16string& path) const
{
    if (!xmlDocGetRootElement(m_tree->Doc))
        Throw(EXmlError::EmptyDocument, u"An empty XML document is not saved: '" + path + u"'");
    ReplaceFile(ToUtf8(path), SerializeDocument(m_tree->Doc));
}

CXmlNode CXmlDocument::Node() const
{
    return CXmlNode(m_tree, reinterpret_cast<xmlNodePtr>(m_tree->Doc));
}

CXmlNode CXmlDocument::DocumentElement() const
{
    xmlNodePtr root = xmlDocGetRootElement(m_tree->Doc);
    return root ? CXmlNode(m_tree, root) : CXmlNode();
}

CXmlNode CXmlDocument::CreateElement(std::u16string_view name)
{
    std::string utf8 = CheckedName(name);
    return CXmlNode(m_tree, NewDetached(*m_tree, xmlNewDocNode(m_tree->Doc, nullptr, Chars(utf8), nullptr)));
}

CXmlNode CXmlDocument::CreateAttribute(std::u16string_view name)
{
    std::string utf8 = CheckedName(name);
    xmlAttrPtr attribute = xmlNewDocProp(m_tree->Doc, Chars(utf8), nullptr);
    return CXmlNode(m_tree, NewDetached(*m_tree, reinterpret_cast<xmlNodePtr>(attribute)));
}

CXmlNode CXmlDocument::CreateTextNode(std::u16string_view text)
{
    std::string utf8 = ToXmlUtf8(text);
    return CXmlNode(m_tree, NewDetached(*m_tree, xmlNewDocText(m_tree->Doc, Chars(utf8))));
}

} // namespace Xml
