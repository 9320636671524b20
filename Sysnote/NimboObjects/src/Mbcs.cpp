// Multibyte walking and searching of 8-bit text, and the debug trace.

#include "Mbcs.h"

#include "Errors.h"
#include "NumberText.h"

#include "MfcCore/Dump.h"
#include "Unicode/CodePage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace NimboObjects {

namespace {

// Gives the index after the character at index, counted in bytes. Searches here move by it so that
// a trail byte is never taken for a character: in code page 932 the bytes 95 5C are one character,
// and a search for a backslash (5C) steps over both.
int Step(const CStringExt& text, int index)
{
    return index + static_cast<int>(Unicode::CharLength(text.View(), static_cast<std::size_t>(index), Unicode::AnsiCodePage()));
}

// The first character of a zero-terminated text.
std::string_view FirstChar(const char* text)
{
    // The result is a view into the caller's text, not a copy. Empty text gives an empty view,
    // which StartsWith never matches.
    const std::string_view all(text);
    return all.substr(0, Unicode::CharLength(all, 0, Unicode::AnsiCodePage()));
}

// Empty text never matches, so searching for "" gives -1, not the starting index. The index must
// not be past the end, or substr throws.
bool StartsWith(const CStringExt& text, int index, std::string_view what)
{
    return !what.empty() && text.View().substr(static_cast<std::size_t>(index)).starts_with(what);
}

// Compares whole characters: the set is walked character by character too, so a byte of a two-byte
// member can't match on its own.
bool InSet(const CStringExt& text, int index, const char* characters)
{
    const std::string_view ch = text.View().substr(static_cast<std::size_t>(index), static_cast<std::size_t>(Step(text, index) - index));
    const std::string_view set(characters);
    for (std::size_t i = 0; i < set.size();) {
        const std::size_t n = Unicode::CharLength(set, i, Unicode::AnsiCodePage());
        if (set.substr(i, n) == ch)
            return true;
        i += n;
    }
    return false;
}

// The length itself is allowed as a start; the searches then return -1 and the spans an empty
// text.
bool ValidFrom(const CStringExt& text, int from)
{
    return NIMBO_ASSERT(from >= 0 && from <= text.GetLength());
}

} // namespace

int MbcsNext(const CStringExt& text, int index)
{
    if (!NIMBO_ASSERT(index >= 0 && index < text.GetLength()))
        return text.GetLength();
    return Step(text, index);
}

// Walks from the start up to index and keeps the last character start before it, so the cost grows
// with index. With characters at 0, 2 and 3, index 3 gives 2; index 1, inside the first, gives 0.
int MbcsPrev(const CStringExt& text, int index)
{
    if (!NIMBO_ASSERT(index > 0 && index <= text.GetLength()))
        return 0;
    // Lead and trail bytes tell apart only from the start.
    int previous = 0;
    for (int i = 0; i < index; i = Step(text, i))
        previous = i;
    return previous;
}

// Counts bytes, not characters, and stops at the first zero byte, so it can be less than
// GetLength.
int MbcsLength(const CStringExt& text)
{
    return static_cast<int>(std::strlen(text.Ptr()));
}

int MbcsFind(const CStringExt& text, const char* character, int from)
{
    if (!ValidFrom(text, from))
        return -1;
    const std::string_view ch = FirstChar(character);
    for (int i = from; i < text.GetLength(); i = Step(text, i))
        if (StartsWith(text, i, ch))
            return i;
    return -1;
}

int MbcsFindString(const CStringExt& text, const char* sought, int from)
{
    if (!ValidFrom(text, from))
        return -1;
    for (int i = from; i < text.GetLength(); i = Step(text, i))
        if (StartsWith(text, i, sought))
            return i;
    return -1;
}

// Returns the earliest position in the text that holds a member of the set; the order inside the
// set has no effect.
int MbcsFindOneOf(const CStringExt& text, const char* characters, int from)
{
    if (!ValidFrom(text, from))
        return -1;
    for (int i = from; i < text.GetLength(); i = Step(text, i))
        if (InSet(text, i, characters))
            return i;
    return -1;
}

// Goes forward through the whole text and keeps the latest match, because character starts can't
// be told when walking backwards.
int MbcsReverseFind(const CStringExt& text, const char* character)
{
    const std::string_view ch = FirstChar(character);
    int found = -1;
    for (int i = 0; i < text.GetLength(); i = Step(text, i))
        if (StartsWith(text, i, ch))
            found = i;
    return found;
}

// Takes the unbroken run that begins at from: "12ab" with the digits as the set gives "12" from 0
// and an empty text from 2.
CStringExt MbcsSpanIncluding(const CStringExt& text, const char* characters, int from)
{
    if (!ValidFrom(text, from))
        return CStringExt();
    int i = from;
    while (i < text.GetLength() && InSet(text, i, characters))
        i = Step(text, i);
    return text.Mid(from, i - from);
}

// Stops before the first character of the set, or takes everything from the start position if none
// occurs.
CStringExt MbcsSpanExcluding(const CStringExt& text, const char* characters, int from)
{
    if (!ValidFrom(text, from))
        return CStringExt();
    int i = from;
    while (i < text.GetLength() && !InSet(text, i, characters))
        i = Step(text, i);
    return text.Mid(from, i - from);
}

// The length comparison rejects text with a zero byte inside; the strict conversion rejects bytes
// that the code page can't decode.
bool MbcsIsValid(const CStringExt& text)
{
    return MbcsLength(text) == text.GetLength() && Unicode::ToUtf16Strict(text.View(), Unicode::AnsiCodePage()).has_value();
}

void Trace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    Mfc::DebugOutput(text);
}

} // namespace NimboObjects
