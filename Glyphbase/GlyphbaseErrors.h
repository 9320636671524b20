#pragma once
// Internal errors of the library name the part that raised them instead of a
// source file: "Glyphbase" for the tables' accessors, "LETSET" for the text
// and archive forms of letter sets, "LETSTR" for letter strings, "UtfConvertor" for the UTF conversions, "CodePagesTables" for the
// enumeration of code pages.

#include "ERRORS.h"

#define GLYPHBASE_CHECK(expr, source) \
    ((expr) ? true : ::NObj::GenerateInternalError(::NObj::ieAssert, NOBJ_WIDEN(#expr), (source), __LINE__, 0))

namespace GlyphbaseTables {
inline constexpr const char16_t* kTablesSource = u"Glyphbase";
inline constexpr const char16_t* kLetterSetSource = u"LETSET";
inline constexpr const char16_t* kLetterStringSource = u"LETSTR";
inline constexpr const char16_t* kUtfSource = u"UtfConvertor";
inline constexpr const char16_t* kCodePageTablesSource = u"CodePagesTables";
} // namespace GlyphbaseTables
