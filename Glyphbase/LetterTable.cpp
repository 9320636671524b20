// The accessors of the letter table and of the table from UTF-16 values to
// letters.

#include "Glyphbase.h"
#include "GlyphbaseErrors.h"
#include "LetterTables.h"
#include "SortedIndex.h"

#include <cstring>

using namespace GlyphbaseTables;

namespace {

// Answers questions about letters from tables: LetterInfo by letter, LetterFromUnicode by UTF-16
// value, LetterNameIndex by name. letterOfName resolves a name through the index first and then as
// a number, and both GetLetter and IsValidLetterName build on it. The accessors of single
// properties ask just whether the letter lies in the table and give 0 outside it; GetLetterName
// and GetLetter also require a valid letter.
constexpr int kLetterCount = 7700;

bool inTable(short letter)
{
    return letter >= 0 && letter < kLetterCount;
}

// The letter of an index entry, -1 when the name is none.
int findInIndex(const char* name)
{
    // The entries hold offsets into LetterNames, not pointers.
    const CLetterNameEntry* entry = FindByName(LetterNameIndex, LetterNameIndexSize, name,
                                               [](const CLetterNameEntry& e) { return LetterNames + e.name; });
    return entry ? entry->letter : -1;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The numeric form: "0x" or "\x" and one to four hexadecimal digits; every
// character after the "x" must be a digit.
short numericLetter(const char* name)
{
    const std::size_t length = std::strlen(name);
    // The bound of six characters keeps value at 0xFFFF or below, so the index stays within 16
    // bits.
    if (length < 3 || length > 6 || (name[0] != '0' && name[0] != '\\') || name[1] != 'x')
        return 0;
    unsigned value = 0;
    for (std::size_t i = 2; i < length; ++i) {
        const int digit = hexDigit(name[i]);
        if (digit < 0)
            return 0;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    // The digits give a UTF-16 value, not a letter: "0x41" makes 4 * 16 + 1 = 65, and the table
    // turns 65 into the letter.
    return static_cast<short>(LetterFromUnicode[value]);
}

short letterOfName(const char* name)
{
    const int indexed = findInIndex(name);
    // The index wins, so a name listed there is not read as a number.
    return indexed >= 0 ? static_cast<short>(indexed) : numericLetter(name);
}

} // namespace

bool Glyphbase::IsValidLetter(short letter)
{
    // A name offset of 0 marks an entry without a letter.
    return inTable(letter) && LetterInfo[letter].name != 0;
}

const char* Glyphbase::GetLetterName(short letter)
{
    if (!GLYPHBASE_CHECK(IsValidLetter(letter), kTablesSource))
        return "";
    return LetterNames + LetterInfo[letter].name;
}

short Glyphbase::GetLetter(const char* name)
{
    if (!GLYPHBASE_CHECK(name != nullptr, kTablesSource))
        return 0;
    const short letter = letterOfName(name);
    // An unknown name fails this check; letterOfToken, which expects such names, asks
    // IsValidLetterName first.
    if (!GLYPHBASE_CHECK(IsValidLetter(letter), kTablesSource))
        return 0;
    return letter;
}

bool Glyphbase::IsValidLetterName(const char* name)
{
    if (!GLYPHBASE_CHECK(name != nullptr, kTablesSource))
        return false;
    return IsValidLetter(letterOfName(name));
}

char16_t Glyphbase::GetUnicodeFromLetter(short letter)
{
    // An entry in the table that is not a valid letter still answers with its stored value.
    return inTable(letter) ? LetterInfo[letter].unicode : 0;
}

TBidirectionalCategory Glyphbase::GetBidiCategory(short letter)
{
    return static_cast<TBidirectionalCategory>(inTable(letter) ? LetterInfo[letter].bidiCategory : 0);
}

short Glyphbase::GetMirroredPair(short letter)
{
    return inTable(letter) ? LetterInfo[letter].mirror : 0;
}

LetterCase Glyphbase::LinguisticLetterCase(short letter)
{
    return static_cast<LetterCase>(inTable(letter) ? LetterInfo[letter].letterCase : 0);
}

short Glyphbase::GetLetterFromUnicode(char16_t u)
{
    return static_cast<short>(LetterFromUnicode[u]);
}
