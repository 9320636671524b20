#pragma once
// Inside the XML layer: the tree a document and its nodes share, text
// conversion between UTF-16 and libxml2's UTF-8, and the hardened reader.

#include "XmlDocument.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace Xml::Detail {

struct CTree {
    explicit CTree(xmlDocPtr doc) : Doc(doc) {}
    ~CTree();
    CTree(const CTree&) = delete;
    CTree& operator=(const CTree&) = delete;

    // Nodes made or unlinked here that may have no parent; those still
    // without one when the tree goes are freed with it.
    void KeepDetached(xmlNodePtr node) { Detached.insert(node); }

    xmlDocPtr Doc;
    std::unordered_set<xmlNodePtr> Detached;

    // One XPath context for every query of the document, and the paths
    // compiled once; under the lock, as nodes of one document may be shared.
    std::mutex XPathLock;
    xmlXPathContextPtr XPath = nullptr;
    std::unordered_map<std::string, xmlXPathCompExprPtr> Compiled;
};

[[noreturn]] void Throw(EXmlError code, std::u16string text);

// UTF-16 to UTF-8; a lone surrogate throws InvalidText.
std::string ToUtf8(std::u16string_view text);
// As ToUtf8, and refuses characters that XML 1.0 cannot carry, so that what
// is set can be saved and read back.
std::string ToXmlUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
std::u16string FromUtf8(const xmlChar* text);
inline const xmlChar* Chars(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

// Reads XML from memory with the limits; null and error filled on failure.
// Text input is UTF-8 whatever its declaration says.
xmlDocPtr ParseXml(std::string_view data, bool textInput,
                   const CXmlLimits& limits, CXmlParseError& error);
// The same from an open file, read as the parser goes, so that the bytes are
// never held whole; at most the limit's bytes are read.
xmlDocPtr ParseXmlFile(int fd, const std::u16string& path, const CXmlLimits& limits, CXmlParseError& error);
// The document element's name, the file read no further than its start
// tag; empty when the file is not XML up to there.
std::string ParseXmlFileRootName(int fd, const std::u16string& path, const CXmlLimits& limits);
// what + path + "': " and the system's text of the error.
std::u16string SystemError(const char16_t* what, const std::u16string& path, int error);

// Markup of a node without XML declaration, UTF-8.
std::string SerializeNode(xmlNodePtr node);
// The whole document with its declaration, in the document's encoding.
std::string SerializeDocument(xmlDocPtr doc);
// Writes bytes through a temporary file beside path and a rename.
void ReplaceFile(const std::string& path, std::string_view bytes);

std::vector<std::uint8_t> DecodeBase64(std::u16string_view text);

} // namespace Xml::Detail
