// The version and the counts of the library's tables.

#include "Glyphbase.h"

const int Glyphbase::version = 336;
const int Glyphbase::lettersCount = 7700;
const int Glyphbase::scriptsCount = 88;
const int Glyphbase::languagesCount = 296;
const int Glyphbase::codePagesCount = 55;

int Glyphbase::GetVersion()
{
    return 336;
}

int Glyphbase::GetLetterCount()
{
    return 7700;
}

int Glyphbase::GetUnicodeScriptsCount()
{
    return 88;
}

int Glyphbase::GetLanguagesCount()
{
    return 296;
}

int Glyphbase::GetCodePageCount()
{
    return 55;
}

bool Glyphbase::IsCompatibleVersion(int other)
{
    const unsigned theirs = static_cast<unsigned>(other);
    const unsigned ours = static_cast<unsigned>(version);
    return (theirs >> 16) == (ours >> 16) && (theirs & 0xFFFF) <= (ours & 0xFFFF);
}
