// The tool's application object over the window layer, made once a display
// is there; and the report hook that shows the window library's reports
// through the library's message handler, with Help where they carry a context.
#pragma once

#include "NimboObjApp.h"

#include <exception>
#include <string_view>

namespace Sysnote {

class CSysnoteApp : public NimboObjects::CNimboObjApp {
public:
    CSysnoteApp();
    ~CSysnoteApp() override;

private:
    Wnd::ExceptionReporter m_previousReporter;
};

int ShowReportThroughHandler(std::string_view text, unsigned int style, unsigned int helpContext);
// What escapes a handler called from the window system or a command of the
// dialog: a library exception through the library's warning, any other in
// a named message (out of memory, an unknown error with its text, an
// unhandled one).
void ReportException(std::exception_ptr exception);

} // namespace Sysnote
