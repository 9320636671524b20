#include "HttpRequestThread.h"

#include "HttpRequestHandler.h"
#include "InternetException.h"

#include <climits>
#include <string>

namespace {

std::string Bytes(const NObj::CString& text)
{
    return std::string(text.Ptr(), static_cast<std::size_t>(text.Length()));
}

std::vector<std::string> Lines(const std::vector<NObj::CString>& texts)
{
    std::vector<std::string> lines;
    for (const NObj::CString& text : texts)
        lines.push_back(Bytes(text));
    return lines;
}

} // namespace

CHttpRequestThread::CHttpRequestThread()
{
    m_continueEvent.CreateEvent(true, true);
}

CHttpRequestThread::~CHttpRequestThread()
{
    Stop();
    Join();
}

void CHttpRequestThread::Start(const NObj::CString& url, const NObj::CString& verb,
                               const std::vector<NObj::CString>& acceptTypes,
                               const std::vector<NObj::CString>& headers, const NObj::CString& body,
                               std::shared_ptr<CRequestMailbox> mailbox, int expectedLength)
{
    NOBJ_ASSERT(!IsRunning());
    ClearState();
    m_url = url;
    m_verb = verb;
    m_acceptTypes = acceptTypes;
    m_mailbox = std::move(mailbox);
    {
        NObj::CCriticalSectionLock lock(&m_threadLock);
        m_body = body;
        m_headers = headers;
    }
    m_expectedLength = expectedLength;
    m_progress = 0;
    CThread::Close();
    Create();
}

void CHttpRequestThread::Reset()
{
    NOBJ_ASSERT(!IsRunning());
    m_url = NObj::CString();
    m_verb = NObj::CString();
    m_acceptTypes.clear();
    m_mailbox.reset();
    {
        NObj::CCriticalSectionLock lock(&m_threadLock);
        m_response.clear();
        m_headers.clear();
        m_body = NObj::CString();
        m_status = 0;
        m_statusText = NObj::CString();
        m_credentials = Http::CCredentials();
        m_proxyCredentials = Http::CCredentials();
    }
    m_transfer.Rearm();
    m_continueEvent.SetEvent();
    CThread::Close();
}

void CHttpRequestThread::Continue(bool retry)
{
    if (!retry)
        CBaseThread::Stop();
    m_continueEvent.SetEvent();
}

void CHttpRequestThread::Stop()
{
    CBaseThread::Stop();
    m_transfer.Abort();
    m_continueEvent.SetEvent();
}

int CHttpRequestThread::GetStatusCode()
{
    NObj::CCriticalSectionLock lock(&m_threadLock);
    return m_status;
}

NObj::CString CHttpRequestThread::GetStatusText()
{
    NObj::CCriticalSectionLock lock(&m_threadLock);
    return m_statusText;
}

void CHttpRequestThread::TakeResponse(std::vector<uint8_t>& bytes)
{
    NObj::CCriticalSectionLock lock(&m_threadLock);
    bytes = std::move(m_response);
    m_response.clear();
}

int CHttpRequestThread::GetProgress()
{
    return m_progress;
}

void CHttpRequestThread::SetCredentials(bool proxy, const NObj::CString& user, const NObj::CString& password)
{
    NObj::CCriticalSectionLock lock(&m_threadLock);
    (proxy ? m_proxyCredentials : m_credentials) = Http::CCredentials{Bytes(user), Bytes(password)};
}

void CHttpRequestThread::post(int state)
{
    if (m_mailbox)
        m_mailbox->Post(state);
}

bool CHttpRequestThread::onChunk(const char* data, std::size_t size)
{
    {
        NObj::CCriticalSectionLock lock(&m_threadLock);
        m_response.insert(m_response.end(), data, data + size);
        if (m_expectedLength > 0) {
            const long long percent = static_cast<long long>(m_response.size()) * 100 / m_expectedLength;
            m_progress = percent > INT_MAX ? INT_MAX : static_cast<int>(percent);
        }
    }
    post(RS_DataReceived);
    return !IsStopped();
}

int CHttpRequestThread::Run()
{
    try {
        while (!IsStopped() && !HasException()) {
            Http::CRequest request;
            {
                NObj::CCriticalSectionLock lock(&m_threadLock);
                // A request sent again starts its reply anew.
                m_response.clear();
                m_status = 0;
                m_statusText = NObj::CString();
                request.body = Bytes(m_body);
                request.headers = Lines(m_headers);
                request.credentials = m_credentials;
                request.proxyCredentials = m_proxyCredentials;
            }
            request.url = Bytes(m_url);
            request.verb = Bytes(m_verb);
            request.acceptTypes = Lines(m_acceptTypes);
            request.agent = "Quorvel.Internet";
            request.limits = m_limits;
            request.caFile = Bytes(m_caFile);
            post(RS_Sending);
            Http::CEvents events;
            events.sent = [this] { post(RS_Sent); };
            events.chunk = [this](const char* data, std::size_t size) { return onChunk(data, size); };
            if (!m_transfer.Perform(request, events)) {
                if (IsStopped())
                    break;
                ThrowInternetException(m_transfer.Error());
            }
            {
                NObj::CCriticalSectionLock lock(&m_threadLock);
                m_status = m_transfer.StatusCode();
                m_statusText = m_transfer.StatusText().c_str();
            }
            if (IsStopped() || !m_mailbox)
                break;
            m_continueEvent.ResetEvent();
            // A Stop that came before the reset is seen here.
            if (IsStopped())
                break;
            post(RS_ResponseReceived);
            m_continueEvent.Wait(CAsyncObject::kInfinite);
        }
    } catch (NObj::CException* e) {
        SetException(e);
    } catch (...) {
        SetException(new NObj::CCheckException(ERR_UNKNOWN_WINAPI_ERROR, u"", u"", u""));
    }
    post(RS_Finished);
    return 0;
}
