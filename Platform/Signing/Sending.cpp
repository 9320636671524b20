#include "Sending.h"

#include <Components/DocumentSigning.h>
#include <Http/Transfer.h>

#include <chrono>

namespace Signing {

int32_t SendContainer(std::string_view container, const std::string& address, std::string& reason)
{
    Http::CRequest request;
    request.url = address;
    request.verb = "POST";
    request.agent = "Quorvel.Internet";
    // The container whole, headers and all, as the server is to keep it.
    request.headers = {"Content-Type: application/octet-stream"};
    request.body.assign(container);
    // The caller waits: every bound is short, and the reply is not kept.
    request.limits.total = std::chrono::minutes(2);
    request.limits.maxBytes = 1024 * 1024;
    Http::CEvents events;
    events.chunk = [](const char*, size_t) { return true; };

    Http::CTransfer transfer;
    if (!transfer.Perform(request, events)) {
        reason = transfer.Error().text;
        return transfer.Error().code == Http::TErrorCode::badUrl ? PAPERLY_SIGNING_E_INVALIDARG
                                                                 : PAPERLY_SIGNING_E_FAIL;
    }
    const int status = transfer.StatusCode();
    if (status < 200 || status > 299) {
        reason = "the server answered " + std::to_string(status) + " " + transfer.StatusText();
        return PAPERLY_SIGNING_E_FAIL;
    }
    return PAPERLY_SIGNING_S_OK;
}

} // namespace Signing
