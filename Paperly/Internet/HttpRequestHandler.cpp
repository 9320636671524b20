#include "HttpRequestHandler.h"

#include "MessageHandlers.h"

#include <mutex>
#include <utility>

using NObj::CUnicodeString;

NObj::CError ERR_SH_INTERNET_HTTP_STATUS_CONNECT(u"ERR_SH_INTERNET_HTTP_STATUS_CONNECT", 0);
NObj::CError ERR_SH_INTERNET_HTTP_STATUS_ERROR(u"ERR_SH_INTERNET_HTTP_STATUS_ERROR", 2);
NObj::CError ERR_UNKNOWN_WINAPI_ERROR(u"ERR_UNKNOWN_WINAPI_ERROR", 1);

namespace {

uint8_t manualCheck = 0;
TCredentialsPrompt credentialsPrompt;

} // namespace

uint8_t* GetManualCheckFlag()
{
    return &manualCheck;
}

TCredentialsPrompt SetCredentialsPrompt(TCredentialsPrompt prompt)
{
    return std::exchange(credentialsPrompt, std::move(prompt));
}

CHttpRequestHandler::CHttpRequestHandler() : m_worker(std::make_unique<CHttpRequestThread>()) {}

CHttpRequestHandler::~CHttpRequestHandler()
{
    if (m_worker->IsRunning())
        StopAndWait(kStopWaitMs);
    if (m_mailbox)
        m_mailbox->Detach();
    m_worker.reset();
}

void CHttpRequestHandler::SendRequest(const NObj::CString& url, const NObj::CString& verb,
                                      const std::vector<NObj::CString>& acceptTypes,
                                      const std::vector<NObj::CString>& headers, const NObj::CString& body,
                                      void* owner, bool notifyThroughWindow, int expectedLength)
{
    CUrlComponents parts;
    parts.Crack(url.Ptr());
    m_worker->Reset();
    if (m_mailbox) {
        m_mailbox->Detach();
        m_mailbox.reset();
    }
    m_url = parts;
    m_owner = owner;
    m_stopped = false;
    if (notifyThroughWindow)
        m_mailbox = std::make_shared<CRequestMailbox>(this);
    m_worker->Start(url, verb, acceptTypes, headers, body, m_mailbox, expectedLength);
}

void CHttpRequestHandler::GetResponse(std::vector<uint8_t>& bytes)
{
    if (m_worker->HasException())
        m_worker->ThrowStoredException();
    const int status = m_worker->GetStatusCode();
    if (status == 200) {
        m_worker->TakeResponse(bytes);
        return;
    }
    if (status == 0)
        NObj::GenerateCheck(ERR_SH_INTERNET_HTTP_STATUS_CONNECT);
    NObj::GenerateCheck(ERR_SH_INTERNET_HTTP_STATUS_ERROR, NObj::UnicodeStr(status).Ptr(),
                        CUnicodeString(m_worker->GetStatusText().Ptr(), 0).Ptr());
}

int CHttpRequestHandler::StopAndWait(int milliseconds)
{
    m_stopped = true;
    m_worker->Stop();
    if (!m_worker->IsRunning())
        return 0;
    return m_worker->Wait(milliseconds);
}

bool CHttpRequestHandler::ProcessNotifications(int milliseconds, int state)
{
    if (m_mailbox)
        return m_mailbox->DeliverUntil(state, milliseconds);
    return !m_worker->HasHandle() || m_worker->Wait(milliseconds) == CAsyncObject::waitSignalled;
}

bool CHttpRequestHandler::askCredentials(bool proxy)
{
    // Credentials never travel in the clear.
    if (!credentialsPrompt || !m_url.IsSecure())
        return false;
    NObj::CString user, password;
    if (!credentialsPrompt(m_owner, m_url.m_host, proxy, user, password) || user.IsEmpty())
        return false;
    m_worker->SetCredentials(proxy, user, password);
    return true;
}

void CHttpRequestHandler::OnRequestNotify(int state)
{
    NOBJ_ASSERT(state >= RS_Sending && state <= RS_Finished);
    try {
        if (state == RS_ResponseReceived) {
            const int status = m_worker->GetStatusCode();
            bool retry = false;
            if (status == 401 || status == 407) {
                try {
                    retry = askCredentials(status == 407);
                } catch (NObj::CException* e) {
                    m_worker->SetException(e);
                }
            }
            m_worker->Continue(retry);
        } else if (state == RS_Finished && !m_stopped) {
            OnRequestComplete();
        }
    } catch (NObj::CException* e) {
        if (state == RS_ResponseReceived)
            m_worker->Continue(false);
        NObj::Warning(e);
        e->Delete();
    }
}
