// The tool's own messages.
#pragma once

#include "Messages.h"

namespace Sysnote {

// %0: the member file.
extern const NimboObjects::CError ERR_ILLEGAL_COMPESSED_FILE_FORMAT;
// %0: the registry editor.
extern const NimboObjects::CMessage MSG_APPS_ARE_RUNNING;

} // namespace Sysnote
