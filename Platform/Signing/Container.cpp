#include "Container.h"

#include <cctype>

#include <openssl/err.h>
#include <openssl/objects.h>

namespace Signing {

namespace {

// Binary: no line end of the data is changed on the way in or out.
constexpr int kFlags = CMS_DETACHED | CMS_BINARY;

// A signed container is a MIME message: it begins with a header field, as
// the one written here begins with "MIME-Version:". Anything else (an XML
// form or plain data) is not read through as headers to learn that.
bool BeginsWithHeaderField(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n' || text[at] == ' ' || text[at] == '\t'))
        ++at;
    const std::size_t name = at;
    while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '-'))
        ++at;
    return at > name && at < text.size() && text[at] == ':';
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
    if (!BeginsWithHeaderField(container))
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
