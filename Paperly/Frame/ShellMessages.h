#pragma once
// Messages of the application shell that the document, the windows and the
// dialogs above it show as well.

#include "Messages.h"

// The batch log's mark of an error line.
extern NObj::CMessage QW_MSG_ERROR;
// The mark of a warning's line in the logs and the error list.
extern NObj::CMessage MSG_QW_WARNING;
extern NObj::CMessage QW_MSG_NO_PRINTER;
// %0: the path.
extern NObj::CMessage MSG_QW_FILE_PATH_IS_NOT_VALID;
// Filled data whose form is neither open nor beside them.
extern NObj::CMessage MSG_QW_FORM_NOT_FOUND;
// %0: the form file chosen, %1: the data file it does not match.
extern NObj::CMessage MSG_QW_NEED_OPEN_ANOTHER_DOCUMENT;
extern NObj::CMessage MSG_SH_OPEN_CAPTION;
