// Conversions between UTF-8, UTF-16 and UTF-32. The UTF-8 decoder accepts
// the well-formed sequences of the Unicode standard and, after the lead byte
// 0xED, surrogate values encoded in three bytes (as CESU-8 writes them); the
// encoder writes the shortest form.

#include "Glyphbase.h"
#include "GlyphbaseErrors.h"

#include <array>

using GlyphbaseTables::kUtfSource;

namespace {

// What a lead byte asks for: the sequence's length, and the range of the
// byte after it (the further bytes are 0x80 to 0xBF).
struct CLeadByte {
    uint8_t length; // 0: no sequence starts with this byte
    uint8_t low;
    uint8_t high;
};

constexpr std::array<CLeadByte, 256> makeLeadBytes()
{
    std::array<CLeadByte, 256> t{};
    for (int b = 0x00; b <= 0x7F; ++b)
        t[b] = {1, 0, 0};
    for (int b = 0xC2; b <= 0xDF; ++b)
        t[b] = {2, 0x80, 0xBF};
    t[0xE0] = {3, 0xA0, 0xBF};
    // 0xED too: encoded surrogates are decoded like any other value.
    for (int b = 0xE1; b <= 0xEF; ++b)
        t[b] = {3, 0x80, 0xBF};
    t[0xF0] = {4, 0x90, 0xBF};
    for (int b = 0xF1; b <= 0xF3; ++b)
        t[b] = {4, 0x80, 0xBF};
    t[0xF4] = {4, 0x80, 0x8F};
    return t;
}

constexpr std::array<CLeadByte, 256> kLeadBytes = makeLeadBytes();
constexpr uint8_t kLeadBits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};

bool isHigh(uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLow(uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

uint32_t joined(uint32_t high, uint32_t low)
{
    return 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00);
}

// Appends c as one unit or a surrogate pair; returns the units written.
int putUtf16(char16_t* out, uint32_t c)
{
    if (c > 0xFFFF) {
        out[0] = static_cast<char16_t>(0xD800 + (c - 0x10000) / 0x400);
        out[1] = static_cast<char16_t>(0xDC00 + c % 0x400);
        return 2;
    }
    out[0] = static_cast<char16_t>(c);
    return 1;
}

// The shortest form of c (at most 0x10FFFF); returns the bytes written.
int putUtf8(char* out, uint32_t c)
{
    if (c <= 0x7F) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    int n = c <= 0x7FF ? 2 : c <= 0xFFFF ? 3 : 4;
    static constexpr uint8_t kMarks[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int i = n - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out[0] = static_cast<char>(kMarks[n] | c);
    return n;
}

// The code points of UTF-16 text up to the first lone surrogate: calls
// put(code point) for each and returns the units read.
template <class Put>
int readUtf16(const NObj::CUnicodeString& in, Put put)
{
    const char16_t* s = in.Ptr();
    const int n = in.Length();
    int i = 0;
    while (i < n) {
        const uint32_t u = s[i];
        if (isLow(u))
            break;
        if (isHigh(u)) {
            if (i + 1 == n || !isLow(s[i + 1]))
                break;
            put(joined(u, s[i + 1]));
            i += 2;
            continue;
        }
        put(u);
        ++i;
    }
    return i;
}

// One sequence of the n bytes at p: its length, 0 when it is invalid.
int decodeSequence(const char* p, int n, uint32_t& codePoint)
{
    if (!GLYPHBASE_CHECK(p != nullptr, kUtfSource) || !GLYPHBASE_CHECK(n >= 1, kUtfSource))
        return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    const CLeadByte& lead = kLeadBytes[b[0]];
    if (lead.length == 0 || lead.length > n)
        return 0;
    uint32_t c = b[0] & kLeadBits[lead.length];
    for (int i = 1; i < lead.length; ++i) {
        const unsigned low = i == 1 ? lead.low : 0x80;
        const unsigned high = i == 1 ? lead.high : 0xBF;
        if (b[i] < low || b[i] > high)
            return 0;
        c = c << 6 | (b[i] & 0x3F);
    }
    codePoint = c;
    return lead.length;
}

} // namespace

int Glyphbase::Utf8ToUtf16(const NObj::CString& in, NObj::CUnicodeString& out)
{
    const char* p = in.Ptr();
    const int n = in.Length();
    out = NObj::CUnicodeString();
    // Never more units than bytes.
    char16_t* buffer = out.GetBuffer(n);
    int offset = 0;
    int written = 0;
    uint32_t c = 0;
    while (offset < n) {
        const int length = decodeSequence(p + offset, n - offset, c);
        if (length == 0)
            break;
        written += putUtf16(buffer + written, c);
        offset += length;
    }
    out.ReleaseBuffer(written);
    return offset;
}

int Glyphbase::Utf8ToUtf16(const char* p, int n, NObj::CUnicodeString& out)
{
    uint32_t c = 0;
    const int length = decodeSequence(p, n, c);
    if (length == 0)
        return 0;
    char16_t units[2];
    out.Append(units, putUtf16(units, c));
    return length;
}

int Glyphbase::Utf16ToUtf8(const NObj::CUnicodeString& in, NObj::CString& out)
{
    out = NObj::CString();
    // Three bytes per unit cover a pair's four.
    char* buffer = out.GetBuffer(3 * in.Length());
    int written = 0;
    const int read = readUtf16(in, [&](uint32_t c) { written += putUtf8(buffer + written, c); });
    out.ReleaseBuffer(written);
    return read;
}

int Glyphbase::Utf8ToUtf32(const NObj::CString& in, CUtf32Array& out)
{
    const char* p = in.Ptr();
    const int n = in.Length();
    out.DeleteAll();
    int offset = 0;
    int heldAt = -1; // the offset of a held-back high surrogate
    int unpaired = -1; // the offset of what followed it instead of a low one
    uint32_t held = 0;
    uint32_t c = 0;
    while (offset < n) {
        const int length = decodeSequence(p + offset, n - offset, c);
        if (length == 0)
            break;
        if (heldAt >= 0) {
            if (!isLow(c)) {
                unpaired = offset;
                break;
            }
            out.Add(joined(held, c));
            heldAt = -1;
        } else if (isHigh(c)) {
            held = c;
            heldAt = offset;
        } else {
            out.Add(c);
        }
        offset += length;
    }
    out.Add(0);
    // A high surrogate still held back: the offset of the last sequence
    // decoded (its own, or that of the one that did not complete the pair).
    if (unpaired >= 0)
        return unpaired;
    return heldAt >= 0 ? heldAt : offset;
}

int Glyphbase::Utf32ToUtf8(const CUtf32Array& in, NObj::CString& out)
{
    out = NObj::CString();
    char* buffer = out.GetBuffer(4 * in.Size());
    int written = 0;
    int i = 0;
    for (; i < in.Size() && in[i] != 0; ++i) {
        if (!GLYPHBASE_CHECK(in[i] < 0x110000, kUtfSource))
            break;
        written += putUtf8(buffer + written, in[i]);
    }
    out.ReleaseBuffer(written);
    return i;
}

int Glyphbase::Utf16ToUtf32(const NObj::CUnicodeString& in, CUtf32Array& out)
{
    out.DeleteAll();
    out.SetBufferSize(in.Length() + 1);
    const int read = readUtf16(in, [&](uint32_t c) { out.Add(c); });
    out.Add(0);
    return read;
}

int Glyphbase::Utf32ToUtf16(const CUtf32Array& in, NObj::CUnicodeString& out)
{
    out = NObj::CUnicodeString();
    char16_t* buffer = out.GetBuffer(2 * in.Size());
    int written = 0;
    int i = 0;
    for (; i < in.Size() && in[i] != 0; ++i) {
        if (!GLYPHBASE_CHECK(in[i] <= 0x10FFFF, kUtfSource))
            break;
        written += putUtf16(buffer + written, in[i]);
    }
    out.ReleaseBuffer(written);
    return i;
}

void Glyphbase::ChangeUTF16ByteOrder(NObj::CUnicodeString& s)
{
    const int n = s.Length();
    if (n == 0)
        return;
    char16_t* buffer = s.GetBuffer(n);
    for (int i = 0; i < n; ++i)
        buffer[i] = static_cast<char16_t>((buffer[i] >> 8) | (buffer[i] << 8));
    s.ReleaseBuffer(-1);
}

void Glyphbase::ChangeUTF32ByteOrder(CUtf32Array& a)
{
    for (uint32_t& e : a)
        e = __builtin_bswap32(e);
}
