// Text between code pages, UTF-16 and letters: loops over the routines of a
// code page and the letter table, one allocation per result.

#include "CodePageConstants.h"
#include "CodePageTables.h"
#include "Glyphbase.h"
#include "GlyphbaseErrors.h"
#include "LetterSet.h"

#include "CharSet.h"

#include <array>
#include <utility>

using namespace GlyphbaseTables;

namespace {

bool checkText(const void* text, int length)
{
    return GLYPHBASE_CHECK(text != nullptr, kTablesSource) && GLYPHBASE_CHECK(length >= 0, kTablesSource);
}

bool checkPage(int page)
{
    return GLYPHBASE_CHECK(Glyphbase::IsValidMultibyteCodePage(page), kTablesSource);
}

bool checkSingleBytePage(int page)
{
    return GLYPHBASE_CHECK(Glyphbase::IsValidCodePage(page), kTablesSource);
}

// The encoding of length units with an encoder: a unit without one becomes
// the default character. False when any did.
bool encode(const char16_t* text, int length, TUnicodeToChar encoder, const CCodePageInfo& info, char defaultChar,
            NObj::CString& out)
{
    const int room = length * info.bytesPerChar;
    out = NObj::CString();
    char* buffer = out.GetBuffer(room);
    const char* end = buffer + room;
    char* p = buffer;
    bool exact = true;
    for (int i = 0; i < length; ++i) {
        const int written = encoder(text[i], p, end);
        if (written == 0) {
            *p++ = defaultChar;
            exact = false;
        } else {
            p += written;
        }
    }
    out.ReleaseBuffer(static_cast<int>(p - buffer));
    return exact;
}

} // namespace

NObj::CUnicodeString Glyphbase::TranslateToUnicode(const char* text, int length, int page)
{
    if (!checkText(text, length) || !checkPage(page))
        return NObj::CUnicodeString();
    const CCodePageInfo& info = CodePageInfo[page];
    NObj::CUnicodeString result;
    char16_t* out = result.GetBuffer(length);
    int written = 0;
    if (info.bytesPerChar == 1) {
        const uint16_t* decode = info.tables->singleDecode;
        for (; written < length; ++written)
            out[written] = decode[static_cast<unsigned char>(text[written])];
    } else {
        const char* end = text + length;
        for (const char* cursor = text; cursor < end;)
            out[written++] = info.charToUnicode(cursor, end);
    }
    result.ReleaseBuffer(written);
    return result;
}

namespace {

template <std::size_t... Slot>
constexpr std::array<const uint16_t*, sizeof...(Slot)> singleByteRows(std::index_sequence<Slot...>)
{
    return {(kSingleBytePages >> Slot & 1 ? CodePageSingleByteDecode[Slot] : nullptr)...};
}

} // namespace

// Built by the compiler, so a caller in another library's start-up finds it.
constinit const std::array<const uint16_t*, 55> Glyphbase::singleByteDecode =
    singleByteRows(std::make_index_sequence<std::size(CodePageInfo)>());

void Glyphbase::reportDecodeArguments(const char* text, const char16_t* out, int length, int page)
{
    if (checkText(text, length) && GLYPHBASE_CHECK(out != nullptr, kTablesSource))
        checkSingleBytePage(page);
}

bool Glyphbase::TranslateUnicodeToChars(const char16_t* text, NObj::CString& out, int length, char defaultChar,
                                        int page)
{
    if (!checkText(text, length) || !checkPage(page))
        return false;
    const CCodePageInfo& info = CodePageInfo[page];
    return encode(text, length, info.unicodeToChar, info, defaultChar ? defaultChar : info.defaultChar, out);
}

bool Glyphbase::TranslateUnicodeToChars(const char16_t* text, char* out, int length, int page)
{
    if (!checkSingleBytePage(page) || !checkText(text, length) || !GLYPHBASE_CHECK(out != nullptr, kTablesSource))
        return false;
    // One byte per unit: written in place, nothing allocated.
    const CCodePageInfo& info = CodePageInfo[page];
    bool exact = true;
    for (int i = 0; i < length; ++i) {
        if (info.unicodeToChar(text[i], out + i, out + i + 1) == 0) {
            out[i] = info.defaultChar;
            exact = false;
        }
    }
    return exact;
}

NObj::CString Glyphbase::TranslateUnicodeToCharsInexact(const char16_t* text, int length, int page)
{
    NObj::CString out;
    if (!checkText(text, length) || !checkPage(page))
        return out;
    const CCodePageInfo& info = CodePageInfo[page];
    encode(text, length, info.unicodeToNearestChar, info, info.defaultChar, out);
    return out;
}

NObj::CString Glyphbase::TranslateToCodePage(const NObj::CString& text, int fromPage, int toPage)
{
    if (text.IsEmpty() || fromPage == toPage)
        return text;
    const NObj::CUnicodeString units = TranslateToUnicode(text.Ptr(), text.Length(), fromPage);
    return TranslateUnicodeToCharsInexact(units.Ptr(), units.Length(), toPage);
}

void Glyphbase::TranslateLettersToUnicode(const short* letters, char16_t* out, int count)
{
    if (!checkText(letters, count) || !GLYPHBASE_CHECK(out != nullptr, kTablesSource))
        return;
    for (int i = 0; i < count; ++i)
        out[i] = GetUnicodeFromLetter(letters[i]);
}

bool Glyphbase::TranslateUnicodesToLetters(const char16_t* text, short* out, int count)
{
    if (!checkText(text, count) || !GLYPHBASE_CHECK(out != nullptr, kTablesSource))
        return false;
    bool all = true;
    for (int i = 0; i < count; ++i) {
        out[i] = GetLetterFromUnicode(text[i]);
        all = all && out[i] != 0;
    }
    return all;
}

char16_t Glyphbase::CharNextW(const char*& cursor, int page, const char* end)
{
    if (!checkPage(page) || !GLYPHBASE_CHECK(cursor != nullptr, kTablesSource))
        return 0;
    return CodePageInfo[page].charToUnicode(cursor, end);
}

short Glyphbase::GetLetterFromChar(char c, int page)
{
    if (!checkSingleBytePage(page))
        return 0;
    const char* cursor = &c;
    return GetLetterFromUnicode(CodePageInfo[page].charToUnicode(cursor, &c + 1));
}

char Glyphbase::GetCharFromLetter(short letter, int page)
{
    if (!checkSingleBytePage(page))
        return 0;
    char c = 0;
    return CodePageInfo[page].unicodeToChar(GetUnicodeFromLetter(letter), &c, &c + 1) == 1 ? c : 0;
}

char Glyphbase::GetNearestCharFromLetter(short letter, int page)
{
    if (!checkSingleBytePage(page))
        return 0;
    char c = 0;
    return CodePageInfo[page].unicodeToNearestChar(GetUnicodeFromLetter(letter), &c, &c + 1) == 1 ? c : 0;
}

void Glyphbase::NextCodePageChar(char* buffer, int page)
{
    if (!checkPage(page) || !GLYPHBASE_CHECK(buffer != nullptr, kTablesSource))
        return;
    CodePageInfo[page].nextChar(buffer);
}

// Letter sets of the characters of a code page

CLetterSet::CLetterSet(const NObj::CCharSet& chars, int codePage) : CLetterSet()
{
    if (!checkSingleBytePage(codePage))
        return;
    for (int c = 0; c < 256; ++c) {
        if (!chars.Has(static_cast<unsigned char>(c)))
            continue;
        const short letter = Glyphbase::GetLetterFromChar(static_cast<char>(c), codePage);
        if (letter == 0)
            continue;
        if (!GLYPHBASE_CHECK(Glyphbase::IsValidLetter(letter), kTablesSource))
            return;
        set(letter);
    }
}

void CLetterSet::TranslateToChars(int codePage, NObj::CCharSet& chars) const
{
    if (!checkSingleBytePage(codePage))
        return;
    chars.Clear();
    for (int c = 1; c < 256; ++c)
        if (Has(Glyphbase::GetLetterFromChar(static_cast<char>(c), codePage)))
            chars.Add(static_cast<unsigned char>(c));
}
