#pragma once
// A request object of the program: it sends one HTTP request at a time on
// its own worker and handles the reply on the GUI thread. Derived requests
// read the reply in OnRequestComplete. The states of a request started with
// notification reach OnRequestNotify through the request's mailbox (see
// RequestMailbox.h); a request started without it is waited for on the
// worker and completed by its caller.

#include "HttpRequestThread.h"
#include "RequestMailbox.h"
#include "UrlComponents.h"

#include "Messages.h"
#include "String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

extern NObj::CError ERR_SH_INTERNET_HTTP_STATUS_CONNECT;
extern NObj::CError ERR_SH_INTERNET_HTTP_STATUS_ERROR;
extern NObj::CError ERR_UNKNOWN_WINAPI_ERROR;

// Set while the current update check was asked for by the user, not by the
// schedule. GUI thread.
uint8_t* GetManualCheckFlag();

// Asks the user for credentials after the server (401) or the proxy (407)
// refused the request. The dialogs install it; there is none without them.
using TCredentialsPrompt = std::function<bool(void* owner, const NObj::CString& host, bool proxy,
                                              NObj::CString& user, NObj::CString& password)>;
// Returns the previous one.
TCredentialsPrompt SetCredentialsPrompt(TCredentialsPrompt prompt);

class CHttpRequestHandler : public IHttpRequestNotifyTarget {
public:
    // How long the destructor lets a running worker end before it waits for
    // it without bound (a stopped transfer ends at once).
    static constexpr int kStopWaitMs = 2000;

    CHttpRequestHandler();
    // Stops a running request and joins its worker.
    virtual ~CHttpRequestHandler();
    CHttpRequestHandler(const CHttpRequestHandler&) = delete;
    CHttpRequestHandler& operator=(const CHttpRequestHandler&) = delete;

    // Starts the request and returns at once. An address that is not http or
    // https throws CInternetException and starts nothing; a request still
    // running is an internal error. body: the request's bytes; owner: the
    // parent of the credentials dialog.
    void SendRequest(const NObj::CString& url, const NObj::CString& verb, const std::vector<NObj::CString>& acceptTypes,
                     const std::vector<NObj::CString>& headers, const NObj::CString& body, void* owner,
                     bool notifyThroughWindow, int expectedLength);
    // From OnRequestComplete: throws the worker's error, or the status error
    // of a reply other than 200; else the reply's bytes move into bytes.
    void GetResponse(std::vector<uint8_t>& bytes);
    // No OnRequestComplete follows; a running transfer ends. Waits up to
    // milliseconds for the worker; the wait's result, 0 when none ran.
    int StopAndWait(int milliseconds);
    bool IsStopped() const { return m_stopped; }

    // GUI thread, for callers without the window layer's dispatcher: hands
    // the states over as they come until one equal to state was handed over
    // (true) or milliseconds passed. Without notification: waits for the
    // worker to end.
    bool ProcessNotifications(int milliseconds, int state = RS_Finished);

    // The base answers RS_ResponseReceived (credentials for 401 and 407 over
    // https, then Continue) and RS_Finished (OnRequestComplete unless stopped).
    void OnRequestNotify(int state) override;
    virtual void OnRequestComplete() = 0;

    CHttpRequestThread& GetWorker() { return *m_worker; }
    // The parts of the address last sent.
    const CUrlComponents& GetUrl() const { return m_url; }

private:
    bool askCredentials(bool proxy);

    std::unique_ptr<CHttpRequestThread> m_worker;
    void* m_owner = nullptr;
    std::shared_ptr<CRequestMailbox> m_mailbox;
    bool m_stopped = false;
    CUrlComponents m_url;
};
