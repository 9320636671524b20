// String and text-file helpers.

#include "StringHelpers.h"

#include "ERRORS.h"
#include "File.h"

#include <random>

using NObj::CUnicodeString;

CUnicodeString GuidToString(const GUID& g)
{
    return CUnicodeString::Sprintf(u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                                   g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                                   g.Data4[5], g.Data4[6], g.Data4[7]);
}

GUID NewGuid()
{
    std::random_device random;
    GUID g{};
    g.Data1 = random();
    g.Data2 = uint16_t(random());
    g.Data3 = uint16_t((random() & 0x0FFF) | 0x4000);
    const uint32_t a = random(), b = random();
    for (int i = 0; i < 4; ++i) {
        g.Data4[i] = uint8_t(a >> (8 * i));
        g.Data4[4 + i] = uint8_t(b >> (8 * i));
    }
    g.Data4[0] = uint8_t((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

int SplitString(NObj::CArray<CUnicodeString>& pieces, const CUnicodeString& text, const CUnicodeString& separator,
                bool keepEmpty)
{
    pieces.DeleteAll();
    if (!NOBJ_ASSERT(!separator.IsEmpty()))
        return 0;
    int separators = 0;
    int from = 0;
    for (;;) {
        const int at = text.Find(separator, from);
        const int end = at < 0 ? text.Length() : at;
        if (keepEmpty || end > from)
            pieces.Add(text.Mid(from, end - from));
        if (at < 0)
            return separators;
        ++separators;
        from = at + separator.Length();
    }
}

namespace {

void WriteTextFile(const CUnicodeString& path, const CUnicodeString& text, NObj::CTextStream::TFormat format)
{
    NObj::CFile file(path, NObj::ofCreate | NObj::ofWrite | NObj::ofShareExclusive);
    NObj::CTextStream stream(&file, format);
    stream << text;
    stream.Flush();
    file.Close();
}

} // namespace

void WriteUnicodeTextFile(const CUnicodeString& path, const CUnicodeString& text)
{
    WriteTextFile(path, text, NObj::CTextStream::unicode);
}

void WriteAnsiTextFile(const CUnicodeString& path, const CUnicodeString& text)
{
    WriteTextFile(path, text, NObj::CTextStream::ansi);
}
