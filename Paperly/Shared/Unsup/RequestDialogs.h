#pragma once
// The dialogs of the update check and of the form download, as the requests
// reach them. The dialogs install their own; without them the window-less
// ones answer: the reminder says "not now", the new version's text and
// address go to the message handler, a form download runs to its end
// without showing its progress.

#include "FormService.h"

#include "UnicodeString.h"

#include <functional>
#include <memory>

class CHttpCheckFormIdAsynchron;

enum class EServiceWait { answered, cancelled, timedOut };

class IRequestDialogs {
public:
    virtual ~IRequestDialogs() = default;
    // The reminder that a check is due: true when the user chose to check now.
    virtual bool AskCheckNow() = 0;
    // The text of a newer program with the address it can be downloaded from.
    virtual void ShowNewVersion(const NObj::CUnicodeString& text, const NObj::CUnicodeString& address) = 0;
    // The download of the newer form the check found, into folder.
    virtual std::unique_ptr<IFormDownload> CreateFormDownload(CHttpCheckFormIdAsynchron& check,
                                                              const NObj::CUnicodeString& folder) = 0;
    // The wait for the form service's answer to a check, at most
    // milliseconds; answered(step) waits up to step ms for it. The window
    // shows the time passed and a Cancel; the window-less one just waits.
    virtual EServiceWait WaitForService(const std::function<bool(int)>& answered, int milliseconds) = 0;
};

IRequestDialogs& GetRequestDialogs();
// Returns the previous one (null for the window-less ones); the caller keeps
// ownership. Null restores the window-less ones.
IRequestDialogs* SetRequestDialogs(IRequestDialogs* dialogs);
