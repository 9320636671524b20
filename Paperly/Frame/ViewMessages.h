#pragma once
// Messages of the document, the views and the page tree.

#include "Messages.h"

// Field kind names of the status bar.
extern NObj::CMessage MSG_QW_BT_TEXT;
extern NObj::CMessage MSG_QW_BT_DATE;
extern NObj::CMessage MSG_QW_BT_CHECKMARK;
extern NObj::CMessage MSG_QW_BT_RADIOGROUP;
extern NObj::CMessage MSG_QW_BT_NUMBER;
// %0 size, %1 resolution, %2 format of the page image.
extern NObj::CMessage MSG_QW_IMAGE_INFO;
extern NObj::CMessage MSG_QW_NO_IMAGE_INFO;
extern NObj::CMessage MSG_QW_EMF;
// The colour classes' save formats.
extern NObj::CMessage MSG_QW_BW;
extern NObj::CMessage MSG_QW_GRAY;
extern NObj::CMessage MSG_QW_COLOR;
// The window title's mark of signed data.
extern NObj::CMessage MSG_QW_READ_ONLY_MARK;
// %0 the page's name, %1 its number among the pages of its definition.
extern NObj::CMessage MSG_QW_FILLING_PAGE_TITLE;
extern NObj::CMessage MSG_QW_PREVIEW_ONE_PAGE;
extern NObj::CMessage MSG_QW_PREVIEW_TWO_PAGE;
extern NObj::CMessage MSG_QW_BAD_SUBFORM_NAME;
extern NObj::CMessage MSG_QW_SUBFORM_ALREADY_EXIST;
extern NObj::CMessage MSG_QW_FILE_MUST_HAVE_ONE_PAGE_AT_LEAST;
