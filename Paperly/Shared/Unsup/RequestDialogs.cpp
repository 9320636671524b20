#include "RequestDialogs.h"

#include "HttpFormRequest.h"

#include "MessageHandlers.h"
#include "Messages.h"

#include <utility>

namespace {

class CWindowlessDialogs : public IRequestDialogs {
public:
    bool AskCheckNow() override { return false; }
    void ShowNewVersion(const NObj::CUnicodeString& text, const NObj::CUnicodeString& address) override
    {
        NObj::MessageBoxW((text + u"\r\n" + address).Ptr(), NObj::mbOk | NObj::mbIconInformation);
    }
    std::unique_ptr<IFormDownload> CreateFormDownload(CHttpCheckFormIdAsynchron& check,
                                                      const NObj::CUnicodeString& folder) override
    {
        return std::make_unique<CFormDownloadRun>(check, folder);
    }
    EServiceWait WaitForService(const std::function<bool(int)>& answered, int milliseconds) override
    {
        return answered(milliseconds) ? EServiceWait::answered : EServiceWait::timedOut;
    }
};

CWindowlessDialogs windowless;
IRequestDialogs* installed = nullptr;

} // namespace

IRequestDialogs& GetRequestDialogs()
{
    return installed ? *installed : windowless;
}

IRequestDialogs* SetRequestDialogs(IRequestDialogs* dialogs)
{
    return std::exchange(installed, dialogs);
}
