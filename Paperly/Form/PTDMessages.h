#pragma once
// Errors of the PTD form definition reader and of its name conversions.

#include "Messages.h"

extern NObj::CError ERR_CANT_LOAD_PTD_FILE;
extern NObj::CError ERR_QW_UNKNOWN_IMAGE_TYPE;
// The byte count of a page image differs from its hexadecimal text.
extern NObj::CError ERR_XML_INVALID_IMAGE_SIZE;
// %0 the source path, %1 the earlier item's name, %2 the later item's name.
extern NObj::CError ERR_SH_XML_BLOCK_UID_IS_NOT_UNIQUE;
// %0 the data type found.
extern NObj::CError ERR_XML_UNKNOWN_VALUE;
// %0 the date format found.
extern NObj::CError ERR_XML_UNKNOWN_DATE_FORMAT;
