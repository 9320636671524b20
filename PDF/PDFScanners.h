#pragma once
// The reader builds no tree of objects: an object, a content stream or a
// font program stays raw bytes in a byte buffer, and these scanners read one
// token at a position and move the position past it. A position is an index
// into a buffer, -1 for none. A scanner that finds no token answers false or
// -1 and leaves the buffer alone; bytes that cannot stand where they are
// raise an internal error (PDF_REQUIRE), which the extractor catches.
//
// Comments ("%" to the end of the line) may stand wherever white space may:
// the bytes of every object, trailer and content are read with their
// comments blanked out (BlankComments), so that no scanner meets one.
//
// Not treated: "#" escapes in names are not decoded, numbers take no "+"
// and no exponent, and "endstream" is never looked for (a stream's "Length"
// alone ends its data).

#include "Map.h"
#include "PointerArray.h"
#include "String.h"

#include <cstdint>

// Objects up to 4096 bytes need no heap block.
using CPDFByteBuffer = NObj::CFastArray<uint8_t, 4096>;
using CPDFHexBytes = NObj::CFastArray<uint8_t, 10>;

// A byte belongs to a set when the set holds it; the zero byte belongs to
// every set.
extern const NObj::CString DelimiterChars;    // " \r\n/[]()<>": the end of a word, name or operator
extern const NObj::CString DecimalDigits;     // "0123456789"
extern const NObj::CString OctalDigits;       // "01234567"
extern const NObj::CString DecimalPointChars; // ".,": both are read as the decimal point
extern const NObj::CString HexDigits;         // "0123456789abcdefABCDEF"
extern const NObj::CString WhiteSpaceChars;   // " \r\n\t": the blanks before a token

bool IsCharOf(const NObj::CString& set, uint8_t byte);

// The first and last byte of a value's text.
struct CPDFValueSpan {
    int first = -1;
    int last = -1;
};

// A dictionary: each key (the name without its slash) to the span of its
// value; a look-up finds the first of equal keys.
class CPDFDictionary : public NObj::CMap<NObj::CString, CPDFValueSpan> {
public:
    CPDFDictionary() : CMap(NObj::UpperPrimeNumber(30)) {}
};

// The position just after the first occurrence that begins in [from, to)
// (to -1: the end) and fits in the buffer; -1 when there is none.
int FindString(const CPDFByteBuffer& buffer, const NObj::CString& pattern, int from, int to = -1);
// Looks for an occurrence ending at from, then at from - 1, down to one
// ending at max(lowest, pattern length - 1); the position just after it, or -1.
int FindStringBackward(const CPDFByteBuffer& buffer, const NObj::CString& pattern, int from, int lowest);
// The first byte in [from, to) that belongs to the set; -1 when there is none.
int FindCharOf(const CPDFByteBuffer& buffer, const NObj::CString& set, int from, int to = -1);

// Moves pos past blanks.
void SkipBlanks(const CPDFByteBuffer& buffer, int& pos);
// The next word: blanks skipped, then (with skipSlash) a "/", then bytes up
// to a delimiter, trimmed; pos is left on the delimiter, or at the end.
NObj::CString ReadWord(const CPDFByteBuffer& buffer, int& pos, const NObj::CString& delimiters, bool skipSlash);
// The word that ends at or before pos, for the operands before an operator:
// pos is left on the delimiter before it (-1 at the start).
NObj::CString ReadWordBackward(const CPDFByteBuffer& buffer, int& pos, const NObj::CString& delimiters);
// After blanks: when the pattern follows, moves past it and answers true;
// otherwise pos is left on the first byte after the blanks.
bool MatchString(const CPDFByteBuffer& buffer, const NObj::CString& pattern, int& pos);

// A signed integer of at most maxChars bytes (0: no limit), digits always
// "0" to "9" whatever the base. pos is left after the blanks on failure.
bool ReadInteger(const CPDFByteBuffer& buffer, int& pos, int& value, int maxChars = 0, int base = 10);
// The same for file offsets.
bool ReadInteger(const CPDFByteBuffer& buffer, int& pos, int64_t& value, int maxChars = 0, int base = 10);
// A whole word as a real number: "3,5", ".5" and "-.5" read, "+1" and "1e5" do not.
bool ReadNumber(const NObj::CString& text, double& value);
// "n g R": the object number; pos moves past "R", and not at all on failure.
bool ReadReference(const CPDFByteBuffer& buffer, int& pos, int& objectNumber);
// Appends the object numbers of consecutive references, in brackets or not.
void ReadReferenceArray(const CPDFByteBuffer& buffer, NObj::CArray<int>& numbers, int& pos);
// <...>: the bytes, blanks inside skipped, a last odd digit completed with
// "0". An empty string or one the buffer cuts off answers false.
bool ReadHexString(const CPDFByteBuffer& buffer, int& pos, CPDFHexBytes& bytes);
// Parses the first <<...>> at or after from (nested dictionaries stay
// spans); the position after its ">>", or -1.
int ReadDictionary(const CPDFByteBuffer& buffer, CPDFDictionary& dictionary, int from);
// Appends source [from, to) to the target; returns to.
int AppendBytes(const CPDFByteBuffer& source, CPDFByteBuffer& target, int from, int to);
// Appends count bytes; the target's size stays an int.
void AppendData(CPDFByteBuffer& target, const uint8_t* data, int count);
// Moves pos past the string, array or dictionary that starts at pos;
// false at more than 10 levels below depth or at the end of the buffer.
bool SkipValue(const CPDFByteBuffer& buffer, int& pos, int depth);
// Moves pos (after blanks) to the closing bracket of the string that
// follows, or to the end of the buffer when it is not closed.
void SkipStringValue(const CPDFByteBuffer& buffer, int& pos);

// What the bytes are, for BlankComments: an object or a trailer, whose
// stream data after a "stream" keyword are not syntax; or page content, whose
// inline pictures' data (between "ID" and "EI") are not.
enum class TPDFSyntax { Object, Content };

// Overwrites every comment from pos on with blanks, leaving the bytes of
// strings and of stream or picture data as they are; positions do not move.
void BlankComments(CPDFByteBuffer& buffer, int pos, TPDFSyntax syntax);

// The code page of one-byte text in the letters library: "Roman_Macintosh"
// or "Latin".
int GetSimpleCodePage(bool macRoman);
