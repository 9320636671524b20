#include "QwMessages.h"

using NObj::CError;
using NObj::CMessage;

CMessage MSG_QW_FIELD_MUST_BE_FILLED(u"MSG_QW_FIELD_MUST_BE_FILLED", 0);
CMessage MSG_QW_READ_ONLY_FIELD(u"MSG_QW_READ_ONLY_FIELD", 0);
CMessage MSG_QW_TEXT_CONTENT_IS_LONG(u"MSG_QW_TEXT_CONTENT_IS_LONG", 1);
CMessage MSG_QW_TEXT_LINES_COUNT_EXCEEDED(u"MSG_QW_TEXT_LINES_COUNT_EXCEEDED", 1);
CMessage MSG_QW_INVALID_DATA_RANGE(u"MSG_QW_INVALID_DATA_RANGE", 2);
CMessage MSG_QW_INVALID_NUMBER(u"MSG_QW_INVALID_NUMBER", 0);
CMessage MSG_QW_INVALID_NUMBER_LENGTH(u"MSG_QW_INVALID_NUMBER_LENGTH", 0);
CError ERR_QW_INCORRECT_DECIMAL_SEPARATOR_LENGHT(u"ERR_QW_INCORRECT_DECIMAL_SEPARATOR_LENGHT", 0);
// The resource modules do not hold these yet: the English text stands in.
CMessage MSG_QW_INVALID_RANGE_LIMIT(u"MSG_QW_INVALID_RANGE_LIMIT", 2,
                                    u"The limit '%1' of the field %0 is not a number, so the field is not checked "
                                    u"against it.");
CError ERR_QW_LIST_FIELD_NOT_IN_PACKAGE(u"ERR_QW_LIST_FIELD_NOT_IN_PACKAGE", 1,
                                        u"The field %0 is a list field, which a form package cannot hold.");
