/*
 * Runs one HTTP or HTTPS request at a time through libcurl and blocks the caller until the reply
 * is complete, a bound is broken or the transfer is stopped. Perform checks the request, sets up
 * the reused easy handle and drives it in a loop that watches the time bounds. The callbacks in
 * CRun note activity, pass the body on and record the first failure, which Perform turns into the
 * error. Abort may come from another thread: it sets a flag that the loop and the callbacks poll,
 * and that flag outlives the request.
 */
#include "Http/Transfer.h"

#include "Global.h"
#include "Http/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace Http {

namespace Detail {

// Global initialization has to precede other libcurl use. With call_once, transfers built at the
// same time on several threads wait for the one that runs it.
void EnsureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace Detail

namespace {

using TClock = std::chrono::steady_clock;

// Owns the list until the end of Perform. libcurl keeps only the pointer, so the list must outlive
// the transfer.
struct CHeaderList {
    curl_slist* list = nullptr;
    ~CHeaderList() { curl_slist_free_all(list); }
    bool Add(const std::string& line)
    {
        // On failure the append returns null and leaves the old list intact, so the result is
        // checked before it replaces the pointer that the destructor frees.
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (!longer)
            return false;
        list = longer;
        return true;
    }
};

// Visible ASCII without HTTP's separators: "GET" passes, "GET /x" fails at the space. The lower
// bound also keeps out the zero byte, which strchr would find as the end of its string.
bool IsToken(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c > 0x20 && c < 0x7F && !std::strchr("()<>@,;:\\\"/[]?={}", c);
    });
}

bool HasLineBreak(const std::string& text)
{
    // The length of 3 takes in the literal's own terminating zero. Such a byte would cut the text
    // short where it is passed on as a C string.
    return text.find_first_of("\r\n", 0, 3) != std::string::npos; // a zero byte too
}

bool HasHeader(const std::vector<std::string>& headers, std::string_view name)
{
    return std::any_of(headers.begin(), headers.end(), [&](const std::string& line) {
        return line.size() > name.size() && line[name.size()] == ':' &&
               std::equal(name.begin(), name.end(), line.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                      std::tolower(static_cast<unsigned char>(b)); });
    });
}

// Sorts libcurl's own results, for transfers where CRun recorded no failure. A callback that
// returns 0 surfaces as a write error and would land in the default, so Perform looks at the stop
// flag first.
TErrorCode CodeOf(CURLcode result)
{
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TErrorCode::resolve;
    case CURLE_COULDNT_CONNECT:
        return TErrorCode::connect;
    case CURLE_OPERATION_TIMEDOUT: // only the connect bound is libcurl's own
        return TErrorCode::connectTimeout;
    case CURLE_FILESIZE_EXCEEDED:
        return TErrorCode::tooLarge;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL: // the first address was checked: a redirection's
        return TErrorCode::redirect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return TErrorCode::tls;
    case CURLE_ABORTED_BY_CALLBACK:
        return TErrorCode::aborted;
    default:
        return TErrorCode::transfer;
    }
}

} // namespace

// What one Perform keeps while libcurl calls back.
struct CTransfer::CRun {
    // Keeps references only: the request and the events must stay alive until Perform returns.
    CRun(CTransfer& transfer, const CRequest& sent, const CEvents& callbacks)
        : owner(transfer), request(sent), events(callbacks)
    {
    }

    CTransfer& owner;
    const CRequest& request;
    const CEvents& events;
    TClock::time_point start = TClock::now();
    // Initialized from start, so it has to be declared after it.
    TClock::time_point lastActivity = start;
    int64_t received = 0;
    curl_off_t lastDown = 0, lastUp = 0;
    bool replyBegun = false;
    std::string statusText;
    CError failure;
    // libcurl writes its detailed message here. It starts empty, which lets Perform tell whether
    // there is one.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The first failure wins. When OnBody refuses a piece, libcurl reports a write error
    // afterwards, which must not hide the real reason.
    void Fail(TErrorCode code, std::string text, int64_t limit = 0)
    {
        if (failure.code == TErrorCode::none)
            failure = CError{code, std::move(text), limit};
    }

    // Called for each header line. The first line of the first reply raises the sent event, once
    // even when redirections bring more replies.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        CRun& run = *static_cast<CRun*>(self);
        const size_t length = size * count;
        run.lastActivity = TClock::now();
        if (!run.replyBegun) {
            run.replyBegun = true;
            if (run.events.sent)
                run.events.sent();
        }
        const std::string_view line(data, length);
        // Each status line (a redirection's, then the final one) starts anew.
        if (line.starts_with("HTTP/")) {
            // In "HTTP/1.1 500 Broken Service" the spaces are at 8 and 12, so the text starts at
            // 13. A status line without a reason leaves the text empty.
            const size_t code = line.find(' ');
            const size_t reason = code == line.npos ? line.npos : line.find(' ', code + 1);
            run.statusText.clear();
            if (reason != line.npos) {
                std::string_view text = line.substr(reason + 1);
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.remove_suffix(1);
                run.statusText = text;
            }
        }
        // Accepting fewer bytes than offered makes libcurl end the transfer.
        return run.owner.m_aborted ? 0 : length;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        CRun& run = *static_cast<CRun*>(self);
        const size_t length = size * count;
        run.lastActivity = TClock::now();
        if (run.owner.m_aborted) {
            run.Fail(TErrorCode::aborted, "stopped");
            return 0;
        }
        // Counted before delivery, so the piece that crosses the bound never reaches the receiver.
        // A body of exactly maxBytes passes.
        run.received += static_cast<int64_t>(length);
        if (run.received > run.request.limits.maxBytes) {
            run.Fail(TErrorCode::tooLarge,
                     "the reply is larger than " + std::to_string(run.request.limits.maxBytes) + " bytes",
                     run.request.limits.maxBytes);
            return 0;
        }
        // Without a receiver the body is still counted, then dropped.
        if (run.events.chunk && !run.events.chunk(data, length)) {
            run.Fail(TErrorCode::aborted, "stopped by the receiver");
            return 0;
        }
        return length;
    }

    // libcurl calls this even when nothing moves, so only changed counters count as activity. The
    // upload counter keeps a long send from looking like a stall.
    static int OnProgress(void* self, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
    {
        CRun& run = *static_cast<CRun*>(self);
        if (down != run.lastDown || up != run.lastUp) {
            run.lastDown = down;
            run.lastUp = up;
            run.lastActivity = TClock::now();
        }
        return run.owner.m_aborted ? 1 : 0;
    }
};

// Either handle may be null when memory is short; Perform reports that, since the constructor does
// not.
CTransfer::CTransfer()
{
    Detail::EnsureCurl();
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
}

CTransfer::~CTransfer()
{
    if (m_easy)
        curl_easy_cleanup(static_cast<CURL*>(m_easy));
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

void CTransfer::Abort()
{
    // The flag is set before the wakeup, so the loop finds it when it wakes. Without the wakeup a
    // poll could sleep on for up to a second.
    m_aborted.store(true);
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

bool CTransfer::Perform(const CRequest& request, const CEvents& events)
{
    // Cleared first, so a request refused by the checks does not show the previous reply.
    m_status = 0;
    m_statusText.clear();
    m_error = CError();
    CUrl url;
    if (!SplitUrl(request.url, url, m_error))
        return false;
    if (!m_multi || !m_easy) {
        m_error = CError{TErrorCode::transfer, "out of memory", 0};
        return false;
    }
    // The verb can be written into the request line as it stands, so a space or line break in it
    // would change the request.
    if (!IsToken(request.verb)) {
        m_error = CError{TErrorCode::badRequest, "the verb \"" + request.verb + "\" is not a token", 0};
        return false;
    }
    if (HasLineBreak(request.agent)) {
        m_error = CError{TErrorCode::badRequest, "the agent holds a line break", 0};
        return false;
    }
    CHeaderList headers;
    bool listed = true;
    if (!HasHeader(request.headers, "Pragma"))
        listed = headers.Add("Pragma: no-cache");
    // Joins the types into one value: "text/xml" and "application/xml" give "Accept: text/xml,
    // application/xml". No types give the bare "Accept:".
    std::string accept;
    for (const std::string& type : request.acceptTypes)
        accept += (accept.empty() ? "" : ", ") + type;
    // An empty value removes what libcurl would add of itself.
    listed = listed && headers.Add("Accept:" + (accept.empty() ? std::string() : " " + accept)) && headers.Add("Expect:");
    for (const std::string& line : request.headers) {
        if (HasLineBreak(line) || line.find(':') == std::string::npos) {
            m_error = CError{TErrorCode::badRequest, "the header line \"" + line + "\" is malformed", 0};
            return false;
        }
        listed = listed && headers.Add(line);
    }
    if (!listed) {
        m_error = CError{TErrorCode::transfer, "out of memory", 0};
        return false;
    }
    // The flag is read but not cleared, so an Abort made before or between requests also stops
    // this one.
    if (m_aborted) {
        m_error = CError{TErrorCode::aborted, "stopped", 0};
        return false;
    }

    CURL* easy = static_cast<CURL*>(m_easy);
    CURLM* multi = static_cast<CURLM*>(m_multi);
    // Drops every option of the previous request, such as its credentials and body, but keeps open
    // connections for reuse.
    curl_easy_reset(easy);
    CRun run{*this, request, events};
    const CLimits& limits = request.limits;
    curl_easy_setopt(easy, CURLOPT_URL, url.normalized.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // With credentials set, a redirection to plain HTTP is refused and ends as a redirect error,
    // so they are not carried over an unencrypted connection.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, request.credentials.IsSet() ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Keeps libcurl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    // Acts on a length announced in advance; OnBody counts for replies that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    if (!request.agent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.agent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, run.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CRun::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &run);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CRun::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &run);
    // The progress callback is off by default and would never be called without this.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CRun::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &run);
    if (request.credentials.IsSet()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.credentials.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.credentials.password.c_str());
        // libcurl picks among the methods the server offers, so a first request may be answered
        // with 401 before the one that carries the credentials.
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    if (request.proxyCredentials.IsSet()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.proxyCredentials.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.proxyCredentials.password.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
    if (request.verb == "GET" && request.body.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.verb == "HEAD") {
        // Merely renaming a GET to HEAD would leave libcurl waiting for a body that never comes. A
        // body in the request is ignored here.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (!request.body.empty() || request.verb == "POST") {
            // The size is given because the body may hold zero bytes. The data is not copied, so
            // request.body must stay unchanged during the transfer. An empty POST sends a length
            // of 0.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        }
        // Replaces only the word in the request line: a PUT with a body travels as a POST renamed,
        // a DELETE without one as a GET renamed.
        if (request.verb != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
    }

    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        m_error = CError{TErrorCode::transfer, "the transfer cannot start", 0};
        return false;
    }
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    for (int running = 1;;) {
        if (CURLMcode mc = curl_multi_perform(multi, &running); mc != CURLM_OK) {
            run.Fail(TErrorCode::transfer, curl_multi_strerror(mc));
            break;
        }
        // Checked before the time bounds, so a transfer that has just finished is not reported as
        // late.
        if (run.failure.code != TErrorCode::none || !running)
            break;
        if (m_aborted) {
            run.Fail(TErrorCode::aborted, "stopped");
            break;
        }
        const TClock::time_point now = TClock::now();
        const milliseconds elapsed = duration_cast<milliseconds>(now - run.start);
        const milliseconds idle = duration_cast<milliseconds>(now - run.lastActivity);
        if (elapsed >= limits.total) {
            run.Fail(TErrorCode::timedOut,
                     "the transfer took longer than " + std::to_string(limits.total.count()) + " ms",
                     limits.total.count());
            break;
        }
        if (idle >= limits.stall) {
            run.Fail(TErrorCode::stalled,
                     "nothing was sent or received for " + std::to_string(limits.stall.count()) + " ms",
                     limits.stall.count());
            break;
        }
        // Sleeps until the nearer bound: with a total of 400 and 150 elapsed, and a stall of 5000
        // and 20 idle, that is min(250, 4980) = 250 ms. Network activity or Abort ends the sleep
        // early. The clamp keeps the value within an int and wakes the loop at least once a
        // second.
        const milliseconds wait = std::min(limits.total - elapsed, limits.stall - idle);
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::clamp<int64_t>(wait.count(), 1, 1000)), nullptr);
    }
    // Stays CURLE_OK when the loop broke off early; the recorded failure then decides.
    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Detached on every way out of the loop, so the next Perform can reset the handle and add it
    // again.
    curl_multi_remove_handle(multi, easy);

    if (run.failure.code == TErrorCode::none && result != CURLE_OK) {
        // A stop noticed in OnHeader comes back as a write error, so the flag takes precedence
        // over the result.
        const TErrorCode code = m_aborted ? TErrorCode::aborted : CodeOf(result);
        int64_t limit = 0;
        if (code == TErrorCode::connectTimeout)
            limit = limits.connect.count();
        else if (code == TErrorCode::tooLarge)
            limit = limits.maxBytes;
        else if (code == TErrorCode::redirect && result == CURLE_TOO_MANY_REDIRECTS)
            limit = limits.maxRedirects;
        run.Fail(code, run.errorBuffer[0] ? std::string(run.errorBuffer) : std::string(curl_easy_strerror(result)),
                 limit);
    }
    if (run.failure.code != TErrorCode::none) {
        m_error = run.failure;
        return false;
    }
    // Reached for any complete reply, 404 and 500 included, since libcurl is not told to fail on
    // error statuses.
    m_status = static_cast<int>(status);
    m_statusText = run.statusText;
    return true;
}

} // namespace Http
