#pragma once
// The check for a newer program: on the schedule of the shell settings
// (automatic, or a reminder first), or when the user asks. The reply names
// the newest version and where to download it.

#include "HttpRequestHandler.h"

#include "Messages.h"
#include "String.h"
#include "UnicodeString.h"

#include <cstdint>

extern NObj::CMessage MSG_QW_ARISE_NEW_VERSION_OF_EPL;
extern NObj::CMessage MSG_QW_NEED_NOT_UPDATE_OF_EPL;
extern NObj::CMessage MSG_QW_CHECK_FOR_UPDATE_ERROR;
extern NObj::CMessage MSG_QW_NO_UPDATE_ADDRESS;

// Set while a check runs; the update command is unavailable meanwhile.
uint8_t* GetUpdateCheckInProgressFlag();

class CHttpUpdateRequest : public CHttpRequestHandler {
public:
    // The program's own version, which a reply must exceed.
    static constexpr int kProgramVersion[4] = {6, 5, 1, 190};

    // Copies the schedule of the shell settings and the update address of
    // the installation.
    CHttpUpdateRequest();
    ~CHttpUpdateRequest() override;

    // GUI thread. Sends the request when it is due or manual; every failure
    // is shown (or not) by the request, none reaches the caller.
    void CheckForUpdate(bool manual);

    void OnRequestNotify(int state) override;
    void OnRequestComplete() override;

    // Whether the version text names a later version than the program's:
    // the four numbers compared in order. ERR_CANT_CONVERT_PRODUCT_CODE for a
    // text that is not four numbers.
    static bool IsNewerThanProgram(const NObj::CUnicodeString& versionText);

    // The bounds of the check: 15 s to connect, 20 s without data, 60 s in
    // all, 1 MiB of reply; each ends in its own named failure.
    static Http::CLimits UpdateLimits();

private:
    // False when nothing was sent (no address, or the send failed).
    bool runCheck(double today);
    // Shows the failure unless the rule of the schedule keeps it silent.
    void report(const NObj::CException& e);

    int m_automaticCheck;
    int m_isManual = 0;
    NObj::CString m_updateUrl;
    double m_nextUpdate;
    int m_updateRate;
    double m_nextNotify;
    int m_notifyRate;
};
