#pragma once
// The generated tables of case and letter conversion. Every array is a
// two-level table over the letter numbers: a case array holds a letter XOR
// its case partner; a sequence array the offset of the letter's sequence in
// ConversionSequences XOR twice the letter (every letter's own sequence
// lies at twice its number, so letters that stay themselves read 0).

#include "TwoLevelTable.h"

#include <cstdint>

namespace GlyphbaseTables {

// Indexes of CaseArrays.
struct CCaseRecord {
    uint8_t upper;
    uint8_t lower;
};

inline constexpr uint16_t kNoSequenceArray = 0xFFFF;
inline constexpr uint8_t kNoGroup = 0xFF;

extern const CTwoLevelTable CaseArrays[];
// By case set and position flags.
extern const CCaseRecord CaseRecords[][4];
// The case set of each language slot; kNoGroup for the empty ones.
extern const uint8_t LanguageCaseSet[297];

extern const int16_t ConversionSequences[];
extern const CTwoLevelTable SequenceArrays[];
// By conversion group, the sequence array of position flags * 16 + the
// conversion flags' low four bits; kNoSequenceArray where the case bits are 3.
extern const uint16_t ConversionGroups[][64];
extern const uint8_t LanguageConversionGroup[296];
// The sequence array of optional accents of each language.
extern const uint16_t OptionalAccentArray[296];
extern const uint32_t DefaultFormatting[296];

} // namespace GlyphbaseTables
