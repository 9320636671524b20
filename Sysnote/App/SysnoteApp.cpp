#include "SysnoteApp.h"

#include "Library.h"
#include "LibraryState.h"
#include "MessageHandlers.h"
#include "Messages.h"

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
    } catch (const std::bad_alloc&) {
        NimboObjects::MessageBox(NimboObjects::MSG_NOT_ENOUGH_MEMORY, Mfc::MB_ICONHAND);
    } catch (const std::exception& e) {
        const NimboObjects::CUnicodeString text = NimboObjects::ERR_UNKNOWN_EXCEPTION.SubstParam(CStringExt(e.what()).UnicodeStrLenient());
        NimboObjects::MessageBox(text.Ptr(), Mfc::MB_ICONHAND);
    } catch (...) {
        NimboObjects::MessageBox(NimboObjects::MSG_UNHANDLED_ERROR, Mfc::MB_ICONHAND);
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
