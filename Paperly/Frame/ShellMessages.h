#pragma once
// Messages of the application shell that the document, the windows and the
// dialogs above it show as well.

#include "Messages.h"

// The level marks of the batch log's and the error list's lines.
extern NObj::CMessage QW_MSG_ERROR;
extern NObj::CMessage MSG_QW_WARNING;
extern NObj::CMessage QW_MSG_NO_PRINTER;
// %0: the path.
extern NObj::CMessage MSG_QW_FILE_PATH_IS_NOT_VALID;
// Filled data whose form is neither open nor beside them.
extern NObj::CMessage MSG_QW_FORM_NOT_FOUND;
// %0: the form file chosen, %1: the data file it does not match.
extern NObj::CMessage MSG_QW_NEED_OPEN_ANOTHER_DOCUMENT;
extern NObj::CMessage MSG_SH_OPEN_CAPTION;
