#include "TiffImage.h"

#include "ImageMessages.h"

#include "ERRORS.h"
#include "LibraryMessages.h"
#include "ObjectErrors.h"

#include <algorithm>
#include <cstring>

using NObj::CBaseFile;
using NObj::rational;

int GetColorClassOfSamples(int bitsPerSample, int samplesPerPixel)
{
    if (samplesPerPixel != 1)
        return ccColor;
    return bitsPerSample != 1 ? ccGrey : ccBlackWhite;
}

CTiffImage::CTiffImage(CBaseFile* file, const CTiffImage* previous) : file(file)
{
    if (previous) {
        directoryOffset = previous->nextDirectoryOffset;
        linkPosition = previous->nextLinkPosition;
        isBigEndian = previous->isBigEndian;
    }
}

int CTiffImage::SetImageParams(int samples, int bits, int newPhotometric, int newWidth, int newHeight,
                               int newCompression, const rational& x, const rational& y)
{
    NOBJ_ASSERT(samples == 1 || samples == 3);
    NOBJ_ASSERT(bits >= 1 && bits <= 16);
    NOBJ_ASSERT(newPhotometric == TP_WhiteIsZero || newPhotometric == TP_BlackIsZero || newPhotometric == TP_RGB ||
                newPhotometric == TP_YCbCr);
    NOBJ_ASSERT(newWidth >= 1 && newWidth <= 65279);
    NOBJ_ASSERT((newHeight >= 1 && newHeight <= 65279) || newHeight == kUnknownHeight);
    samplesPerPixel = samples;
    bitsPerSample = bits;
    photometric = newPhotometric;
    width = newWidth;
    height = newHeight;
    compression = newCompression;
    xResolution = x;
    yResolution = y;
    rowsPerStrip = 131072 / std::max(bits, 1) / std::max(samples, 1) / std::max(newWidth, 1) + 1;
    return rowsPerStrip;
}

void CTiffImage::SetHeight(int newHeight)
{
    NOBJ_ASSERT(height == kUnknownHeight);
    NOBJ_ASSERT(newHeight >= 1 && newHeight <= 0x7FFFFFFE);
    height = newHeight;
}

int CTiffImage::GetColorClass() const
{
    if (samplesPerPixel != 1 || photometric == TP_Palette)
        return ccColor;
    return bitsPerSample != 1 ? ccGrey : ccBlackWhite;
}

int CTiffImage::RowBytes() const
{
    return int(LineBytes(int64_t(bitsPerSample) * samplesPerPixel, width));
}

NObj::CUnicodeString CTiffImage::FileName() const
{
    return file ? file->GetFileName() : NObj::CUnicodeString();
}

void CTiffImage::Corrupt() const
{
    NObj::RaiseObjectError(ERR_IMG32_INVALID_IMAGE_FILE, FileName());
}

void CTiffImage::Unsupported() const
{
    NObj::RaiseObjectError(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, FileName());
}

void CTiffImage::Unsupported(const NObj::CMessage& feature, int number) const
{
    RaiseUnsupportedFeature(FileName(), feature, number);
}

// ---- entries ---------------------------------------------------------------

int CTiffImage::FindEntry(uint16_t tag) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].tag == tag)
            return int(i);
    return -1;
}

const CTiffEntry* CTiffImage::Entry(uint16_t tag) const
{
    const int i = FindEntry(tag);
    return i < 0 ? nullptr : &entries[size_t(i)];
}

void CTiffImage::AddEntry(const CTiffEntry& entry)
{
    const int i = FindEntry(entry.tag);
    if (i < 0)
        entries.push_back(entry);
    else
        entries[size_t(i)] = entry;
}

void CTiffImage::RemoveEntry(uint16_t tag)
{
    const int i = FindEntry(tag);
    if (i >= 0)
        entries.erase(entries.begin() + i);
}

int CTiffImage::GetTagSize(uint16_t tag) const
{
    const CTiffEntry* e = Entry(tag);
    return e ? int(e->ValueSize()) : 0;
}

int CTiffImage::GetTag(uint16_t tag, int& type, void* buffer) const
{
    const CTiffEntry* e = Entry(tag);
    if (!e)
        return 0;
    type = e->type;
    auto* out = static_cast<uint8_t*>(buffer);
    switch (e->type) {
    case TT_Ascii: {
        const std::string text = e->GetAscii(*this);
        std::memcpy(out, text.data(), text.size());
        break;
    }
    case TT_Short:
        for (uint32_t v : e->GetIntegers(*this)) {
            const uint16_t s = uint16_t(v);
            std::memcpy(out, &s, 2);
            out += 2;
        }
        break;
    case TT_Long: {
        const std::vector<uint32_t> values = e->GetIntegers(*this);
        std::memcpy(out, values.data(), 4 * values.size());
        break;
    }
    case TT_Rational:
    case TT_Opaque:
        std::memcpy(out, e->data.data(), e->data.size());
        break;
    }
    return int(e->ValueSize());
}

void CTiffImage::SetAsciiTag(uint16_t tag, const uint8_t* bytes, int length)
{
    NOBJ_ASSERT(length >= 0);
    NOBJ_ASSERT(std::find(bytes, bytes + length, 0) == bytes + length);
    CTiffEntry e;
    e.SetAscii(tag, std::string(reinterpret_cast<const char*>(bytes), size_t(length)));
    AddEntry(e);
}

void CTiffImage::SetShortTag(uint16_t tag, const uint16_t* values, int count)
{
    CTiffEntry e;
    e.SetShortArray(tag, values, uint32_t(count));
    AddEntry(e);
}

void CTiffImage::SetLongTag(uint16_t tag, const uint32_t* values, int count)
{
    CTiffEntry e;
    e.SetLongArray(tag, values, uint32_t(count));
    AddEntry(e);
}

void CTiffImage::SetRationalTag(uint16_t tag, const int32_t* pairs, int count)
{
    CTiffEntry e;
    if (count == 1)
        e.SetRational(tag, pairs[0], pairs[1]);
    else
        e.SetRationalArray(tag, pairs, uint32_t(count));
    AddEntry(e);
}

void CTiffImage::SetBytesTag(uint16_t tag, const uint8_t* bytes, int count)
{
    CTiffEntry e;
    e.SetBytes(tag, bytes, uint32_t(count));
    AddEntry(e);
}

uint32_t CTiffImage::integerOr(uint16_t tag, uint32_t fallback) const
{
    const CTiffEntry* e = Entry(tag);
    return e ? e->GetInteger(*this) : fallback;
}

// ---- byte order --------------------------------------------------------------

void CTiffImage::read(void* buffer, int count)
{
    NOBJ_ASSERT(file != nullptr);
    if (file->Read(buffer, count) != count)
        Corrupt();
}

uint16_t CTiffImage::ReadShort()
{
    uint8_t b[2];
    read(b, 2);
    const uint8_t* cursor = b;
    return ReadShort(cursor);
}

uint32_t CTiffImage::ReadLong()
{
    uint8_t b[4];
    read(b, 4);
    const uint8_t* cursor = b;
    return ReadLong(cursor);
}

uint16_t CTiffImage::ReadShort(const uint8_t*& cursor) const
{
    const uint16_t v = isBigEndian ? uint16_t(cursor[0] << 8 | cursor[1]) : uint16_t(cursor[0] | cursor[1] << 8);
    cursor += 2;
    return v;
}

uint32_t CTiffImage::ReadLong(const uint8_t*& cursor) const
{
    const uint32_t v = isBigEndian ? uint32_t(cursor[0]) << 24 | uint32_t(cursor[1]) << 16 | uint32_t(cursor[2]) << 8 | cursor[3]
                                   : uint32_t(cursor[3]) << 24 | uint32_t(cursor[2]) << 16 | uint32_t(cursor[1]) << 8 | cursor[0];
    cursor += 4;
    return v;
}

bool CTiffImage::ReadRational(int32_t& num, int32_t& den)
{
    NOBJ_ASSERT(file != nullptr);
    uint8_t b[8];
    if (file->Read(b, 8) != 8)
        return false;
    const uint8_t* cursor = b;
    num = int32_t(ReadLong(cursor));
    den = int32_t(ReadLong(cursor));
    if (den == 0)
        return false;
    if (den < 0) {
        if (num == INT32_MIN || den == INT32_MIN)
            NObj::RaiseObjectError(NObj::ERR_RATIONAL_OVERFLOW);
        num = -num;
        den = -den;
    }
    return true;
}

void CTiffImage::WriteShort(uint16_t v, uint8_t*& cursor)
{
    cursor[0] = uint8_t(v);
    cursor[1] = uint8_t(v >> 8);
    cursor += 2;
}

void CTiffImage::WriteLong(uint32_t v, uint8_t*& cursor)
{
    for (int i = 0; i < 4; ++i)
        *cursor++ = uint8_t(v >> (8 * i));
}

void CTiffImage::WriteShort(uint16_t v)
{
    NOBJ_ASSERT(file != nullptr);
    uint8_t b[2];
    uint8_t* cursor = b;
    WriteShort(v, cursor);
    file->Write(b, 2);
}

void CTiffImage::WriteLong(uint32_t v)
{
    NOBJ_ASSERT(file != nullptr);
    uint8_t b[4];
    uint8_t* cursor = b;
    WriteLong(v, cursor);
    file->Write(b, 4);
}

void CTiffImage::WriteRational(int32_t num, int32_t den)
{
    WriteLong(uint32_t(num));
    WriteLong(uint32_t(den));
}
