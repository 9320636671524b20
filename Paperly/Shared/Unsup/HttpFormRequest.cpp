#include "HttpFormRequest.h"

#include "HttpReply.h"
#include "InternetException.h"
#include "RequestDialogs.h"

#include "File.h"
#include "FileSystem.h"
#include "MessageHandlers.h"

#include <algorithm>

using NObj::CUnicodeString;

NObj::CMessage MSG_QW_ERROR_REQUEST(u"MSG_QW_ERROR_REQUEST", 1);
NObj::CMessage MSG_QW_CONNECTION_FAILED(u"MSG_QW_CONNECTION_FAILED", 1);
NObj::CMessage MSG_QW_ERROR_PARSING(u"MSG_QW_ERROR_PARSING", 0);
NObj::CError ERR_QW_RESPONSE_PARSING_FAIL(u"ERR_QW_RESPONSE_PARSING_FAIL", 1);
NObj::CMessage MSG_QW_FORM_REPLY_UNREADABLE(u"MSG_QW_FORM_REPLY_UNREADABLE", 1);
NObj::CMessage MSG_QW_FORM_SERVICE_SILENT(u"MSG_QW_FORM_SERVICE_SILENT", 1);
NObj::CMessage MSG_QW_WAITING_FOR_FORM_SERVICE(u"MSG_QW_WAITING_FOR_FORM_SERVICE", 2);

namespace {

void Show(const CUnicodeString& text)
{
    NObj::MessageBoxW(text.Ptr(), NObj::mbOk);
}

bool IsCheckError(const NObj::CException& e, const NObj::CError& error)
{
    const auto* check = dynamic_cast<const NObj::CCheckException*>(&e);
    return check && &check->Error() == &error;
}

} // namespace

// ---------------------------------------------------------------- both

NObj::CString CHttpFormRequestAsynchron::requestAddress(const char* method, const CUnicodeString& formId) const
{
    static const char* const hex = "0123456789ABCDEF";
    NObj::CString encoded;
    const NObj::CString bytes = formId.CreateString(65001);
    for (int i = 0; i < bytes.Length(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return m_serviceUrl + m_pathSeparator + method + "formId=" + encoded;
}

// ---------------------------------------------------------------- the check

void CHttpCheckFormIdAsynchron::CheckFormId(const CUnicodeString& formId, const NObj::SYSTEMTIME& createdOn)
{
    NOBJ_ASSERT(!m_formPath.IsEmpty() && !m_serviceUrl.IsEmpty());
    m_requestedFormId = formId;
    m_localCreatedOn = createdOn.wYear ? NObj::CTime(createdOn) : NObj::CTime();
    SendRequest(requestAddress(kServiceMethod, formId), "GET", {}, {}, NObj::CString(), nullptr, false, 0);
}

void CHttpCheckFormIdAsynchron::Start(const NObj::CString& address, const CUnicodeString& packagePath,
                                      const CUnicodeString& formDefId, const NObj::SYSTEMTIME& date)
{
    SetServiceUrl(address);
    SetFormPath(packagePath);
    try {
        CheckFormId(formDefId, date);
    } catch (NObj::CException* e) {
        m_startError.reset(e);
    }
}

bool CHttpCheckFormIdAsynchron::Wait(int milliseconds)
{
    if (m_startError)
        return true;
    const EServiceWait waited = GetRequestDialogs().WaitForService(
        [this](int step) { return GetWorker().Wait(step) == CAsyncObject::waitSignalled; }, milliseconds);
    // A Cancel is the user's own choice: only the bound is told.
    if (waited == EServiceWait::timedOut)
        Show(MSG_QW_FORM_SERVICE_SILENT.SubstParam(NObj::UnicodeStr(milliseconds / 1000, 10)));
    return waited == EServiceWait::answered;
}

void CHttpCheckFormIdAsynchron::Complete()
{
    if (!m_startError) {
        OnRequestComplete();
        return;
    }
    m_replyOk = false;
    Show(MSG_QW_CONNECTION_FAILED.SubstParam(m_startError->GetMessageText()));
}

void CHttpCheckFormIdAsynchron::OnRequestComplete()
{
    m_replyOk = false;
    m_isNewerForm = false;
    try {
        evaluate();
    } catch (NObj::CException* e) {
        m_replyOk = false;
        m_isNewerForm = false;
        // Without a connection made there is nothing to tell.
        if (!IsCheckError(*e, ERR_SH_INTERNET_HTTP_STATUS_CONNECT)) {
            if (IsCheckError(*e, ERR_SH_INTERNET_HTTP_STATUS_ERROR) || dynamic_cast<CInternetException*>(e))
                Show(MSG_QW_CONNECTION_FAILED.SubstParam(e->GetMessageText()));
            else if (IsCheckError(*e, ERR_QW_RESPONSE_PARSING_FAIL))
                Show(e->GetMessageText());
            else
                // The check downloads nothing: its unreadable reply is named as such.
                Show(MSG_QW_FORM_REPLY_UNREADABLE.SubstParam(e->GetMessageText()));
        }
        e->Delete();
    }
}

void CHttpCheckFormIdAsynchron::evaluate()
{
    std::vector<uint8_t> bytes;
    GetResponse(bytes);
    m_replyText = ReplyText(bytes);
    m_hasReply = true;
    const CFormServiceReply reply = ReadFormCheckReply(bytes, m_requestedFormId);
    if (!reply.ok) {
        Show(MSG_QW_ERROR_REQUEST.SubstParam(reply.errorMessage));
        return;
    }
    m_formId = reply.formId;
    m_replyCreatedOn = reply.createdOn;
    m_isNewerForm = m_formId != m_requestedFormId;
    if (!m_isNewerForm) {
        NObj::CTime day;
        if (!ParseServiceDate(m_replyCreatedOn, day))
            NObj::GenerateCheck(ERR_QW_RESPONSE_PARSING_FAIL, u"createdOn");
        m_isNewerForm = day > m_localCreatedOn;
    }
    m_replyFormSize = reply.formSize;
    m_replyOk = true;
}

// ---------------------------------------------------------------- the download

void CHttpGetNewFormAsynchron::CopyFrom(const CHttpFormRequestAsynchron& check)
{
    m_formPath = check.GetFormPath();
    m_serviceUrl = check.GetServiceUrl();
    m_formId = check.GetFormId();
    m_downloadedFile = check.GetDownloadedFile();
    m_replyFormSize = check.GetReplyFormSize();
}

void CHttpGetNewFormAsynchron::DownloadForm(const CUnicodeString& targetFolder)
{
    NOBJ_ASSERT(!m_serviceUrl.IsEmpty() && !m_formId.IsEmpty());
    m_targetFolder = NObj::FileSystem::AddSeparatorIfNone(targetFolder);
    // A size that is no number shows no progress.
    int expected = 0;
    if (!m_replyFormSize.Value(expected, 10) || expected < 0)
        expected = 0;
    SendRequest(requestAddress(kServiceMethod, m_formId), "GET", {}, {}, NObj::CString(), nullptr, true, expected);
}

void CHttpGetNewFormAsynchron::OnRequestNotify(int state)
{
    NOBJ_ASSERT(state >= RS_Sending && state <= RS_Finished);
    try {
        if (state == RS_DataReceived && m_progress)
            m_progress->OnDownloadProgress(GetWorker().GetProgress());
        else if (state == RS_ResponseReceived)
            GetWorker().Continue(false);
        else if (state == RS_Finished && !IsStopped() && m_progress)
            m_progress->OnDownloadFinished();
    } catch (NObj::CException* e) {
        Show(e->GetMessageText());
        e->Delete();
    }
}

void CHttpGetNewFormAsynchron::OnRequestComplete()
{
    m_hasReply = true;
    m_replyOk = false;
    try {
        evaluate();
    } catch (NObj::CException* e) {
        m_replyOk = false;
        if (IsCheckError(*e, ERR_SH_INTERNET_HTTP_STATUS_ERROR))
            e->Warning();
        else
            Show(MSG_QW_ERROR_PARSING.UnicodeStr());
        e->Delete();
    }
}

void CHttpGetNewFormAsynchron::evaluate()
{
    CFormServiceReply reply;
    {
        std::vector<uint8_t> bytes;
        GetResponse(bytes);
        reply = ReadFormDownloadReply(bytes);
    }
    if (!reply.ok) {
        Show(MSG_QW_ERROR_REQUEST.SubstParam(reply.errorMessage));
        return;
    }
    const CUnicodeString target = m_targetFolder + reply.name + u".gzip";
    try {
        NObj::CFile file(target, NObj::ofWrite | NObj::ofShareRead | NObj::ofCreate);
        constexpr std::size_t kPiece = 1 << 20;
        for (std::size_t at = 0; at < reply.formFile.size(); at += kPiece)
            file.Write(reply.formFile.data() + at, static_cast<int>(std::min(kPiece, reply.formFile.size() - at)));
        file.Close();
    } catch (NObj::CException*) {
        // A part of a form is no form.
        NObj::FileSystem::RemoveIgnoreErrors(target);
        throw;
    }
    m_downloadedFile = target;
    m_replyOk = true;
}

// ---------------------------------------------------------------- without a window

CFormDownloadRun::CFormDownloadRun(const CHttpFormRequestAsynchron& check, const CUnicodeString& folder)
    : m_folder(folder)
{
    m_request.CopyFrom(check);
    m_request.SetProgressSink(this);
}

int CFormDownloadRun::DoModal()
{
    try {
        m_request.DownloadForm(m_folder);
    } catch (NObj::CException* e) {
        Show(MSG_QW_CONNECTION_FAILED.SubstParam(e->GetMessageText()));
        e->Delete();
        return NObj::idCancel;
    }
    if (!m_request.ProcessNotifications(kBoundMs))
        m_request.StopAndWait(CHttpRequestHandler::kStopWaitMs);
    return m_finished ? NObj::idOk : NObj::idCancel;
}

void CFormDownloadRun::OnDownloadFinished()
{
    m_request.OnRequestComplete();
    m_finished = true;
}
