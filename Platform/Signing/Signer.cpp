#include "Signer.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Signing {

namespace {

// A signer file is a few kilobytes; anything far larger is not one.
constexpr size_t kMaxSignerFileBytes = 1024 * 1024;

// Bytes that hold a private key: wiped when they go.
class CWipedBytes {
public:
    CWipedBytes() = default;
    ~CWipedBytes() { Wipe(); }
    CWipedBytes(const CWipedBytes&) = delete;
    CWipedBytes& operator=(const CWipedBytes&) = delete;

    void Wipe()
    {
        if (!bytes.empty())
            OPENSSL_cleanse(bytes.data(), bytes.size());
        bytes.clear();
    }

    std::string bytes;
};

bool ReadFile(const std::string& path, CWipedBytes& content, std::string& reason)
{
    // A pipe or device in its place would hold the caller.
    if (!IsFileOrMissing(path)) {
        reason = path + " is not a regular file";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reason = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    content.bytes.resize(kMaxSignerFileBytes + 1);
    const size_t n = std::fread(content.bytes.data(), 1, content.bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // Shrunk without a reallocation, which would leave a copy behind.
    OPENSSL_cleanse(content.bytes.data() + n, content.bytes.size() - n);
    content.bytes.resize(n);
    if (failed) {
        reason = "cannot read " + path;
        return false;
    }
    if (n > kMaxSignerFileBytes) {
        reason = path + " is too large for a file of a certificate and key";
        return false;
    }
    return true;
}

// The asking of one load: whether a password was asked for and not given.
struct CAsking {
    const TAskPassword& ask;
    bool asked = false;
    bool refused = false;

    int Ask(char* buffer, size_t size)
    {
        asked = true;
        const int length = ask ? ask(buffer, size) : -1;
        if (length < 0 || size_t(length) > size) {
            refused = true;
            return -1;
        }
        return length;
    }
};

int PemPassword(char* buffer, int size, int /*writing*/, void* context)
{
    return size > 0 ? static_cast<CAsking*>(context)->Ask(buffer, size_t(size)) : -1;
}

bool LoadPem(const CWipedBytes& content, CAsking& asking, CSigner& signer, std::string& reason)
{
    CBio keys = ReadingBio(content.bytes);
    signer.key.reset(keys ? PEM_read_bio_PrivateKey(keys.get(), nullptr, PemPassword, &asking) : nullptr);
    if (!signer.key) {
        // The library's own words alone ("unsupported") do not say what is missing.
        reason = asking.refused  ? std::string("the private key is encrypted and no password was given")
                 : asking.asked ? "the private key cannot be decrypted: " + LibraryReason("wrong password")
                                 : "the file holds no private key: " + LibraryReason("none found");
        return false;
    }
    CBio certificates = ReadingBio(content.bytes);
    signer.chain.reset(sk_X509_new_null());
    if (!certificates || !signer.chain) {
        reason = LibraryReason("out of memory");
        return false;
    }
    while (X509* certificate = PEM_read_bio_X509(certificates.get(), nullptr, nullptr, nullptr)) {
        if (!signer.certificate && X509_check_private_key(certificate, signer.key.get()) == 1) {
            signer.certificate.reset(certificate);
        } else if (!sk_X509_push(signer.chain.get(), certificate)) {
            X509_free(certificate);
            reason = LibraryReason("out of memory");
            return false;
        }
        ERR_clear_error();
    }
    // The end of the file, not a failure.
    ERR_clear_error();
    if (!signer.certificate) {
        reason = "no certificate in the file belongs to its private key";
        return false;
    }
    return true;
}

bool LoadPkcs12(const CWipedBytes& content, CAsking& asking, CSigner& signer, std::string& reason)
{
    CBio in = ReadingBio(content.bytes);
    CPkcs12 p12(in ? d2i_PKCS12_bio(in.get(), nullptr) : nullptr);
    if (!p12) {
        reason = LibraryReason("the file is neither PEM nor PKCS#12");
        return false;
    }
    std::array<char, 1024> password{};
    const char* pass = "";
    // Files without a password are read without asking.
    if (PKCS12_mac_present(p12.get()) && !PKCS12_verify_mac(p12.get(), "", 0) &&
        !PKCS12_verify_mac(p12.get(), nullptr, 0)) {
        ERR_clear_error();
        const int length = asking.Ask(password.data(), password.size() - 1);
        if (length < 0) {
            reason = "the file is encrypted and no password was given";
            return false;
        }
        password[size_t(length)] = 0;
        pass = password.data();
    }
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* chain = nullptr;
    const int parsed = PKCS12_parse(p12.get(), pass, &key, &certificate, &chain);
    OPENSSL_cleanse(password.data(), password.size());
    signer.key.reset(key);
    signer.certificate.reset(certificate);
    signer.chain.reset(chain);
    if (!parsed) {
        reason = LibraryReason("the PKCS#12 file cannot be read");
        return false;
    }
    if (!signer.key || !signer.certificate) {
        reason = "the file holds no private key with its certificate";
        return false;
    }
    return true;
}

} // namespace

bool LoadSigner(const std::string& path, const TAskPassword& ask, CSigner& signer, std::string& reason)
{
    CWipedBytes content;
    if (!ReadFile(path, content, reason))
        return false;
    CAsking asking{ask};
    const bool pem = content.bytes.find("-----BEGIN ") != std::string::npos;
    const bool loaded = pem ? LoadPem(content, asking, signer, reason) : LoadPkcs12(content, asking, signer, reason);
    if (!loaded)
        signer = CSigner();
    ERR_clear_error();
    return loaded;
}

} // namespace Signing
