// Windows code pages on Linux: the ANSI code page, the iconv names of the
// pages, conversions to and from UTF-16, and the character steps of 8-bit
// text in a page. Shared by both foundation libraries.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>

namespace Unicode {

// The Windows number of the locale's character set (UTF-8 is 65001,
// ISO-8859-13 and windows-1257 are 1257, the C locale 65001), unless
// PAPERLY_ANSI_CODEPAGE names a page we know.
unsigned int AnsiCodePage();
// The page of a locale character set name; 65001 for names we do not know.
unsigned int CodePageOfCharset(const char* charset);
// iconv's name of a page; null for a page we do not know.
const char* IconvName(unsigned int codePage);
// "UTF-16LE" or "UTF-16BE", as char16_t lies in memory.
const char* Utf16IconvName();

// Runs iconv over the whole input. Where a character cannot be converted,
// onInvalid(at, bytesLeft, out) appends its stand-in to the output and
// returns how many input bytes that character takes. False when iconv has
// no such conversion.
template <class Out, class OnInvalid>
bool Convert(const char* to, const char* from, const char* in, std::size_t inBytes, Out& out, OnInvalid onInvalid)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    using Unit = typename Out::value_type;
    std::basic_string<Unit> chunk(inBytes + 16, Unit());
    char* src = const_cast<char*>(in);
    for (;;) {
        char* dst = reinterpret_cast<char*>(chunk.data());
        std::size_t room = chunk.size() * sizeof(Unit);
        // Once the input is used up, a last call writes what the converter still holds.
        const bool flushing = inBytes == 0;
        const std::size_t result = flushing ? iconv(cd, nullptr, nullptr, &dst, &room) : iconv(cd, &src, &inBytes, &dst, &room);
        const int error = errno;
        out.append(chunk.data(), (reinterpret_cast<Unit*>(dst) - chunk.data()));
        if (result != static_cast<std::size_t>(-1)) {
            if (flushing)
                break;
            continue;
        }
        if (error == E2BIG)
            continue;
        if (error != EILSEQ && error != EINVAL) {
            iconv_close(cd);
            return false;
        }
        // A character cut short at the end is one invalid character.
        const std::size_t taken = onInvalid(src, inBytes, out);
        const std::size_t skip = error == EINVAL ? inBytes : std::min(taken, inBytes);
        src += skip;
        inBytes -= skip;
    }
    iconv_close(cd);
    return true;
}

// 8-bit text of a page as UTF-16. The strict form gives nothing when a byte
// is not valid in the page (or the page is unknown); the lenient one puts
// U+FFFD for each character it cannot read.
std::optional<std::u16string> ToUtf16Strict(std::string_view text, unsigned int codePage);
std::u16string ToUtf16(std::string_view text, unsigned int codePage);
// UTF-16 as 8-bit text of a page; what the page lacks becomes "?".
std::string FromUtf16(std::u16string_view text, unsigned int codePage);

// Bytes of the character that starts at "at" (at least 1, at most what is
// left): UTF-8 sequences for 65001, lead and trail bytes for 932, 936, 949
// and 950 (a lead byte takes the byte after it unless that is the end or a
// zero), one byte otherwise. In UTF-8 a byte that starts no well-formed
// sequence is one character of its own.
std::size_t CharLength(std::string_view text, std::size_t at, unsigned int codePage);

// Unicode simple case mapping of one UTF-16 unit; surrogates stay.
char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);
// White space as the C library's wide test has it (C.UTF-8).
bool IsSpace(char16_t c);
// Case change of 8-bit text, character by character through UTF-16; bytes
// that form no character of the page, and characters whose other case the
// page lacks, stay as they are.
std::string ChangeCase(std::string_view text, unsigned int codePage, bool upper);
// Comparison ignoring case, character by character: <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b, unsigned int codePage);

} // namespace Unicode
