// The document-signing component over OpenSSL: its table of calls. The key
// and certificate come from the file its host names at each use; nothing of
// them is kept between calls, and a password only for the moment it is used.

#include "Container.h"
#include "Sending.h"
#include "SignInfo.h"
#include "Signer.h"

#include <Components/DocumentSigning.h>

#include <openssl/err.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

struct PaperlySigningObject {
    explicit PaperlySigningObject(const PaperlySigningHost* owner) : host(owner) {}

    const PaperlySigningHost* host;
    Signing::TLanguage language = Signing::TLanguage::english;
    std::string reason;
};

namespace {

using namespace Signing;

std::string Setting(const PaperlySigningHost* host, const char* name)
{
    std::string text(256, '\0');
    for (int tries = 0; host->setting && tries < 2; ++tries) {
        const size_t length = host->setting(host->context, name, text.data(), text.size());
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.assign(length + 1, '\0');
    }
    return std::string();
}

std::string_view Bytes(const uint8_t* data, size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), data ? size : 0);
}

int32_t Give(const std::string& bytes, PaperlySigningBuffer* out)
{
    out->data = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!out->data) {
        out->size = 0;
        return PAPERLY_SIGNING_E_OUTOFMEMORY;
    }
    std::memcpy(out->data, bytes.data(), bytes.size());
    out->size = bytes.size();
    return PAPERLY_SIGNING_S_OK;
}

// Runs one call: the library's queue starts and ends empty, the reason is
// that of this call, and nothing escapes into the caller.
template <class F>
int32_t Run(PaperlySigningObject* object, PaperlySigningBuffer* out, F&& work)
{
    if (!object)
        return PAPERLY_SIGNING_E_INVALIDARG;
    object->reason.clear();
    if (out)
        *out = PaperlySigningBuffer{nullptr, 0};
    ERR_clear_error();
    int32_t result;
    try {
        result = work();
    } catch (const std::bad_alloc&) {
        object->reason = "out of memory";
        result = PAPERLY_SIGNING_E_OUTOFMEMORY;
    } catch (...) {
        object->reason = "an unexpected failure";
        result = PAPERLY_SIGNING_E_FAIL;
    }
    ERR_clear_error();
    return result;
}

PaperlySigningObject* Create(const PaperlySigningHost* host)
{
    if (!host)
        return nullptr;
    return new (std::nothrow) PaperlySigningObject(host);
}

int32_t SetLanguage(PaperlySigningObject* object, const char* code, size_t length)
{
    return Run(object, nullptr, [&] {
        object->language = Bytes(reinterpret_cast<const uint8_t*>(code), length) == "LT" ? TLanguage::lithuanian
                                                                                         : TLanguage::english;
        return PAPERLY_SIGNING_S_OK;
    });
}

int32_t Sign(PaperlySigningObject* object, const uint8_t* data, size_t size, PaperlySigningBuffer* container)
{
    if (!container)
        return PAPERLY_SIGNING_E_INVALIDARG;
    return Run(object, container, [&] {
        const std::string path = Setting(object->host, PAPERLY_SIGNING_SIGNER_FILE);
        if (path.empty()) {
            object->reason = "no signer file is set";
            return PAPERLY_SIGNING_E_NO_SIGNER;
        }
        const PaperlySigningHost* host = object->host;
        const TAskPassword ask = [host, &path](char* buffer, size_t bytes) {
            return host->password ? int(host->password(host->context, path.c_str(), buffer, bytes)) : -1;
        };
        CSigner signer;
        std::string signedBytes;
        if (!LoadSigner(path, ask, signer, object->reason) ||
            !MakeContainer(signer, Bytes(data, size), signedBytes, object->reason))
            return PAPERLY_SIGNING_E_FAIL;
        return Give(signedBytes, container);
    });
}

int32_t SendToServer(PaperlySigningObject* object, const uint8_t* container, size_t size, const char* text,
                     size_t length)
{
    return Run(object, nullptr, [&] {
        const std::string address(Bytes(reinterpret_cast<const uint8_t*>(text), length));
        return SendContainer(Bytes(container, size), address, object->reason);
    });
}

int32_t Verify(PaperlySigningObject* object, const uint8_t* container, size_t size, PaperlySigningBuffer* data)
{
    if (!data)
        return PAPERLY_SIGNING_E_INVALIDARG;
    return Run(object, data, [&] {
        std::string content;
        const TCheck check = CheckContainer(Bytes(container, size), Setting(object->host, PAPERLY_SIGNING_TRUST_FILE),
                                            content, object->reason);
        if (check == TCheck::notSigned)
            return PAPERLY_SIGNING_S_FALSE;
        const int32_t given = Give(content, data);
        return given != PAPERLY_SIGNING_S_OK ? given
               : check == TCheck::holds      ? PAPERLY_SIGNING_S_OK
                                             : PAPERLY_SIGNING_E_FAIL;
    });
}

int32_t ViewSignInfo(PaperlySigningObject* object, const uint8_t* container, size_t size, PaperlySigningBuffer* text)
{
    if (!text)
        return PAPERLY_SIGNING_E_INVALIDARG;
    return Run(object, text, [&] {
        std::string content;
        const CCms cms = ReadContainer(Bytes(container, size), content);
        const std::string description = cms ? DescribeSigners(cms.get(), object->language) : std::string();
        if (description.empty()) {
            object->reason = cms ? "the container names no signer" : "the data are not signed";
            return PAPERLY_SIGNING_E_FAIL;
        }
        return Give(description, text);
    });
}

const char* Reason(PaperlySigningObject* object)
{
    return object ? object->reason.c_str() : "";
}

void FreeBuffer(PaperlySigningBuffer* buffer)
{
    if (!buffer)
        return;
    std::free(buffer->data);
    *buffer = PaperlySigningBuffer{nullptr, 0};
}

void Release(PaperlySigningObject* object)
{
    delete object;
}

const PaperlySigningCalls kCalls = {
    PAPERLY_SIGNING_VERSION, Create, SetLanguage, Sign, SendToServer, Verify, ViewSignInfo, Reason, FreeBuffer, Release,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const PaperlySigningCalls* PaperlyDocumentSigning(void)
{
    return &kCalls;
}
