#include "TiffEntry.h"

#include "TiffImage.h"

#include "ERRORS.h"

#include <cstring>

int TiffTypeSize(int type)
{
    switch (type) {
    case TT_Ascii:
    case TT_Opaque:
        return 1;
    case TT_Short:
        return 2;
    case TT_Long:
        return 4;
    case TT_Rational:
        return 8;
    }
    return 0;
}

uint32_t CTiffEntry::ValueSize() const
{
    return count * uint32_t(TiffTypeSize(type));
}

bool CTiffEntry::IsInline() const
{
    switch (type) {
    case TT_Ascii:
    case TT_Opaque:
        return count <= 4;
    case TT_Short:
        return count <= 2;
    case TT_Long:
        return count <= 1;
    }
    return false;
}

// ---- construction ----------------------------------------------------------

void CTiffEntry::SetData(uint16_t newTag, uint16_t newType, uint32_t newCount, const void* bytes)
{
    tag = newTag;
    type = newType;
    count = newCount;
    value = 0;
    data.resize(ValueSize());
    if (!data.empty())
        std::memcpy(data.data(), bytes, data.size());
}

void CTiffEntry::SetShort(uint16_t newTag, uint16_t v)
{
    SetData(newTag, TT_Short, 1, &v);
    data.clear();
    value = v;
}

void CTiffEntry::SetLong(uint16_t newTag, uint32_t v)
{
    SetData(newTag, TT_Long, 1, &v);
    data.clear();
    value = v;
}

void CTiffEntry::SetRational(uint16_t newTag, int32_t num, int32_t den)
{
    const int32_t pair[2] = {num, den};
    SetData(newTag, TT_Rational, 1, pair);
}

void CTiffEntry::SetShortArray(uint16_t newTag, const uint16_t* values, uint32_t n)
{
    NOBJ_ASSERT(n > 0);
    if (n == 1)
        SetShort(newTag, values[0]);
    else
        SetData(newTag, TT_Short, n, values);
}

void CTiffEntry::SetLongArray(uint16_t newTag, const uint32_t* values, uint32_t n)
{
    NOBJ_ASSERT(n > 0);
    if (n == 1)
        SetLong(newTag, values[0]);
    else
        SetData(newTag, TT_Long, n, values);
}

void CTiffEntry::SetRationalArray(uint16_t newTag, const int32_t* pairs, uint32_t n)
{
    NOBJ_ASSERT(n > 0);
    SetData(newTag, TT_Rational, n, pairs);
}

void CTiffEntry::SetBytes(uint16_t newTag, const uint8_t* bytes, uint32_t n)
{
    NOBJ_ASSERT(n > 0);
    SetData(newTag, TT_Opaque, n, bytes);
}

void CTiffEntry::SetAscii(uint16_t newTag, const std::string& text)
{
    SetData(newTag, TT_Ascii, uint32_t(text.size() + 1), text.c_str());
}

// ---- typed access ------------------------------------------------------------

void CTiffEntry::Require(const CTiffImage& page, bool condition) const
{
    if (!condition)
        page.Corrupt();
}

uint16_t CTiffEntry::GetShort(const CTiffImage& page) const
{
    Require(page, count == 1 && (type == TT_Short || type == TT_Long));
    return uint16_t(value);
}

uint32_t CTiffEntry::GetLong(const CTiffImage& page) const
{
    Require(page, count == 1 && type == TT_Long);
    return value;
}

uint32_t CTiffEntry::GetInteger(const CTiffImage& page) const
{
    return type == TT_Short ? GetShort(page) : GetLong(page);
}

void CTiffEntry::GetRational(const CTiffImage& page, int32_t& num, int32_t& den) const
{
    Require(page, count == 1 && type == TT_Rational && data.size() == 8);
    std::memcpy(&num, data.data(), 4);
    std::memcpy(&den, data.data() + 4, 4);
}

std::vector<uint32_t> CTiffEntry::GetIntegers(const CTiffImage& page) const
{
    Require(page, count >= 1 && (type == TT_Short || type == TT_Long));
    std::vector<uint32_t> out(count);
    if (count == 1) {
        out[0] = type == TT_Short ? uint16_t(value) : value;
    } else if (type == TT_Short) {
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t v;
            std::memcpy(&v, data.data() + 2 * i, 2);
            out[i] = v;
        }
    } else {
        std::memcpy(out.data(), data.data(), 4 * size_t(count));
    }
    return out;
}

std::vector<uint8_t> CTiffEntry::GetBytes(const CTiffImage& page) const
{
    Require(page, count >= 1 && type == TT_Opaque);
    return data;
}

std::string CTiffEntry::GetAscii(const CTiffImage& page) const
{
    Require(page, count >= 1 && type == TT_Ascii);
    const auto* text = reinterpret_cast<const char*>(data.data());
    return std::string(text, strnlen(text, data.size()));
}

uint32_t CTiffEntry::GetValueOffset() const
{
    NOBJ_ASSERT(count > 0);
    if (type == TT_Rational)
        return value;
    return IsInline() ? 0 : value;
}

// ---- decoding and encoding ---------------------------------------------------

bool CTiffEntry::Decode(CTiffImage& page, const uint8_t*& cursor)
{
    tag = page.ReadShort(cursor);
    type = page.ReadShort(cursor);
    count = page.ReadLong(cursor);
    const uint8_t* field = cursor;
    cursor += 4;
    data.clear();
    value = 0;
    const int size = TiffTypeSize(type);
    if (count == 0 || size == 0)
        return false;

    if (IsInline()) {
        const uint8_t* at = field;
        if (type == TT_Short && count == 1) {
            value = page.ReadShort(at);
        } else if (type == TT_Long) {
            value = page.ReadLong(at);
        } else if (type == TT_Short) {
            const uint16_t pair[2] = {page.ReadShort(at), page.ReadShort(at)};
            data.assign(reinterpret_cast<const uint8_t*>(pair), reinterpret_cast<const uint8_t*>(pair) + 4);
        } else {
            data.assign(field, field + count);
        }
        return true;
    }

    const uint8_t* at = field;
    value = page.ReadLong(at);
    // A value that cannot lie inside the file is not kept (and not allocated).
    const int64_t bytes = int64_t(count) * size;
    const int64_t length = page.file->GetLength();
    if (int64_t(value) > length || bytes > length - int64_t(value))
        return false;
    if (page.file->Seek(int(value), NObj::CBaseFile::begin) != int(value))
        return false;

    if (type == TT_Rational) {
        data.resize(size_t(bytes));
        for (uint32_t i = 0; i < count; ++i) {
            int32_t pair[2];
            if (!page.ReadRational(pair[0], pair[1]))
                return false;
            std::memcpy(data.data() + 8 * i, pair, 8);
        }
        return true;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    if (page.file->Read(raw.data(), int(bytes)) != int(bytes))
        return false;
    if (type == TT_Ascii || type == TT_Opaque) {
        data = std::move(raw);
        return true;
    }
    data.resize(size_t(bytes));
    const uint8_t* in = raw.data();
    for (uint32_t i = 0; i < count; ++i) {
        if (type == TT_Short) {
            const uint16_t v = page.ReadShort(in);
            std::memcpy(data.data() + 2 * i, &v, 2);
        } else {
            const uint32_t v = page.ReadLong(in);
            std::memcpy(data.data() + 4 * i, &v, 4);
        }
    }
    return true;
}

void CTiffEntry::Encode(uint8_t*& cursor, int32_t& position)
{
    CTiffImage::WriteShort(tag, cursor);
    CTiffImage::WriteShort(type, cursor);
    CTiffImage::WriteLong(count, cursor);
    valuePosition = position + 8;
    position += 12;
    std::memset(cursor, 0, 4);
    switch (type) {
    case TT_Ascii:
    case TT_Opaque:
        if (count <= 4)
            std::memcpy(cursor, data.data(), count);
        break;
    case TT_Short:
    case TT_Long:
        NOBJ_ASSERT(count > 0);
        if (type == TT_Long && count == 1) {
            uint8_t* at = cursor;
            CTiffImage::WriteLong(value, at);
        } else if (type == TT_Short && count <= 2) {
            uint8_t* at = cursor;
            if (count == 1) {
                CTiffImage::WriteLong(value, at);
            } else {
                uint16_t pair[2];
                std::memcpy(pair, data.data(), 4);
                CTiffImage::WriteShort(pair[0], at);
                CTiffImage::WriteShort(pair[1], at);
            }
        }
        break;
    case TT_Rational:
        break;
    default:
        NOBJ_ASSERT(!"entry type without an encoding");
        break;
    }
    cursor += 4;
}

void CTiffEntry::WriteValue(CTiffImage& page) const
{
    if (IsInline())
        return;
    NObj::CBaseFile* file = page.file;
    const int q = file->GetPosition();
    file->Seek(valuePosition, NObj::CBaseFile::begin);
    page.WriteLong(uint32_t(q));
    file->Seek(q, NObj::CBaseFile::begin);
    if (type == TT_Rational) {
        for (uint32_t i = 0; i < count; ++i) {
            int32_t pair[2];
            std::memcpy(pair, data.data() + 8 * i, 8);
            page.WriteRational(pair[0], pair[1]);
        }
        return;
    }
    if (type == TT_Ascii || type == TT_Opaque) {
        file->Write(data.data(), int(data.size()));
        return;
    }
    // Packed little-endian and written in one piece.
    std::vector<uint8_t> packed(ValueSize());
    uint8_t* out = packed.data();
    for (uint32_t i = 0; i < count; ++i) {
        if (type == TT_Short) {
            uint16_t v;
            std::memcpy(&v, data.data() + 2 * i, 2);
            CTiffImage::WriteShort(v, out);
        } else {
            uint32_t v;
            std::memcpy(&v, data.data() + 4 * i, 4);
            CTiffImage::WriteLong(v, out);
        }
    }
    file->Write(packed.data(), int(packed.size()));
}
