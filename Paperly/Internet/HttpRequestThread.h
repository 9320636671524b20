#pragma once
// The worker of one request object: it runs the request on its own thread,
// keeps the reply and its status, posts the request's states to the
// mailbox and, with a mailbox, waits after the reply until the GUI thread
// says whether to send the request again (after credentials were entered).

#include "AsyncObject.h"
#include "RequestMailbox.h"

#include "Http/Transfer.h"

#include "String.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CHttpRequestThread : public CBaseThread {
public:
    CHttpRequestThread();
    // Stops the request and ends the thread.
    ~CHttpRequestThread() override;

    // GUI thread. A running worker is an internal error; nothing is posted
    // without a mailbox. expectedLength 0: no progress.
    void Start(const NObj::CString& url, const NObj::CString& verb, const std::vector<NObj::CString>& acceptTypes,
               const std::vector<NObj::CString>& headers, const NObj::CString& body,
               std::shared_ptr<CRequestMailbox> mailbox, int expectedLength);
    // Empties everything of the last request; a running worker is an
    // internal error.
    void Reset();
    // The GUI thread's answer to RS_ResponseReceived: without retry the
    // worker ends.
    void Continue(bool retry);
    // Any thread: the transfer ends at once, a wait for Continue too.
    void Stop() override;

    // 0 while no reply arrived.
    int GetStatusCode();
    NObj::CString GetStatusText();
    // The reply's bytes move into bytes; the worker keeps none.
    void TakeResponse(std::vector<uint8_t>& bytes);
    // Percent of the expected length; above 100 when the reply is longer.
    int GetProgress();

    // For the next sending, after the server (401) or the proxy (407) asked.
    void SetCredentials(bool proxy, const NObj::CString& user, const NObj::CString& password);

    // The bounds and the trusted certificates of the next Start; tests
    // shorten the bounds.
    Http::CLimits& Limits() { return m_limits; }
    void SetCertificates(const NObj::CString& caFile) { m_caFile = caFile; }

protected:
    int Run() override;

private:
    void post(int state);
    bool onChunk(const char* data, std::size_t size);

    Http::CTransfer m_transfer;
    int m_expectedLength = 0;
    CAsyncObject m_continueEvent;
    // Guarded by the thread lock.
    std::vector<NObj::CString> m_headers;
    NObj::CString m_body;
    std::vector<uint8_t> m_response;
    int m_status = 0;
    NObj::CString m_statusText;
    Http::CCredentials m_credentials, m_proxyCredentials;
    // Written before the thread starts.
    NObj::CString m_url;
    NObj::CString m_verb;
    std::vector<NObj::CString> m_acceptTypes;
    std::shared_ptr<CRequestMailbox> m_mailbox;
    Http::CLimits m_limits;
    NObj::CString m_caFile;
    std::atomic<int> m_progress{0};
};
