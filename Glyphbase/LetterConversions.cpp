// Letter strings from and to text, and their case and letter conversion by
// language: each letter converted by the letters beside it, the string's
// ends by what the caller says lies beyond them.

#include "Glyphbase.h"
#include "GlyphbaseErrors.h"
#include "LetterSet.h"
#include "LetterString.h"

#include <cstring>
#include <vector>

using namespace GlyphbaseTables;

namespace {

// Turns text into letter strings and back by way of UTF-16, and converts letters by language and
// by their place in a word. Incoming text of both kinds ends in fromUnits, and outgoing 8-bit text
// starts from GetUnicodeText. Case and letter conversion hand the neighbours of each letter to
// GetPositionFlags, with 0 for no neighbour and a sample letter where the word continues beyond
// the string. Case conversion replaces letters one for one in place, while ConvertString builds a
// new string because one letter can become a sequence.
short unknownLetter()
{
    static const short unknown = Glyphbase::GetLetter("UNKNOWN");
    return unknown;
}

// A letter that stands for the rest of a word beyond the string's end.
short sampleWordLetter()
{
    static const short sample = Glyphbase::LinguisticLetters.FindFirstElement();
    return sample;
}

// The neighbours beyond the ends: none where the flags say the word ends there.
short outerBefore(unsigned long flags)
{
    return flags & PF_NoLetterBefore ? 0 : sampleWordLetter();
}

short outerAfter(unsigned long flags)
{
    return flags & PF_NoLetterAfter ? 0 : sampleWordLetter();
}

using TCaseOf = short (*)(short letter, short language, unsigned long position);

void convertCase(short* letters, short language, unsigned long flags, TCaseOf caseOf)
{
    if (!GLYPHBASE_CHECK(letters != nullptr, kLetterStringSource) || letters[0] == 0)
        return;
    // A lone letter takes the caller's flags directly as its position, so no neighbours are made
    // up for it.
    if (letters[1] == 0) {
        letters[0] = caseOf(letters[0], language, flags);
        return;
    }
    short before = outerBefore(flags);
    for (int i = 0; letters[i] != 0; ++i) {
        // For two letters with only PF_NoLetterBefore set, the first gets 0 and the second letter
        // as neighbours, and the second gets the first and the sample letter.
        const short after = letters[i + 1] != 0 ? letters[i + 1] : outerAfter(flags);
        letters[i] = caseOf(letters[i], language, Glyphbase::GetPositionFlags(before, after));
        // The array is changed in place, so the neighbour before is the converted letter;
        // ConvertString passes the original one.
        before = letters[i];
    }
}

CLetterString fromUnits(const char16_t* text, int count, short replacement)
{
    // The code 0 ends a string, so a unit without a letter must become some other code or it would
    // cut the string short.
    if (replacement == 0)
        replacement = unknownLetter();
    CLetterString s;
    if (count == 0)
        return s;
    short* letters = s.GetBufferSetLength(count);
    for (int i = 0; i < count; ++i) {
        const short letter = Glyphbase::GetLetterFromUnicode(text[i]);
        // One letter per unit keeps the length equal to count; a surrogate pair therefore gives
        // two replacements.
        letters[i] = letter != 0 ? letter : replacement;
    }
    return s;
}

} // namespace

CLetterString::CLetterString(const char* text, int codePage) : CLetterString()
{
    // The delegated constructor has already set the empty body, so returning early leaves a valid
    // empty string.
    if (!GLYPHBASE_CHECK(text != nullptr, kLetterStringSource) || *text == 0)
        return;
    const NObj::CUnicodeString units =
        Glyphbase::TranslateToUnicode(text, static_cast<int>(std::strlen(text)), codePage);
    *this = fromUnits(units.Ptr(), units.Length(), 0);
}

CLetterString::CLetterString(const char16_t* text, short replacement) : CLetterString()
{
    if (!GLYPHBASE_CHECK(text != nullptr, kLetterStringSource))
        return;
    *this = fromUnits(text, static_cast<int>(std::char_traits<char16_t>::length(text)), replacement);
}

void CLetterString::LinguisticUpperCase(short* letters, short language, unsigned long flags)
{
    convertCase(letters, language, flags, Glyphbase::LinguisticUpperCase);
}

void CLetterString::LinguisticLowerCase(short* letters, short language, unsigned long flags)
{
    convertCase(letters, language, flags, Glyphbase::LinguisticLowerCase);
}

void CLetterString::LinguisticUpperCase(short language, unsigned long flags)
{
    if (IsEmpty())
        return;
    // The length is taken before the buffer is opened and given back unchanged, which holds
    // because case conversion neither adds nor removes letters.
    const int length = Length();
    LinguisticUpperCase(GetBuffer(length), language, flags);
    ReleaseBuffer(length);
}

void CLetterString::LinguisticLowerCase(short language, unsigned long flags)
{
    if (IsEmpty())
        return;
    const int length = Length();
    LinguisticLowerCase(GetBuffer(length), language, flags);
    ReleaseBuffer(length);
}

CLetterString CLetterString::ConvertString(unsigned long options, short language, unsigned long flags) const
{
    const int length = Length();
    if (length == 0)
        return CLetterString();
    const short* letters = Ptr();
    if (length == 1)
        return CLetterString(Glyphbase::ConvertLetter(options, letters[0], language, flags));
    std::vector<short> converted;
    // Only a starting size: the sequences together may be longer or shorter than the string.
    converted.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        const short before = i > 0 ? letters[i - 1] : outerBefore(flags);
        const short after = i + 1 < length ? letters[i + 1] : outerAfter(flags);
        // ConvertLetter gives a 0-ended sequence; its letters are appended without the 0, and an
        // empty sequence drops the letter.
        for (const short* p = Glyphbase::ConvertLetter(options, letters[i], language,
                                                       Glyphbase::GetPositionFlags(before, after));
             *p != 0; ++p)
            converted.push_back(*p);
    }
    return CLetterString(converted.data(), static_cast<int>(converted.size()));
}

NObj::CUnicodeString CLetterString::GetUnicodeText() const
{
    const int length = Length();
    NObj::CUnicodeString text;
    if (length == 0)
        return text;
    char16_t* units = text.GetBuffer(length);
    for (int i = 0; i < length; ++i) {
        units[i] = Glyphbase::GetUnicodeFromLetter(GetAt(i));
        // After a failed check the text keeps the units before the bad letter: if the third of
        // five letters has none, two units are returned.
        if (!GLYPHBASE_CHECK(units[i] != 0, kLetterStringSource)) {
            text.ReleaseBuffer(i);
            return text;
        }
    }
    text.ReleaseBuffer(length);
    return text;
}

NObj::CString CLetterString::GetText(int codePage) const
{
    if (IsEmpty())
        return NObj::CString();
    const NObj::CUnicodeString text = GetUnicodeText();
    return Glyphbase::TranslateUnicodeToCharsInexact(text.Ptr(), text.Length(), codePage);
}

NObj::CString CLetterString::GetTextUsingDefaultChar(int codePage, char defaultChar) const
{
    if (IsEmpty())
        return NObj::CString();
    // 0 is replaced by the page's own character before the translation, unlike in GetPreciseText,
    // which passes 0 on.
    if (defaultChar == 0)
        defaultChar = Glyphbase::GetDefaultCharFromCodePage(codePage);
    const NObj::CUnicodeString text = GetUnicodeText();
    NObj::CString result;
    Glyphbase::TranslateUnicodeToChars(text.Ptr(), result, text.Length(), defaultChar, codePage);
    return result;
}

NObj::CString CLetterString::GetPreciseText(int codePage) const
{
    if (IsEmpty())
        return NObj::CString();
    const NObj::CUnicodeString text = GetUnicodeText();
    NObj::CString result;
    // A false result means that some letter is not in the code page, so whatever was translated is
    // thrown away. An empty result is therefore ambiguous unless the caller knows that the string
    // has letters.
    if (!Glyphbase::TranslateUnicodeToChars(text.Ptr(), result, text.Length(), 0, codePage))
        return NObj::CString();
    return result;
}
