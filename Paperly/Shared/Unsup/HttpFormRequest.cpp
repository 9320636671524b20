#include "HttpFormRequest.h"

#include "HttpReply.h"
#include "InternetException.h"
#include "XmlDom.h"

#include "Automation/DateSerial.h"

#include "File.h"
#include "FileSystem.h"
#include "MessageHandlers.h"

#include <algorithm>

using NObj::CUnicodeString;

NObj::CMessage MSG_QW_ERROR_REQUEST(u"MSG_QW_ERROR_REQUEST", 1);
NObj::CMessage MSG_QW_CONNECTION_FAILED(u"MSG_QW_CONNECTION_FAILED", 1);
NObj::CMessage MSG_QW_ERROR_PARSING(u"MSG_QW_ERROR_PARSING", 0);
NObj::CError ERR_QW_RESPONSE_PARSING_FAIL(u"ERR_QW_RESPONSE_PARSING_FAIL", 1);
NObj::CError ERR_QW_DOWNLOAD_NAME(u"ERR_QW_DOWNLOAD_NAME", 1);

namespace {

const char16_t* const kResponse = u"response";
const char16_t* const kStatus = u"status";
const char16_t* const kFormSize = u"formSize";
const char16_t* const kFormId = u"formId";
const char16_t* const kCreatedOn = u"createdOn";
const char16_t* const kErrorMessage = u"errorMessage";
const char16_t* const kName = u"name";
const char16_t* const kTitle = u"title";
const char16_t* const kFormFile = u"formFile";
const char16_t* const kStatusOk = u"OK";

void Show(const CUnicodeString& text)
{
    NObj::MessageBoxW(text.Ptr(), NObj::mbOk);
}

bool IsCheckError(const NObj::CException& e, const NObj::CError& error)
{
    const auto* check = dynamic_cast<const NObj::CCheckException*>(&e);
    return check && &check->Error() == &error;
}

// The reply's response element: its status, and whether that is "OK".
Xml::CXmlNode ReadResponse(const Xml::CXmlDocument& reply, Xml::CXmlNode& status)
{
    const Xml::CXmlNode response = GetTag(reply, kResponse);
    status = GetTag(response, kStatus);
    return response;
}

// Year-month-day as the service writes it; false for anything else,
// a day that does not exist included.
bool ParseCreatedOn(const CUnicodeString& text, NObj::CTime& day)
{
    const int first = text.CharPos(u'-');
    if (first < 0)
        return false;
    const int second = text.CharPos(u'-', first + 1);
    if (second < 0)
        return false;
    int year = 0, month = 0, date = 0;
    if (!text.Left(first).Value(year, 10) || !text.Mid(first + 1, second - first - 1).Value(month, 10) ||
        !text.Mid(second + 1).Value(date, 10))
        return false;
    if (year < 1601 || year > 9999 || month < 1 || month > 12 || date < 1 ||
        date > Automation::DaysInMonth(year, month))
        return false;
    day = NObj::CTime(year, month, date, 0, 0, 0, 0, 0);
    return true;
}

// A name the download may be written under: not empty, no control
// character, no folder of its own.
bool IsUsableName(const CUnicodeString& name)
{
    if (name.IsEmpty() || name == u"." || name == u"..")
        return false;
    const char16_t* end = name.Ptr() + name.Length();
    return std::none_of(name.Ptr(), end, [](char16_t c) { return c < 0x20 || c == 0x7F || c == u'/' || c == u'\\'; });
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
    return m_startError || GetWorker().Wait(milliseconds) == CAsyncObject::waitSignalled;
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
                Show(MSG_QW_ERROR_PARSING.UnicodeStr());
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
    const Xml::CXmlDocument reply = LoadReply(m_replyText);
    Xml::CXmlNode status;
    const Xml::CXmlNode response = ReadResponse(reply, status);
    const CUnicodeString formSize = GetTagText(GetTag(response, kFormSize));
    if (GetTagText(status) != kStatusOk) {
        Show(MSG_QW_ERROR_REQUEST.SubstParam(GetTagText(GetTag(response, kErrorMessage))));
        return;
    }
    m_formId = GetTagText(GetTag(response, kFormId));
    m_isNewerForm = m_formId != m_requestedFormId;
    if (m_isNewerForm) {
        // Another identifier is newer whatever its date says.
        m_replyCreatedOn = GetTagText(SelectOptional(response, kCreatedOn));
    } else {
        m_replyCreatedOn = GetTagText(GetTag(response, kCreatedOn));
        NObj::CTime day;
        if (!ParseCreatedOn(m_replyCreatedOn, day))
            NObj::GenerateCheck(ERR_QW_RESPONSE_PARSING_FAIL, kCreatedOn);
        m_isNewerForm = day > m_localCreatedOn;
    }
    m_replyFormSize = formSize;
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
    std::vector<uint8_t> bytes;
    GetResponse(bytes);
    const Xml::CXmlDocument reply = LoadReply(ReplyText(bytes));
    bytes = std::vector<uint8_t>();
    Xml::CXmlNode status;
    const Xml::CXmlNode response = ReadResponse(reply, status);
    if (GetTagText(status) != kStatusOk) {
        Show(MSG_QW_ERROR_REQUEST.SubstParam(GetTagText(GetTag(response, kErrorMessage))));
        return;
    }
    const CUnicodeString name = NObj::FileSystem::GetName(GetTagText(GetTag(response, kName)));
    if (!IsUsableName(name))
        NObj::GenerateCheck(ERR_QW_DOWNLOAD_NAME, name.Ptr());
    const CUnicodeString target = m_targetFolder + name + u".gzip";
    GetTag(response, kTitle);
    const Xml::CXmlNode formFile = GetTag(response, kFormFile);
    const std::vector<uint8_t> payload = DomCall([&] { return formFile.DecodeBase64Text(); });
    // Written beside the target and renamed over it when complete.
    NObj::CFile file(target, NObj::ofWrite | NObj::ofShareRead | NObj::ofCreate);
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t at = 0; at < payload.size(); at += kPiece)
        file.Write(payload.data() + at, static_cast<int>(std::min(kPiece, payload.size() - at)));
    file.Close();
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
