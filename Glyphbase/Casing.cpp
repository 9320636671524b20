// Case and letter conversion of single letters by language and by their
// place in a word, read from the generated tables. Nothing reads outside
// them: a letter, language or position out of range gives the letter
// itself, or the empty sequence.

#include "CaseTables.h"
#include "Glyphbase.h"
#include "GlyphbaseErrors.h"
#include "LetterSet.h"

using namespace GlyphbaseTables;

namespace {

constexpr int kLetterCount = 7700;
constexpr int kLanguageCount = 296;
constexpr unsigned long kPositions = 4;
constexpr unsigned long kCaseBits = 3;
const short kEmptySequence[] = {0};

bool knownLetter(short letter)
{
    return letter >= 0 && letter < kLetterCount;
}

bool knownLanguage(short language)
{
    return language >= 0 && language < kLanguageCount;
}

// The case array of a language and position, null where there is none.
const CTwoLevelTable* caseArray(short language, unsigned long position, bool upper)
{
    if (!knownLanguage(language) || position >= kPositions || LanguageCaseSet[language] == kNoGroup)
        return nullptr;
    const CCaseRecord& record = CaseRecords[LanguageCaseSet[language]][position];
    return &CaseArrays[upper ? record.upper : record.lower];
}

short caseOf(short letter, short language, unsigned long position, bool upper)
{
    const CTwoLevelTable* array = caseArray(language, position, upper);
    if (!array || !knownLetter(letter))
        return letter;
    return static_cast<short>(letter ^ (*array)[static_cast<unsigned>(letter)]);
}

const short* sequenceOf(uint16_t array, short letter)
{
    if (array == kNoSequenceArray || !knownLetter(letter))
        return kEmptySequence;
    const unsigned offset = SequenceArrays[array][static_cast<unsigned>(letter)] ^ (2u * static_cast<unsigned>(letter));
    return ConversionSequences + offset;
}

} // namespace

unsigned long Glyphbase::GetPositionFlags(short before, short after)
{
    unsigned long flags = 0;
    if (!LinguisticLetters.Has(before))
        flags |= PF_NoLetterBefore;
    if (!LinguisticLetters.Has(after))
        flags |= PF_NoLetterAfter;
    return flags;
}

short Glyphbase::LinguisticLowerCase(short letter, short language, unsigned long position)
{
    return caseOf(letter, language, position, false);
}

short Glyphbase::LinguisticUpperCase(short letter, short language, unsigned long position)
{
    return caseOf(letter, language, position, true);
}

short Glyphbase::LinguisticTitleCase(short letter, short language, unsigned long position)
{
    return caseOf(letter, language, position, true);
}

bool Glyphbase::LinguisticCaseDifferenceOnly(short a, short b, short language, unsigned long position)
{
    return a == b || caseOf(a, language, position, false) == b || caseOf(b, language, position, false) == a ||
           caseOf(a, language, position, true) == b || caseOf(b, language, position, true) == a;
}

const short* Glyphbase::ConvertLetter(unsigned long flags, short letter, short language, unsigned long position)
{
    if (!knownLanguage(language) || position >= kPositions || LanguageConversionGroup[language] == kNoGroup)
        return kEmptySequence;
    if (flags & CLF_UseDefaultFormatting)
        flags = (flags & ~CLF_UseDefaultFormatting) | DefaultFormatting[language];
    if ((flags & kCaseBits) == kCaseBits)
        return kEmptySequence;
    return sequenceOf(ConversionGroups[LanguageConversionGroup[language]][position * 16 + (flags & 15)], letter);
}

const short* Glyphbase::GetLettersWithOptionalAccents(short letter, short language, unsigned long flags)
{
    if (!knownLanguage(language) || flags >= kPositions)
        return kEmptySequence;
    return sequenceOf(OptionalAccentArray[language], letter);
}

unsigned long Glyphbase::GetDefaultFormatting(short language)
{
    if (!GLYPHBASE_CHECK(IsValidLanguageId(language), kTablesSource))
        return 0;
    return DefaultFormatting[language];
}
