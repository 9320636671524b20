#include "SysnoteApp.h"

#include "LibraryState.h"
#include "MessageHandlers.h"

#include "MfcCore/Exceptions.h"

namespace Sysnote {

using NimboObjects::CStringExt;

int ShowReportThroughHandler(std::string_view text, unsigned int style, unsigned int helpContext)
{
    CStringExt shown(text);
    // The message box reads a context before the mark and offers Help for it.
    if (helpContext != 0)
        shown = CStringExt::FormatStr("%u\x01", helpContext) + shown;
    return NimboObjects::ShowMessageByCurrentHandler(nullptr, shown, NimboObjects::GetAppTitle(), style);
}

CSysnoteApp::CSysnoteApp()
{
    Mfc::SetReportHook(ShowReportThroughHandler);
}

CSysnoteApp::~CSysnoteApp()
{
    Mfc::SetReportHook(nullptr);
}

} // namespace Sysnote
