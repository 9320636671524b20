// Writing markup: node text for callers, whole documents to files.

#include "XmlTree.h"

#include "XmlException.h"

#include <libxml/xmlsave.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace Xml::Detail {

namespace {

std::string Serialize(xmlNodePtr node, const char* encoding, int options)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        Throw(EXmlError::OutOfMemory, u"Out of memory for XML text.");
    xmlSaveCtxtPtr saver = xmlSaveToBuffer(buffer, encoding, options | XML_SAVE_AS_XML);
    if (!saver) {
        xmlBufferFree(buffer);
        Throw(EXmlError::FileFailed, u"No writer for the encoding " + FromUtf8(std::string_view(encoding)));
    }
    long written = node->type == XML_DOCUMENT_NODE && !(options & XML_SAVE_NO_DECL)
                       ? xmlSaveDoc(saver, reinterpret_cast<xmlDocPtr>(node))
                       : xmlSaveTree(saver, node);
    if (xmlSaveClose(saver) < 0 || written < 0) {
        xmlBufferFree(buffer);
        Throw(EXmlError::FileFailed, u"The XML text cannot be written.");
    }
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

[[noreturn]] void ThrowFileError(const char16_t* what, const std::string& path, int error)
{
    Throw(EXmlError::FileFailed, what + FromUtf8(std::string_view(path)) + u"': " +
                                     FromUtf8(std::string_view(std::strerror(error))));
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Replacements that a writer killed mid-way left beside path: a live writer
// holds a lock on its replacement until the rename, a dead one none.
void RemoveStaleReplacements(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::size_t slash = path.rfind('/');
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 20 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string stale = folder + "/" + name;
        const int fd = ::open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(stale.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

std::string SerializeNode(xmlNodePtr node)
{
    std::string text = Serialize(node, "UTF-8", XML_SAVE_NO_DECL);
    // An attribute is written with the blank that separates it in a tag.
    if (node->type == XML_ATTRIBUTE_NODE && !text.empty() && text.front() == ' ')
        text.erase(0, 1);
    return text;
}

namespace {

bool IsUnicodeEncoding(const char* encoding)
{
    for (const char* name : {"UTF-8", "UTF8", "UTF-16", "UTF-16LE", "UTF-16BE"})
        if (xmlStrcasecmp(reinterpret_cast<const xmlChar*>(encoding), reinterpret_cast<const xmlChar*>(name)) == 0)
            return true;
    return false;
}

// Whether the bytes read back as the document: an encoding whose writer
// changes the declaration or characters (UTF-7 encodes its own "<?xml")
// would leave a file that can no longer be opened.
bool ReadsBackAs(const std::string& bytes, xmlDocPtr doc)
{
    CXmlParseError ignored;
    xmlDocPtr again = ParseXml(bytes, false, CXmlLimits{}, ignored);
    if (!again)
        return false;
    const bool same = SerializeNode(reinterpret_cast<xmlNodePtr>(again)) == SerializeNode(reinterpret_cast<xmlNodePtr>(doc));
    xmlFreeDoc(again);
    return same;
}

} // namespace

std::string SerializeDocument(xmlDocPtr doc)
{
    const char* encoding = doc->encoding ? reinterpret_cast<const char*>(doc->encoding) : "UTF-8";
    if (IsUnicodeEncoding(encoding))
        return Serialize(reinterpret_cast<xmlNodePtr>(doc), encoding, 0);
    // Any other encoding is kept only when it round-trips; else the file
    // becomes UTF-8 and its declaration says so.
    try {
        std::string bytes = Serialize(reinterpret_cast<xmlNodePtr>(doc), encoding, 0);
        if (ReadsBackAs(bytes, doc))
            return bytes;
    } catch (const CXmlException&) {
        // No writer for the encoding: UTF-8 as well.
    }
    return Serialize(reinterpret_cast<xmlNodePtr>(doc), "UTF-8", 0);
}

void ReplaceFile(const std::string& path, std::string_view bytes)
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    struct stat old {};
    bool existed = ::stat(path.c_str(), &old) == 0;
    // The rename would replace a file that may not be written in place.
    if (existed && ::access(path.c_str(), W_OK) != 0)
        ThrowFileError(u"Cannot write '", path, errno);

    RemoveStaleReplacements(path);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
        temporary = path + suffix;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            ThrowFileError(u"Cannot create a file beside '", path, errno);
    }
    if (fd < 0)
        ThrowFileError(u"Cannot create a file beside '", path, EEXIST);
    // Held until the rename: a later writer removes only replacements nobody holds.
    ::flock(fd, LOCK_EX);

    bool ok = (!existed || ::fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        ThrowFileError(u"Cannot write '", path, error);
    }
    int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace Xml::Detail
