#include "SysnoteMessages.h"

namespace Sysnote {

const NimboObjects::CError ERR_ILLEGAL_COMPESSED_FILE_FORMAT("ERR_ILLEGAL_COMPESSED_FILE_FORMAT", 1);
const NimboObjects::CMessage MSG_APPS_ARE_RUNNING("MSG_APPS_ARE_RUNNING", 1);

} // namespace Sysnote
