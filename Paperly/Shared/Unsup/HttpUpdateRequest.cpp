#include "HttpUpdateRequest.h"

#include "HttpReply.h"
#include "NimboApp.h"
#include "RequestDialogs.h"
#include "ShellSettings.h"
#include "UrlComponents.h"

#include "Automation/DateSerial.h"

#include "MessageHandlers.h"
#include "Setup.h"
#include "Time.h"

using NObj::CUnicodeString;

NObj::CMessage MSG_QW_ARISE_NEW_VERSION_OF_EPL(u"MSG_QW_ARISE_NEW_VERSION_OF_EPL", 1);
NObj::CMessage MSG_QW_NEED_NOT_UPDATE_OF_EPL(u"MSG_QW_NEED_NOT_UPDATE_OF_EPL", 0);
NObj::CMessage MSG_QW_CHECK_FOR_UPDATE_ERROR(u"MSG_QW_CHECK_FOR_UPDATE_ERROR", 1);
NObj::CMessage MSG_QW_NO_UPDATE_ADDRESS(u"MSG_QW_NO_UPDATE_ADDRESS", 0);

namespace {

uint8_t updateInProgress = 0;

// The day of an OLE date, at 00:00.
double DayOf(double date)
{
    const Automation::SDateParts parts = Automation::PartsFromDate(date);
    double day = 0;
    Automation::DateFromParts({parts.year, parts.month, parts.day, 0, 0, 0}, day);
    return day;
}

double Today()
{
    NObj::SYSTEMTIME local{};
    NObj::CTime::GetTickCount().GetAsSystemTime(local);
    double day = 0;
    Automation::DateFromParts({local.wYear, local.wMonth, local.wDay, 0, 0, 0}, day);
    return day;
}

CUnicodeString UpdateAddress()
{
    return NObj::CSetup<CUnicodeString>(kInstallationKey, u"URLUpdateProgramm", u"", NObj::stMachine).Get();
}

void ShowFailure(const CUnicodeString& details)
{
    NObj::MessageBoxW(MSG_QW_CHECK_FOR_UPDATE_ERROR.SubstParam(details).Ptr(), NObj::mbOk);
}

} // namespace

uint8_t* GetUpdateCheckInProgressFlag()
{
    return &updateInProgress;
}

CHttpUpdateRequest::CHttpUpdateRequest()
{
    const ShellSettings& settings = GetShellSettings();
    m_automaticCheck = settings.AutomaticCheck;
    m_updateUrl = UpdateAddress().CreateString(0);
    m_nextUpdate = DayOf(settings.NextUpdate);
    m_updateRate = settings.UpdateRate;
    m_nextNotify = DayOf(settings.NextNotify);
    m_notifyRate = settings.NotifyRate;
}

CHttpUpdateRequest::~CHttpUpdateRequest()
{
    updateInProgress = 0;
}

bool CHttpUpdateRequest::IsNewerThanProgram(const CUnicodeString& versionText)
{
    int parts[4];
    SplitVersion(versionText, parts);
    for (int i = 0; i < 4; ++i)
        if (parts[i] != kProgramVersion[i])
            return parts[i] > kProgramVersion[i];
    return false;
}

void CHttpUpdateRequest::CheckForUpdate(bool manual)
{
    m_isManual = manual;
    *GetManualCheckFlag() = manual;
    const double today = Today();
    const bool due = today >= m_nextUpdate;
    if (m_automaticCheck != 0) {
        if (due || manual)
            runCheck(today);
        return;
    }
    if (manual) {
        runCheck(today);
        return;
    }
    // Without a service there is nothing to remind of.
    if (!due || today < m_nextNotify || m_updateUrl.IsEmpty())
        return;
    bool checkNow = false;
    try {
        checkNow = GetRequestDialogs().AskCheckNow();
    } catch (NObj::CException* e) {
        e->Warning();
        e->Delete();
    }
    // Whatever the answer, the reminder comes again only when it is due: a
    // check that could not start, and a "No", move it on by the reminder's
    // interval, never to today or before.
    ShellSettings& settings = GetShellSettings();
    if (!checkNow || !runCheck(today)) {
        const double interval = m_notifyRate > 0 ? m_notifyRate : 1;
        settings.NextNotify = m_nextNotify + interval > today ? m_nextNotify + interval : today + interval;
    }
    try {
        settings.SaveUpdateSchedule();
    } catch (NObj::CException* e) {
        e->Warning();
        e->Delete();
    }
}

bool CHttpUpdateRequest::runCheck(double today)
{
    // No address: the installation offers no update service.
    if (m_updateUrl.IsEmpty()) {
        if (m_isManual)
            ShowFailure(MSG_QW_NO_UPDATE_ADDRESS.UnicodeStr());
        return false;
    }
    updateInProgress = 1;
    try {
        GetWorker().Limits() = UpdateLimits();
        SendRequest(m_updateUrl, "GET", {}, {}, NObj::CString(), nullptr, true, 0);
    } catch (NObj::CException* e) {
        updateInProgress = 0;
        report(*e);
        e->Delete();
        return false;
    }
    ShellSettings& settings = GetShellSettings();
    settings.LastUpdate = today;
    settings.NextUpdate = today + m_updateRate;
    settings.NextNotify = settings.NextUpdate;
    return true;
}

Http::CLimits CHttpUpdateRequest::UpdateLimits()
{
    // The reply is a few hundred bytes: a server that is slower or sends
    // more is not an update service.
    Http::CLimits limits;
    limits.connect = std::chrono::milliseconds(15000);
    limits.stall = std::chrono::milliseconds(20000);
    limits.total = std::chrono::milliseconds(60000);
    limits.maxBytes = 1024 * 1024;
    return limits;
}

void CHttpUpdateRequest::report(const NObj::CException& e)
{
    if (!m_isManual && (GetShellSettings().AutomaticCheck != 0 || *GetManualCheckFlag()))
        return;
    ShowFailure(e.GetMessageText());
}

void CHttpUpdateRequest::OnRequestNotify(int state)
{
    NOBJ_ASSERT(state >= RS_Sending && state <= RS_Finished);
    try {
        if (state == RS_ResponseReceived) {
            GetWorker().Continue(false);
        } else if (state == RS_Finished) {
            updateInProgress = 0;
            if (!IsStopped())
                OnRequestComplete();
        }
    } catch (NObj::CException* e) {
        report(*e);
        e->Delete();
    }
}

void CHttpUpdateRequest::OnRequestComplete()
{
    std::vector<uint8_t> bytes;
    GetResponse(bytes);
    CUpdateOffer offer;
    if (!ReadUpdateReply(bytes, offer))
        return;
    // Only a web address is offered to the user.
    CUrlComponents().Crack(offer.address.CreateString(65001).Ptr());
    if (IsNewerThanProgram(offer.version))
        GetRequestDialogs().ShowNewVersion(MSG_QW_ARISE_NEW_VERSION_OF_EPL.SubstParam(offer.version), offer.address);
    else if (m_isManual || m_automaticCheck == 0)
        NObj::MessageBoxW(MSG_QW_NEED_NOT_UPDATE_OF_EPL, NObj::mbOk);
}
