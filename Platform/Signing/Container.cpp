#include "Container.h"

#include <cctype>

#include <openssl/err.h>
#include <openssl/objects.h>

namespace Signing {

namespace {

// Binary: no line end of the data is changed on the way in or out.
constexpr int kFlags = CMS_DETACHED | CMS_BINARY;

// A signed container is a MIME message with a Content-Type header among
// the lines before its first empty line; OpenSSL reads no other. A file
// without one (an XML form or plain data, of no empty line, is all header to
// OpenSSL) is not read through as headers to learn that.
bool MayBeContainer(std::string_view text)
{
    std::size_t end = text.size();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = text.find('\n', at);
        std::string_view line = text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty()) {
            end = at;
            break;
        }
        if (next == std::string_view::npos)
            break;
        at = next + 1;
    }
    // By its hyphen, rare in a form's text and in the hex of its images.
    constexpr std::string_view name = "content-type";
    constexpr std::size_t hyphen = 7;
    const std::string_view headers = text.substr(0, end);
    for (std::size_t at = headers.find('-', hyphen); at != std::string_view::npos && headers.size() - at >= name.size() - hyphen;
         at = headers.find('-', at + 1)) {
        std::size_t i = 0;
        while (i < name.size() && std::tolower(static_cast<unsigned char>(headers[at - hyphen + i])) == name[i])
            ++i;
        if (i == name.size())
            return true;
    }
    return false;
}

} // namespace

bool MakeContainer(const CSigner& signer, std::string_view data, std::string& container, std::string& reason)
{
    // Streamed: the message is signed while it is written. Finalised first
    // instead, the writing would sign it a second time and fail.
    constexpr int streamed = kFlags | CMS_STREAM;
    CBio in = ReadingBio(data);
    CBio out(BIO_new(BIO_s_mem()));
    CCms cms(CMS_sign(nullptr, nullptr, signer.chain.get(), nullptr, streamed | CMS_PARTIAL));
    if (!in || !out || !cms ||
        !CMS_add1_signer(cms.get(), signer.certificate.get(), signer.key.get(), EVP_sha256(), CMS_BINARY) ||
        !SMIME_write_CMS(out.get(), cms.get(), in.get(), streamed)) {
        reason = LibraryReason("the data cannot be signed");
        return false;
    }
    container = ReadAll(out.get());
    return true;
}

CCms ReadContainer(std::string_view container, std::string& data)
{
    data.clear();
    if (!MayBeContainer(container))
        return nullptr;
    CBio in = ReadingBio(container);
    BIO* detached = nullptr;
    CCms cms(in ? SMIME_read_CMS_ex(in.get(), CMS_BINARY, &detached, nullptr) : nullptr);
    const CBio content(detached);
    ERR_clear_error();
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        return nullptr;
    if (content) {
        data = ReadAll(content.get());
    } else if (ASN1_OCTET_STRING** inside = CMS_get0_content(cms.get()); inside && *inside) {
        data.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(*inside)), size_t(ASN1_STRING_length(*inside)));
    }
    return cms;
}

TCheck CheckContainer(std::string_view container, const std::string& trustFile, std::string& data,
                      std::string& reason)
{
    CCms cms = ReadContainer(container, data);
    if (!cms)
        return TCheck::notSigned;
    CStore store(X509_STORE_new());
    if (!IsFileOrMissing(trustFile)) {
        reason = trustFile + " is not a regular file";
        return TCheck::fails;
    }
    if (!store || !(trustFile.empty() ? X509_STORE_set_default_paths(store.get())
                                      : X509_STORE_load_file(store.get(), trustFile.c_str()))) {
        reason = LibraryReason("the trusted certificates cannot be read");
        return TCheck::fails;
    }
    const bool detached = CMS_is_detached(cms.get()) == 1;
    CBio content = ReadingBio(data);
    CBio sink(BIO_new(BIO_s_null()));
    if (!content || !sink ||
        CMS_verify(cms.get(), nullptr, store.get(), detached ? content.get() : nullptr, sink.get(), CMS_BINARY) != 1) {
        reason = LibraryReason("the signature does not hold");
        return TCheck::fails;
    }
    ERR_clear_error();
    return TCheck::holds;
}

} // namespace Signing
