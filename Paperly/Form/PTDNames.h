#pragma once
// The codes behind the names that the form files write for date orders,
// alignments, checkmark symbols and list use. Names compare exactly. An
// unknown name is the file's fault: a check failure, never an internal error.

#include "UnicodeString.h"

#include <cstdint>

// "DayMonthYear" 0, "MonthDayYear" 1, "YearMonthDay" 2, "YearMonth" 3;
// anything else ERR_XML_UNKNOWN_DATE_FORMAT with the name.
int DateFormatCode(const NObj::CUnicodeString& name);

// The others raise ERR_XML_INVALID_TAG_VALUE with the element the name is
// written in (HorizontalAlignment, VerticalAlignment, CheckmarkSymbol,
// UseListPropperties) and the name.

// "LeftJustified" 0, "RightJustified" 2, "Centered" 6.
int16_t HorizontalAlignmentCode(const NObj::CUnicodeString& name);
// "Top" 0, "Bottom" 8, "BaseLine" 24.
int16_t VerticalAlignmentCode(const NObj::CUnicodeString& name);
// "Checkmark" 0, "Cross" 1, "FilledSquare" 5, "FilledCircle" 6, "Unknown" 0.
int CheckmarkSymbolCode(const NObj::CUnicodeString& name);
// "DontUseList" 0, "UseList" 1, "UseListOnly" 2.
int UseListModeCode(const NObj::CUnicodeString& name);
