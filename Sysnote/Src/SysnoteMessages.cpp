#include "SysnoteMessages.h"

namespace Sysnote {

const NimboObjects::CError ERR_ILLEGAL_COMPESSED_FILE_FORMAT("ERR_ILLEGAL_COMPESSED_FILE_FORMAT", 1);
const NimboObjects::CMessage MSG_APPS_ARE_RUNNING("MSG_APPS_ARE_RUNNING", 1);
const NimboObjects::CMessage MSG_ABOUTBOX("MSG_ABOUTBOX", 0);
const NimboObjects::CMessage MSG_SAVEAS_INFO("MSG_SAVEAS_INFO", 0);
const NimboObjects::CMessage MSG_SUBJ_MAIL("MSG_SUBJ_MAIL", 0);
const NimboObjects::CMessage MSG_BODY_MAIL("MSG_BODY_MAIL", 0);
const NimboObjects::CMessage MSG_SAVEAS("MSG_SAVEAS", 0);
const NimboObjects::CMessage MSG_ARCHIVE_KEPT("MSG_ARCHIVE_KEPT", 1);
const NimboObjects::CMessage MSG_ILLEGAL_PRODUCT_CODE("MSG_ILLEGAL_PRODUCT_CODE", 0);
const NimboObjects::CMessage MSG_ILLEGAL_SYNTAX("MSG_ILLEGAL_SYNTAX", 0);
const NimboObjects::CMessage MSG_NO_RESOURCE_MODULE("MSG_NO_RESOURCE_MODULE", 1);
const NimboObjects::CMessage MSG_NO_TEMP_FOLDER("MSG_NO_TEMP_FOLDER", 1);
const NimboObjects::CMessage MSG_SAVE_FAILED("MSG_SAVE_FAILED", 1);

} // namespace Sysnote
