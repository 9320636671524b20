// Walking and searching 8-bit text character by character in the ANSI code
// page, so that no function splits a character. Indices and results count
// bytes; -1 is "not found". An index outside the text is an internal error.
#pragma once

#include "StringExt.h"

namespace NimboObjects {

int MbcsNext(const CStringExt& text, int index);
int MbcsPrev(const CStringExt& text, int index);
int MbcsLength(const CStringExt& text);
int MbcsFind(const CStringExt& text, const char* character, int from = 0);
int MbcsFindString(const CStringExt& text, const char* sought, int from = 0);
int MbcsFindOneOf(const CStringExt& text, const char* characters, int from = 0);
int MbcsReverseFind(const CStringExt& text, const char* character);
CStringExt MbcsSpanIncluding(const CStringExt& text, const char* characters, int from = 0);
CStringExt MbcsSpanExcluding(const CStringExt& text, const char* characters, int from = 0);
// The stored length is the byte length and the text is well formed in the page.
bool MbcsIsValid(const CStringExt& text);

// printf formatting to the debugger output.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace NimboObjects
