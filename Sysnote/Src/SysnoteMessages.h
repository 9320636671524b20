// The tool's own messages.
#pragma once

#include "Messages.h"

namespace Sysnote {

// %0: the member file.
extern const NimboObjects::CError ERR_ILLEGAL_COMPESSED_FILE_FORMAT;
// %0: the registry editor.
extern const NimboObjects::CMessage MSG_APPS_ARE_RUNNING;
extern const NimboObjects::CMessage MSG_ABOUTBOX;
extern const NimboObjects::CMessage MSG_SAVEAS_INFO;
extern const NimboObjects::CMessage MSG_SUBJ_MAIL;
extern const NimboObjects::CMessage MSG_BODY_MAIL;
extern const NimboObjects::CMessage MSG_SAVEAS;
// %0: where the archive was kept.
extern const NimboObjects::CMessage MSG_ARCHIVE_KEPT;
extern const NimboObjects::CMessage MSG_ILLEGAL_PRODUCT_CODE;
extern const NimboObjects::CMessage MSG_ILLEGAL_SYNTAX;
// %0: the program folder. Shown when no module is there, so it has its own text.
extern const NimboObjects::CMessage MSG_NO_RESOURCE_MODULE;
// %0: the temporary folder.
extern const NimboObjects::CMessage MSG_NO_TEMP_FOLDER;
// %0: the reason.
extern const NimboObjects::CMessage MSG_SAVE_FAILED;

} // namespace Sysnote
