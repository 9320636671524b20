#include "SysnoteApp.h"

#include "Library.h"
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

void ReportException(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (Mfc::CException* e) {
        NimboObjects::Warning(e);
        e->Delete();
    } catch (const std::exception& e) {
        NimboObjects::ShowMessageByCurrentHandler(nullptr, e.what(), NimboObjects::GetAppTitle(), Mfc::MB_ICONHAND);
    }
}

CSysnoteApp::CSysnoteApp()
{
    Mfc::SetReportHook(ShowReportThroughHandler);
    m_previousReporter = Wnd::SetExceptionReporter(ReportException);
}

CSysnoteApp::~CSysnoteApp()
{
    Wnd::SetExceptionReporter(m_previousReporter);
    Mfc::SetReportHook(nullptr);
}

} // namespace Sysnote
