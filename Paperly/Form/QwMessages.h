#pragma once
// Messages of the main program that the form model shows or raises.

#include "Messages.h"

extern NObj::CMessage MSG_QW_FIELD_MUST_BE_FILLED;
extern NObj::CMessage MSG_QW_READ_ONLY_FIELD;
// %0: cells in a row.
extern NObj::CMessage MSG_QW_TEXT_CONTENT_IS_LONG;
// %0: rows of the field.
extern NObj::CMessage MSG_QW_TEXT_LINES_COUNT_EXCEEDED;
// %0, %1: the lower and upper limit as the field writes them.
extern NObj::CMessage MSG_QW_INVALID_DATA_RANGE;
extern NObj::CMessage MSG_QW_INVALID_NUMBER;
extern NObj::CMessage MSG_QW_INVALID_NUMBER_LENGTH;
// %0: the field, %1: a range limit that is no number and goes unchecked.
extern NObj::CMessage MSG_QW_INVALID_RANGE_LIMIT;
// A decimal separator must be one character.
extern NObj::CError ERR_QW_INCORRECT_DECIMAL_SEPARATOR_LENGHT;
// %0: the field name. A list field has no data type in a form package.
extern NObj::CError ERR_QW_LIST_FIELD_NOT_IN_PACKAGE;
// Stems of generated field names.
extern NObj::CMessage MSG_QW_TEXT_BLOCK_PROTOTYPE_NAME;
extern NObj::CMessage MSG_QW_DATE_BLOCK_PROTOTYPE_NAME;
extern NObj::CMessage MSG_QW_CHECKMARK_BLOCK_PROTOTYPE_NAME;
extern NObj::CMessage MSG_QW_RADIOGROUP_BLOCK_PROTOTYPE_NAME;
extern NObj::CMessage MSG_QW_NUMBER_BLOCK_PROTOTYPE_NAME;
extern NObj::CMessage MSG_QW_RADIOGROUP_HAS_MULTIPLE_SELECTION;
extern NObj::CError ERR_QW_INVALID_FORM_DATA;
// The mark of an error's line in the logs and the error list.
extern NObj::CMessage MSG_QW_ERROR;
// The name of the page group that holds the whole form.
extern NObj::CMessage MSG_QW_GENERAL_SUBFORM_TITLE;
// %0: the text that does not read as a date.
extern NObj::CMessage MSG_QW_INCORRECT_DATE_CONTENT;
