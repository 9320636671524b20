#include "Http/Url.h"

#include "Global.h"

#include <curl/curl.h>

#include <memory>

namespace Http {

namespace {

struct CUrlHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CPartDeleter {
    void operator()(char* part) const { curl_free(part); }
};

// The part, or "" when the address has none.
std::string Part(CURLU* handle, CURLUPart which, unsigned flags = 0)
{
    char* raw = nullptr;
    if (curl_url_get(handle, which, &raw, flags) != CURLUE_OK || !raw)
        return std::string();
    const std::unique_ptr<char, CPartDeleter> owned(raw);
    return std::string(raw);
}

bool Fail(CError& error, std::string_view text, const std::string& reason)
{
    error.code = TErrorCode::badUrl;
    error.text = "\"" + std::string(text) + "\": " + reason;
    error.limit = 0;
    return false;
}

} // namespace

bool SplitUrl(std::string_view text, CUrl& url, CError& error)
{
    Detail::EnsureCurl();
    url = CUrl();
    const std::unique_ptr<CURLU, CUrlHandleDeleter> handle(curl_url());
    if (!handle)
        return Fail(error, text, "out of memory");
    const std::string copy(text);
    if (copy.size() != text.size())
        return Fail(error, text, "the address holds a zero byte");
    if (CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), CURLU_URLENCODE); rc != CURLUE_OK)
        return Fail(error, text, curl_url_strerror(rc));
    url.scheme = Part(handle.get(), CURLUPART_SCHEME);
    if (url.scheme != "http" && url.scheme != "https")
        return Fail(error, text, "not an http or https address");
    url.host = Part(handle.get(), CURLUPART_HOST);
    if (url.host.empty())
        return Fail(error, text, "no host");
    url.port = static_cast<uint16_t>(std::stoi(Part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)));
    url.user = Part(handle.get(), CURLUPART_USER, CURLU_URLDECODE);
    url.password = Part(handle.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
    url.path = Part(handle.get(), CURLUPART_PATH);
    if (url.path.empty())
        url.path = "/";
    const std::string query = Part(handle.get(), CURLUPART_QUERY);
    url.query = query.empty() ? std::string() : "?" + query;
    url.normalized = Part(handle.get(), CURLUPART_URL);
    error = CError();
    return true;
}

} // namespace Http
