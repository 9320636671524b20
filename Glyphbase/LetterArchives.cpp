// The archive forms of letter sets and letter strings. Letters are 16-bit
// little-endian codes. A set is its members in increasing order, then 0. A
// string is its length (one byte up to 254; else the byte 255 and 32 bits),
// then its letters. Both come from stored files: anything a writer cannot
// have written raises ERR_BAD_ARCHIVE naming the archive, and a stored
// length never allocates more than the data that is really there.

#include "Glyphbase.h"
#include "GlyphbaseErrors.h"
#include "LetterSet.h"
#include "LetterString.h"

#include "Archive.h"

#include <algorithm>
#include <cstdint>

using namespace GlyphbaseTables;

namespace {

constexpr int kShortLengthLimit = 255;
// Strings are read in pieces of this many letters into a body that grows
// with them, so that a length the data do not hold ends at their end.
constexpr int kPiece = 1 << 15;

void writeLetters(NObj::CArchive& ar, const short* letters, int count)
{
    unsigned char bytes[2 * 512];
    while (count > 0) {
        const int n = std::min(count, 512);
        for (int i = 0; i < n; ++i) {
            const auto code = static_cast<uint16_t>(letters[i]);
            bytes[2 * i] = static_cast<unsigned char>(code);
            bytes[2 * i + 1] = static_cast<unsigned char>(code >> 8);
        }
        ar.Write(bytes, 2 * n);
        letters += n;
        count -= n;
    }
}

void readLetters(NObj::CArchive& ar, short* letters, int count)
{
    auto* bytes = reinterpret_cast<unsigned char*>(letters);
    ar.Read(bytes, 2 * count);
    for (int i = 0; i < count; ++i)
        letters[i] = static_cast<short>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

} // namespace

NObj::CArchive& operator<<(NObj::CArchive& ar, const CLetterSet& set)
{
    if (!GLYPHBASE_CHECK(ar.IsStoring(), kLetterSetSource))
        return ar;
    // The code 0 ends the list, so it is never written as a member.
    for (short letter = set.FindFirstElement(); letter != -1; letter = set.FindNextElement(letter))
        if (letter != 0)
            ar << static_cast<int16_t>(letter);
    return ar << static_cast<int16_t>(0);
}

NObj::CArchive& operator>>(NObj::CArchive& ar, CLetterSet& set)
{
    if (!GLYPHBASE_CHECK(ar.IsLoading(), kLetterSetSource))
        return ar;
    set.DeleteAll();
    for (;;) {
        int16_t code = 0;
        ar >> code;
        if (code == 0)
            return ar;
        if (!Glyphbase::IsValidLetter(code))
            ar.ThrowBadArchive();
        set.Add(code);
    }
}

void CLetterSet::Serialize(NObj::CArchive& ar)
{
    if (ar.IsStoring())
        ar << *this;
    else if (GLYPHBASE_CHECK(ar.IsLoading(), kLetterSetSource))
        ar >> *this;
}

NObj::CArchive& operator<<(NObj::CArchive& ar, const CLetterString& s)
{
    if (!GLYPHBASE_CHECK(ar.IsStoring(), kLetterStringSource))
        return ar;
    const int length = s.Length();
    if (length < kShortLengthLimit) {
        ar << static_cast<uint8_t>(length);
    } else {
        ar << static_cast<uint8_t>(kShortLengthLimit);
        ar << static_cast<int32_t>(length);
    }
    writeLetters(ar, s.Ptr(), length);
    return ar;
}

NObj::CArchive& operator>>(NObj::CArchive& ar, CLetterString& s)
{
    if (!GLYPHBASE_CHECK(ar.IsLoading(), kLetterStringSource))
        return ar;
    s.Empty();
    uint8_t shortLength = 0;
    ar >> shortLength;
    int64_t length = shortLength;
    if (shortLength == kShortLengthLimit) {
        int32_t longLength = 0;
        ar >> longLength;
        length = longLength;
    }
    // No stream holds more letters than half its bytes.
    if (length < 0 || 2 * length > ar.GetFile()->GetLength())
        ar.ThrowBadArchive();
    int room = 0;
    int done = 0;
    while (done < length) {
        if (done == room)
            room = static_cast<int>(std::min<int64_t>(length, std::max(kPiece, 2 * room)));
        const int piece = std::min(room - done, kPiece);
        short* letters = s.GetBuffer(room);
        try {
            readLetters(ar, letters + done, piece);
        } catch (...) {
            s.ReleaseBuffer(done);
            throw;
        }
        done += piece;
        s.ReleaseBuffer(done);
    }
    for (const short* letter = s.Ptr(); *letter != 0; ++letter)
        if (!Glyphbase::IsValidLetter(*letter))
            ar.ThrowBadArchive();
    return ar;
}
