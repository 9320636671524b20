// The hardened reader: libxml2's parser with the entity and subset hooks
// replaced, so that nothing outside the text is read and no entity beyond the
// predefined ones can grow it, and with a bound on element depth.

#include "XmlTree.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace Xml::Detail {

namespace {

struct CParseState {
    const CXmlLimits* Limits;
    std::size_t Depth = 0;
    CXmlParseError* Error;
    bool Refused = false;
    // Set when only the document element's name is wanted: the parse stops
    // at its start tag.
    std::string* RootName = nullptr;
};

CParseState& StateOf(void* ctx)
{
    return *static_cast<CParseState*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void Refuse(void* ctx, const char16_t* reason)
{
    auto parser = static_cast<xmlParserCtxtPtr>(ctx);
    CParseState& state = StateOf(ctx);
    if (!state.Refused) {
        state.Refused = true;
        state.Error->Reason = reason;
        state.Error->Line = parser->input ? parser->input->line : 0;
        state.Error->Column = parser->input ? parser->input->col : 0;
    }
    xmlStopParser(parser);
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount,
                    int defaultedCount, const xmlChar** attributes)
{
    CParseState& state = StateOf(ctx);
    if (state.RootName) {
        *state.RootName = prefix ? std::string(reinterpret_cast<const char*>(prefix)) + ":" : std::string();
        *state.RootName += reinterpret_cast<const char*>(localname);
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        return;
    }
    if (++state.Depth > state.Limits->MaxDepth) {
        Refuse(ctx, u"The elements are nested too deeply.");
        return;
    }
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaceCount, namespaces,
                          attributeCount, defaultedCount, attributes);
}

void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
{
    --StateOf(ctx).Depth;
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
}

// Entity declarations are what XML bombs and external-entity reads are made
// of; none of our formats declares one.
void OnEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    Refuse(ctx, u"Entity declarations are not accepted.");
}

void OnUnparsedEntityDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*)
{
    Refuse(ctx, u"Entity declarations are not accepted.");
}

// A reference to an entity that is not declared (the external subset that
// might declare it is not read) is refused rather than kept unexpanded.
void OnReference(void* ctx, const xmlChar*)
{
    Refuse(ctx, u"Entity references are not accepted.");
}

xmlParserInputPtr OnResolveEntity(void* ctx, const xmlChar*, const xmlChar*)
{
    Refuse(ctx, u"External resources are not read.");
    return nullptr;
}

void OnExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*)
{
    // The external subset named by a document type is never loaded.
}

void OnError(void* ctx, xmlErrorPtr error)
{
    CParseState& state = StateOf(ctx);
    if (state.Refused || !error || error->level < XML_ERR_ERROR || !state.Error->Reason.empty())
        return;
    std::u16string reason = FromUtf8(reinterpret_cast<const xmlChar*>(error->message));
    while (!reason.empty() && (reason.back() == u'\n' || reason.back() == u' '))
        reason.pop_back();
    state.Error->Reason = reason;
    state.Error->Line = error->line;
    state.Error->Column = error->int2;
}

bool IsBlank(const xmlChar* text)
{
    for (; text && *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    }
    return true;
}

void DropBlankText(xmlNodePtr parent)
{
    xmlNodePtr node = parent->children;
    while (node) {
        xmlNodePtr next = node->next;
        if (node->type == XML_TEXT_NODE && IsBlank(node->content) && xmlNodeGetSpacePreserve(parent) != 1) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        } else if (node->type == XML_ELEMENT_NODE) {
            DropBlankText(node);  // depth is bounded by the limits
        }
        node = next;
    }
}

} // namespace

namespace {

void InitialiseOnce()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
}

// Parses what the parser reads with the hooks and limits, and frees it.
// With rootName, only up to the document element's start tag, whose name it
// receives; no document is made then.
xmlDocPtr Parse(xmlParserCtxtPtr parser, bool textInput, const CXmlLimits& limits, CXmlParseError& error,
                std::string* rootName = nullptr)
{
    CParseState state{&limits, 0, &error};
    state.RootName = rootName;
    parser->_private = &state;

    // Size and depth have bounds of our own, so libxml2's fixed ones for
    // text length (10 MB, too small for page images) are lifted. A short
    // text is kept in its node: a form's many small values cost no
    // allocation of their own to read and to free.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE | XML_PARSE_COMPACT;
    if (textInput) {
        options |= XML_PARSE_IGNORE_ENC;
        xmlSwitchEncoding(parser, XML_CHAR_ENCODING_UTF8);
    }
    xmlCtxtUseOptions(parser, options);

    xmlSAXHandlerPtr sax = parser->sax;
    sax->startElementNs = OnStartElement;
    sax->endElementNs = OnEndElement;
    sax->entityDecl = OnEntityDecl;
    sax->unparsedEntityDecl = OnUnparsedEntityDecl;
    sax->reference = OnReference;
    sax->resolveEntity = OnResolveEntity;
    sax->externalSubset = OnExternalSubset;
    sax->serror = OnError;

    xmlParseDocument(parser);
    xmlDocPtr doc = parser->myDoc;
    parser->myDoc = nullptr;
    if (rootName) {
        if (doc)
            xmlFreeDoc(doc);
        if (state.Refused)
            rootName->clear();
        xmlFreeParserCtxt(parser);
        return nullptr;
    }
    bool good = parser->wellFormed && !state.Refused && doc;
    xmlFreeParserCtxt(parser);

    if (!good) {
        if (doc)
            xmlFreeDoc(doc);
        if (error.Reason.empty())
            error.Reason = u"The XML input is not well-formed.";
        return nullptr;
    }
    DropBlankText(reinterpret_cast<xmlNodePtr>(doc));

    // Saving writes the encoding read from a file; a text is Unicode already.
    if (textInput || !doc->encoding) {
        xmlFree(const_cast<xmlChar*>(doc->encoding));
        doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
    }
    return doc;
}

// A file read in large blocks, handed to the parser in the small pieces it
// asks for, never beyond its limit.
struct CFileInput {
    int Fd;
    std::size_t Left;
    const std::u16string& Path;
    std::u16string Failure;
    std::vector<char> Block = std::vector<char>(256 * 1024);
    std::size_t At = 0;
    std::size_t End = 0;
};

int ReadInput(void* context, char* buffer, int length)
{
    auto* input = static_cast<CFileInput*>(context);
    if (input->At == input->End) {
        ssize_t n;
        do
            n = ::read(input->Fd, input->Block.data(), input->Block.size());
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            input->Failure = SystemError(u"Cannot read '", input->Path, errno);
            return -1;
        }
        if (static_cast<std::size_t>(n) > input->Left) {
            input->Failure = u"The XML input is larger than allowed.";
            return -1;
        }
        input->Left -= static_cast<std::size_t>(n);
        input->At = 0;
        input->End = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(input->End - input->At, static_cast<std::size_t>(length));
    std::memcpy(buffer, input->Block.data() + input->At, n);
    input->At += n;
    return static_cast<int>(n);
}

int CloseInput(void*)
{
    return 0;
}

} // namespace

xmlDocPtr ParseXml(std::string_view data, bool textInput, const CXmlLimits& limits, CXmlParseError& error)
{
    InitialiseOnce();
    error = {};
    if (data.size() > limits.MaxInputBytes || data.size() > static_cast<std::size_t>(INT_MAX)) {
        error.Reason = u"The XML input is larger than allowed.";
        return nullptr;
    }
    xmlParserCtxtPtr parser = xmlCreateMemoryParserCtxt(data.data(), static_cast<int>(data.size()));
    if (!parser) {
        error.Reason = u"The XML input cannot be read.";
        return nullptr;
    }
    return Parse(parser, textInput, limits, error);
}

std::string ParseXmlFileRootName(int fd, const std::u16string& path, const CXmlLimits& limits)
{
    InitialiseOnce();
    CXmlParseError error;
    CFileInput input{fd, limits.MaxInputBytes, path, {}};
    xmlParserCtxtPtr parser =
        xmlCreateIOParserCtxt(nullptr, nullptr, ReadInput, CloseInput, &input, XML_CHAR_ENCODING_NONE);
    if (!parser)
        return std::string();
    std::string name;
    Parse(parser, false, limits, error, &name);
    return input.Failure.empty() ? name : std::string();
}

xmlDocPtr ParseXmlFile(int fd, const std::u16string& path, const CXmlLimits& limits, CXmlParseError& error)
{
    InitialiseOnce();
    error = {};
    CFileInput input{fd, limits.MaxInputBytes, path, {}};
    xmlParserCtxtPtr parser =
        xmlCreateIOParserCtxt(nullptr, nullptr, ReadInput, CloseInput, &input, XML_CHAR_ENCODING_NONE);
    if (!parser) {
        error.Reason = u"The XML input cannot be read.";
        return nullptr;
    }
    xmlDocPtr doc = Parse(parser, false, limits, error);
    if (!input.Failure.empty()) {
        if (doc)
            xmlFreeDoc(doc);
        error = {};
        error.Reason = input.Failure;
        return nullptr;
    }
    return doc;
}

} // namespace Xml::Detail
