// The tool's application object over the window layer, made once a display
// is there; and the report hook that shows the window library's reports
// through the library's message handler, with Help where they carry a context.
#pragma once

#include "NimboObjApp.h"

#include <string_view>

namespace Sysnote {

class CSysnoteApp : public NimboObjects::CNimboObjApp {
public:
    CSysnoteApp();
    ~CSysnoteApp() override;
};

int ShowReportThroughHandler(std::string_view text, unsigned int style, unsigned int helpContext);

} // namespace Sysnote
