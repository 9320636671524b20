#pragma once
// OpenSSL's objects held by owners that free them on every path, and the
// library's reasons for a failure as text.

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

namespace Signing {

template <class T, void (*Free)(T*)>
struct CFree {
    void operator()(T* p) const { Free(p); }
};

using CBio = std::unique_ptr<BIO, CFree<BIO, BIO_free_all>>;
using CKey = std::unique_ptr<EVP_PKEY, CFree<EVP_PKEY, EVP_PKEY_free>>;
using CCert = std::unique_ptr<X509, CFree<X509, X509_free>>;
using CStore = std::unique_ptr<X509_STORE, CFree<X509_STORE, X509_STORE_free>>;
using CCms = std::unique_ptr<CMS_ContentInfo, CFree<CMS_ContentInfo, CMS_ContentInfo_free>>;
using CPkcs12 = std::unique_ptr<PKCS12, CFree<PKCS12, PKCS12_free>>;

inline void FreeCertificates(STACK_OF(X509) * certificates)
{
    sk_X509_pop_free(certificates, X509_free);
}
using CCerts = std::unique_ptr<STACK_OF(X509), CFree<STACK_OF(X509), FreeCertificates>>;

// A memory BIO that reads the bytes in place.
CBio ReadingBio(std::string_view bytes);
// Everything a BIO holds or yields.
std::string ReadAll(BIO* bio);

// False for a path that names something other than a regular file, which
// the library would wait on or misread; true when it names nothing.
bool IsFileOrMissing(const std::string& path);

// The library's reasons queued on this thread, joined, and the queue emptied;
// fallback when it holds none.
std::string LibraryReason(const std::string& fallback);

} // namespace Signing
