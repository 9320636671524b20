#pragma once
// Messages of the program's dialogs that more than one dialog, or the tests
// of a dialog, name.

#include "Messages.h"

// The name a new form starts with.
extern NObj::CMessage MSG_QW_NEW_FORM_TITLE;
// The user's script functions file cannot be read.
extern NObj::CMessage MSG_QW_CANT_READ_VBFUNS_FROM_XML_FILE;
// The refusals of a field's new name.
extern NObj::CMessage MSG_QW_EMPTY_BLOCK_NAME;
extern NObj::CMessage MSG_QW_DUPLICATED_BLOCK_NAME;
// The general field page's text while no field is selected.
extern NObj::CMessage MSG_QW_P_CHOOSE_BLOCK;
