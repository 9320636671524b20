// Letter sets and letter strings as letter-name texts: names separated by
// white space, "@All" (in any case) standing for every valid letter of a
// set. Names are 8-bit texts in the page of letter names; a UTF-16 token is
// first put into that page. A token that names no letter ends the parse
// with its offsets; the letters before it stay.

#include "Glyphbase.h"
#include "GlyphbaseErrors.h"
#include "LetterSet.h"
#include "LetterString.h"

#include "File.h"

#include <vector>

using namespace GlyphbaseTables;

namespace {

// Converts between letters and their names in both directions. Every parse runs through
// parseNames, which cuts the text into tokens, looks each one up with letterOfToken and hands the
// letter to a callback; parseSet adds it to a set, parseString collects it for a string. The Value
// functions and the constructors from names sit on ValueExt and drop the offsets. The way back
// builds an 8-bit text in Str, and UnicodeStr translates that text, so both forms spell the names
// alike.
template <class Ch>
bool isSpace(Ch c)
{
    if constexpr (sizeof(Ch) == 1)
        return NObj::CString::IsSpace(c);
    else
        return NObj::CUnicodeString::IsSpace(c);
}

// The token is not terminated, hence the length. The folding covers just A to Z and so does not
// depend on a locale: "@ALL" and "@aLl" match, "@alls" fails by its length.
template <class Ch>
bool isAllToken(const Ch* token, int length)
{
    static constexpr char all[] = "@all";
    if (length != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        Ch c = token[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<Ch>(c - 'A' + 'a');
        if (c != static_cast<Ch>(all[i]))
            return false;
    }
    return true;
}

// The letter a token names, 0 for none.
short letterOfToken(const char* token, int length)
{
    // The lookups read up to a 0, while the token ends at white space inside the text, so it gets
    // a copy of its own.
    const NObj::CString name(token, length);
    // Asking for validity first keeps a misspelled name an ordinary parse error; GetLetter would
    // run into its own check.
    return Glyphbase::IsValidLetterName(name.Ptr()) ? Glyphbase::GetLetter(name.Ptr()) : 0;
}

short letterOfToken(const char16_t* token, int length)
{
    NObj::CString name;
    // A token that cannot be translated counts as naming no letter, so parseNames reports it like
    // a misspelled one.
    if (!Glyphbase::TranslateUnicodeToChars(token, name, length, 0, Glyphbase::LettersNamesCodePage))
        return 0;
    return Glyphbase::IsValidLetterName(name.Ptr()) ? Glyphbase::GetLetter(name.Ptr()) : 0;
}

// Hands every letter of the text to add (-1 for "@All" where it counts).
template <class Ch, class Add>
bool parseNames(const Ch* text, bool allToken, int& errorStart, int& errorEnd, Add add)
{
    errorStart = errorEnd = 0;
    int i = 0;
    for (;;) {
        while (text[i] != 0 && isSpace(text[i]))
            ++i;
        if (text[i] == 0)
            return true;
        const int start = i;
        while (text[i] != 0 && !isSpace(text[i]))
            ++i;
        if (allToken && isAllToken(text + start, i - start)) {
            add(-1);
            continue;
        }
        const short letter = letterOfToken(text + start, i - start);
        if (letter == 0) {
            // Offsets count units of the text as given, also for UTF-16, where the translated name
            // may have another length. In " ab xyz", with xyz naming no letter, they are 4 and 7:
            // the end is one past the token.
            errorStart = start;
            errorEnd = i;
            return false;
        }
        add(letter);
    }
}

template <class Ch>
bool parseSet(const Ch* text, CLetterSet& set, int& errorStart, int& errorEnd)
{
    // A null text returns before the set and the offsets are touched.
    if (!GLYPHBASE_CHECK(text != nullptr, kLetterSetSource))
        return false;
    set.DeleteAll();
    return parseNames(text, true, errorStart, errorEnd, [&](short letter) {
        if (letter < 0)
            set.AddAllValid();
        else
            set.Add(letter);
    });
}

// The letters are gathered first, so that the string is made once.
template <class Ch>
bool parseString(const Ch* text, CLetterString& s, int& errorStart, int& errorEnd)
{
    if (!GLYPHBASE_CHECK(text != nullptr, kLetterStringSource))
        return false;
    std::vector<short> letters;
    const bool parsed = parseNames(text, false, errorStart, errorEnd, [&](short letter) { letters.push_back(letter); });
    // Runs after a failed parse too, so s then holds the letters before the bad token. An empty
    // list has count 0, which the constructor accepts before it looks at the pointer.
    s = CLetterString(letters.data(), static_cast<int>(letters.size()));
    return parsed;
}

const CLetterSet& allValidLetters()
{
    static const CLetterSet all = [] {
        CLetterSet set;
        set.AddAllValid();
        return set;
    }();
    return all;
}

NObj::CString names(const short* letters, int count)
{
    NObj::CString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += Glyphbase::GetLetterName(letters[i]);
    }
    return text;
}

NObj::CUnicodeString inUnicode(const NObj::CString& text)
{
    return Glyphbase::TranslateToUnicode(text.Ptr(), text.Length(), Glyphbase::LettersNamesCodePage);
}

} // namespace

CLetterSet::CLetterSet(const char* names) : CLetterSet()
{
    int start, end;
    GLYPHBASE_CHECK(NObj::ValueExt(names, *this, start, end), kLetterSetSource);
}

CLetterString::CLetterString(const char* names) : CLetterString()
{
    int start, end;
    GLYPHBASE_CHECK(NObj::ValueExt(names, *this, start, end), kLetterStringSource);
}

CLetterString::CLetterString(const NObj::CString& names) : CLetterString(names.Ptr())
{
}

NObj::CString NObj::Str(const CLetterSet& set)
{
    const CLetterSet& all = allValidLetters();
    // Has in both directions means equality: a set with a code beyond the valid letters is written
    // out name by name. The short form reads back through isAllToken, which ignores case.
    if (set.Has(all) && all.Has(set))
        return "@ALL";
    NObj::CString text;
    // The walk ends at -1 because 0 is a possible element.
    for (short letter = set.FindFirstElement(); letter != -1; letter = set.FindNextElement(letter)) {
        text += Glyphbase::GetLetterName(letter);
        text += ' ';
    }
    text.TrimRight();
    return text;
}

NObj::CUnicodeString NObj::UnicodeStr(const CLetterSet& set)
{
    return inUnicode(Str(set));
}

NObj::CString NObj::Str(const CLetterString& s)
{
    return names(s.Ptr(), s.Length());
}

NObj::CUnicodeString NObj::UnicodeStr(const CLetterString& s)
{
    return inUnicode(Str(s));
}

bool NObj::ValueExt(const char* text, CLetterSet& set, int& errorStart, int& errorEnd)
{
    return parseSet(text, set, errorStart, errorEnd);
}

bool NObj::ValueExt(const char16_t* text, CLetterSet& set, int& errorStart, int& errorEnd)
{
    return parseSet(text, set, errorStart, errorEnd);
}

bool NObj::ValueExt(const char* text, CLetterString& s, int& errorStart, int& errorEnd)
{
    return parseString(text, s, errorStart, errorEnd);
}

bool NObj::ValueExt(const char16_t* text, CLetterString& s, int& errorStart, int& errorEnd)
{
    return parseString(text, s, errorStart, errorEnd);
}

bool NObj::Value(const char* text, CLetterSet& set)
{
    int start, end;
    return ValueExt(text, set, start, end);
}

bool NObj::Value(const char16_t* text, CLetterSet& set)
{
    int start, end;
    return ValueExt(text, set, start, end);
}

bool NObj::Value(const char* text, CLetterString& s)
{
    int start, end;
    return ValueExt(text, s, start, end);
}

bool NObj::Value(const char16_t* text, CLetterString& s)
{
    int start, end;
    return ValueExt(text, s, start, end);
}

NObj::CTextStream& operator<<(NObj::CTextStream& stream, const CLetterString& s)
{
    return stream << NObj::UnicodeStr(s);
}
