#pragma once
// The letters-and-languages library. It works on letters, not on Unicode: a
// letter is a number 0 to 7699 of its own table (0 is no letter) with a
// name, a UTF-16 value, a case, a bidirectional category and a mirrored
// partner. Everything is reached through the static functions of Glyphbase
// over constant tables; a broken precondition (a number out of range, an
// empty slot, an unknown name) is an internal error whose source names the
// library's part ("Glyphbase" for the tables).

#include "PointerArray.h"
#include "String.h"
#include "UnicodeString.h"

#include <array>
#include <cstdint>

class CLetterSet;
class ISystemLocale;

// The kinds of code pages; a page may be of several.
enum CodePageType {
    CPT_Windows = 0,
    CPT_MSDOS = 1,
    CPT_Macintosh = 2,
    CPT_ISO = 3,
    CPT_Other = 4,
};

// UTF-32 text: one element per code point, then an element 0 that belongs
// to the array.
using CUtf32Array = NObj::CFastArray<uint32_t, 1>;

// Properties of a language.
enum : unsigned long {
    LP_RightToLeft = 1,
};

// Where a letter stands in a word: no word letter before it, none after it.
enum : unsigned long {
    PF_NoLetterBefore = 1,
    PF_NoLetterAfter = 2,
};

// Case and letter conversion: the case in bits 0 and 1 (3 is no case), the
// accents a language may leave out, ligatures (and where the language says
// so umlauts) as their letters, and the language's own default formatting.
enum : unsigned long {
    CLF_KeepCase = 0,
    CLF_Upper = 1,
    CLF_Lower = 2,
    CLF_NoOptionalAccents = 4,
    CLF_SplitLigatures = 8,
    CLF_UseDefaultFormatting = 0x80000000,
};

// The case of a letter.
enum LetterCase {
    LC_NoCase = 0,
    LC_Small = 1,
    LC_Capital = 2,
};

// Bidirectional categories in the order of the Unicode bidirectional
// classes; BC_Ideograph is the library's own class of the ideographs.
enum TBidirectionalCategory {
    BC_L = 0,
    BC_LRE = 1,
    BC_LRO = 2,
    BC_R = 3,
    BC_AL = 4,
    BC_RLE = 5,
    BC_RLO = 6,
    BC_PDF = 7,
    BC_EN = 8,
    BC_ES = 9,
    BC_ET = 10,
    BC_AN = 11,
    BC_CS = 12,
    BC_NSM = 13,
    BC_BN = 14,
    BC_B = 15,
    BC_S = 16,
    BC_WS = 17,
    BC_ON = 18,
    BC_Ideograph = 19,
};

class Glyphbase {
public:
    // Counts of the tables; the getters give the values as literals.
    static int GetVersion();
    static int GetLetterCount();
    static int GetUnicodeScriptsCount();
    static int GetLanguagesCount();
    static int GetCodePageCount();
    // Whether tables of that version can be read by this library: the same
    // upper 16 bits and lower 16 bits (unsigned) at most this library's.
    static bool IsCompatibleVersion(int version);

    // Letters.
    static bool IsValidLetter(short letter);
    static const char* GetLetterName(short letter);
    // The letter of a name: an entry of the name index, or the numeric form
    // "0x" or "\x" followed by one to four hexadecimal digits of a UTF-16
    // value that a letter has.
    static short GetLetter(const char* name);
    static bool IsValidLetterName(const char* name);
    // Plain record readers: 0 for a number outside the table.
    static char16_t GetUnicodeFromLetter(short letter);
    static TBidirectionalCategory GetBidiCategory(short letter);
    static short GetMirroredPair(short letter);
    static LetterCase LinguisticLetterCase(short letter);
    // The letter of a UTF-16 value, 0 when no letter has it.
    static short GetLetterFromUnicode(char16_t u);

    // Unicode scripts: 88 slots, 83 of them named.
    static bool IsValidUnicodeScript(short script);
    static bool IsValidUnicodeScriptName(const char* name);
    static short GetUnicodeScript(const char* name);
    static const char* GetUnicodeScriptName(short script);
    // The display name in the interface language.
    static NObj::CUnicodeString GetExternalUnicodeScriptName(short script);
    static void GetUnicodeScriptSymbolsRange(short script, char16_t& first, char16_t& last);

    // Code pages: numbers 1 to 54 of the library's own table, never Windows
    // numbers. Most functions take single-byte pages only; the "Multibyte"
    // forms take the double-byte pages as well.
    static int GetCodePage(const char* name);
    static const char* GetCodePageName(int page);
    static NObj::CUnicodeString GetExternalCodePageName(int page);
    static unsigned GetCodePageAnsiID(int page); // 0 for none
    static int GetCodePageFromAnsiID(unsigned id);
    static int GetDefaultCharSetCode(int page);
    static char GetDefaultCharFromCodePage(int page);
    static bool IsCodePageOfType(int page, CodePageType type);
    static bool IsValidCodePage(int page);
    static bool IsValidMultibyteCodePage(int page);
    static bool IsValidCodePageName(const char* name);
    static bool IsValidMultibyteCodePageName(const char* name);
    static bool IsValidCodePageAnsiID(unsigned id);
    static bool IsValidMultibyteCodePageAnsiID(unsigned id);
    // The letters of the characters that the bytes 1 to 255 of a
    // single-byte page decode to.
    static const CLetterSet& GetLetterSetFromCodePage(int page);
    // Windows pages only: the language that fits the page best.
    static short GetNearestLanguageFromCodePage(int page);
    // The page of letter names ("Cyrillic").
    static int LettersNamesCodePage;

    // Text in code pages. Counts are bytes for 8-bit text and units for
    // UTF-16; a character without an encoding never raises: the exact forms
    // answer false, the others put the page's "?" in its place.
    static NObj::CUnicodeString TranslateToUnicode(const char* text, int length, int page);
    // Single-byte pages: exactly length units, and nothing allocated. Called
    // per character code, so it runs in the caller, over the page's table.
    static void TranslateToUnicode(const char* text, char16_t* out, int length, int page);
    // defaultChar 0: the page's own.
    static bool TranslateUnicodeToChars(const char16_t* text, NObj::CString& out, int length, char defaultChar,
                                        int page);
    static bool TranslateUnicodeToChars(const char16_t* text, char* out, int length, int page);
    static NObj::CString TranslateUnicodeToCharsInexact(const char16_t* text, int length, int page);
    // The text itself when it is empty or the pages are one.
    static NObj::CString TranslateToCodePage(const NObj::CString& text, int fromPage, int toPage);
    static void TranslateLettersToUnicode(const short* letters, char16_t* out, int count);
    // False when a unit has no letter (its letter is then 0).
    static bool TranslateUnicodesToLetters(const char16_t* text, short* out, int count);
    // The character at the cursor, which moves past it; 0 at the end. A null
    // end: the text ends at a 0 byte.
    static char16_t CharNextW(const char*& cursor, int page, const char* end);
    static short GetLetterFromChar(char c, int page);
    static char GetCharFromLetter(short letter, int page);
    static char GetNearestCharFromLetter(short letter, int page);
    // The next character of the page in the three-cell buffer (one or two
    // bytes, then 0); the first from an empty buffer, empty after the last.
    static void NextCodePageChar(char* buffer, int page);

    // UTF conversions. Malformed input ends a conversion, which keeps what it
    // wrote and returns how far it came: bytes, units or elements converted
    // (Utf8ToUtf32: the offset of the first byte not converted). The UTF-8
    // decoder also takes surrogates encoded in three bytes.
    static int Utf8ToUtf16(const NObj::CString& in, NObj::CUnicodeString& out);
    // One character of the n bytes at p appended to out: its length, 0 when invalid.
    static int Utf8ToUtf16(const char* p, int n, NObj::CUnicodeString& out);
    static int Utf16ToUtf8(const NObj::CUnicodeString& in, NObj::CString& out);
    static int Utf8ToUtf32(const NObj::CString& in, CUtf32Array& out);
    static int Utf32ToUtf8(const CUtf32Array& in, NObj::CString& out);
    static int Utf16ToUtf32(const NObj::CUnicodeString& in, CUtf32Array& out);
    static int Utf32ToUtf16(const CUtf32Array& in, NObj::CUnicodeString& out);
    static void ChangeUTF16ByteOrder(NObj::CUnicodeString& s);
    static void ChangeUTF32ByteOrder(CUtf32Array& a);

    // Languages: 296 slots, 293 of them named. A name may also be an alias
    // ("English", "German").
    static bool IsValidLanguageId(short language);
    static bool IsValidLanguageName(const char* name);
    static short GetLanguageId(const char* name);
    static const char* GetLanguageName(short language);
    // The display name in the interface language.
    static NObj::CUnicodeString GetExternalLanguageName(short language);
    static short GetPrimaryLanguage(short language);
    // The Windows locale identifier, 0xFFFFFFFF for none.
    static unsigned long GetLCIDFromLanguage(short language);
    static unsigned long GetLanguageProperties(short language);
    static const CLetterSet& GetLanguageAlphabet(short language);
    static const CLetterSet& GetLanguagePrefixes(short language);
    static const CLetterSet& GetLanguageSuffixes(short language);
    static const CLetterSet& GetLanguageInterwordPunctuators(short language);
    static const CLetterSet& GetLanguageIgnorableLetters(short language);
    static const CLetterSet& GetLanguageDigits(short language);
    static const CLetterSet& GetLanguageDigitsPrefixes(short language);
    static const CLetterSet& GetLanguageDigitsSuffixes(short language);
    static const CLetterSet& GetLanguageDigitsSeparators(short language);
    // The language's page of that type when it is a valid single-byte page, else 0.
    static int GetCodePageFromLanguage(short language, CodePageType type);
    // The language's page of that type as stored, 0 for none.
    static int GetMultibyteCodePageFromLanguage(short language, CodePageType type);
    // The language of exactly that locale, 0 when none.
    static short GetLanguageFromLCID(unsigned long lcid);
    // The best language for a locale, never 0.
    static short GetNearestLanguageFromLCID(unsigned long lcid);
    // The best language for a Windows and an MS-DOS page (0: any), never 0.
    static short GetNearestLanguageFromCodePages(int windowsPage, int msdosPage);
    static short GetSystemDefaultLanguage();
    static short GetUserDefaultLanguage();
    static short GetThreadLanguage();
    // The system's page of a type: single-byte pages, or any.
    static int GetSystemCodePage(CodePageType type);
    static int GetSystemMultibyteCodePage(CodePageType type);
    // Where the system's locales and code pages come from; null gives the
    // process's own back. The system pages found so far are forgotten.
    static void SetSystemLocale(ISystemLocale* locale);

    // Case and letter conversion by language and by the position flags of
    // the letter in its word (0 to 3). A letter outside 0 to 7699, a
    // language outside the table or an empty slot, or a position above 3
    // gives the letter itself, or the empty sequence where the result is a
    // sequence; flags whose case bits are 3 give the empty sequence.
    static unsigned long GetPositionFlags(short before, short after);
    static short LinguisticLowerCase(short letter, short language, unsigned long position);
    static short LinguisticUpperCase(short letter, short language, unsigned long position);
    static short LinguisticTitleCase(short letter, short language, unsigned long position);
    // The letters are equal, or one is the other's upper or lower case.
    static bool LinguisticCaseDifferenceOnly(short a, short b, short language, unsigned long position);
    // The 0-ended letters a letter becomes under the conversion flags.
    static const short* ConvertLetter(unsigned long flags, short letter, short language, unsigned long position);
    // The letter, then the letters written as it when accents are left out
    // (flags 0 to 3; others give the empty sequence).
    static const short* GetLettersWithOptionalAccents(short letter, short language, unsigned long flags);
    // The flags CLF_UseDefaultFormatting adds; a language not valid is an
    // internal error.
    static unsigned long GetDefaultFormatting(short language);

    // Letter sets built while the library loads.
    static CLetterSet ValidLetters; // every valid letter
    static CLetterSet DigitLetters; // "0" to "9"
    static const CLetterSet LinguisticCapitalLetters;
    static const CLetterSet LinguisticSmallLetters;
    static const CLetterSet LinguisticTitleLetters; // none
    // The letters that make up words: a neighbour that is none ends a word.
    static const CLetterSet LinguisticLetters;

private:
    // Row n: the characters of the bytes of page n, null unless n is a
    // valid single-byte page.
    static const std::array<const uint16_t*, 55> singleByteDecode;
    [[gnu::cold]] static void reportDecodeArguments(const char* text, const char16_t* out, int length, int page);

    static const int version;
    static const int lettersCount;
    static const int scriptsCount;
    static const int languagesCount;
    static const int codePagesCount;
};

inline void Glyphbase::TranslateToUnicode(const char* text, char16_t* out, int length, int page)
{
    const unsigned slot = static_cast<unsigned>(page);
    const uint16_t* decode = slot < singleByteDecode.size() ? singleByteDecode[slot] : nullptr;
    if (decode && text && out && length >= 0) [[likely]] {
        for (int i = 0; i < length; ++i)
            out[i] = decode[static_cast<unsigned char>(text[i])];
        return;
    }
    reportDecodeArguments(text, out, length, page);
}
