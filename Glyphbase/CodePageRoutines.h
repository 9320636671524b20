#pragma once
// The four routines of a code page, one template over the page's tables, so
// that every record holds plain function pointers and no page argument.

#include "CodePageTables.h"
#include "GlyphbaseErrors.h"

namespace GlyphbaseTables {

template <const CCodePageTables& T>
struct CCodePageRoutines {
    static constexpr bool kDoubleByte = T.leadCount != 0;
    static constexpr unsigned kCodes = kDoubleByte ? 0x100u + 256u * T.leadCount : 0x100u;

    static char16_t decodeSingle(unsigned char b)
    {
        if constexpr (kDoubleByte)
            return T.decode[b];
        else
            return T.singleDecode[b];
    }

    // The character at the cursor, which moves past it; 0 at the end. With
    // a null end the text ends at a 0 byte.
    static char16_t charToUnicode(const char*& cursor, const char* end)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(cursor);
        bool advanced = false;
        if (end) {
            if (cursor >= end)
                return 0;
            if (end - cursor == 1) {
                ++cursor;
                advanced = true;
            }
        } else {
            if (p[0] == 0)
                return 0;
            if constexpr (kDoubleByte) {
                if (p[1] == 0) {
                    ++cursor;
                    advanced = true;
                }
            }
        }
        if constexpr (kDoubleByte) {
            if (!advanced && p[1] != 0 && T.leadIndex[p[0]] != 0xFF) {
                const char16_t u = T.decode[0x100u + T.leadIndex[p[0]] + p[1] * unsigned{T.leadCount}];
                if (u != 0) {
                    cursor += 2;
                    return u;
                }
            }
        }
        if (!advanced)
            ++cursor;
        return decodeSingle(p[0]);
    }

    static int write(unsigned value, char* out, const char* end)
    {
        if (value <= 0xFF) {
            out[0] = static_cast<char>(value);
            return 1;
        }
        if (out + 1 == end)
            return 0;
        out[0] = static_cast<char>(value & 0xFF);
        out[1] = static_cast<char>(value >> 8);
        return 2;
    }

    // The bytes of u written at out: 0 when u has none or there is no room.
    // U+0000 is the byte 0 it decodes from, which the tables cannot hold
    // (their 0 means none).
    static int unicodeToChar(char16_t u, char* out, const char* end)
    {
        if (out >= end)
            return 0;
        const unsigned value = T.exact[u];
        if (u == 0)
            return write(0, out, end);
        return value == 0 ? 0 : write(value, out, end);
    }

    // The same with a substitute, or "?", for a character the page lacks.
    static int unicodeToNearestChar(char16_t u, char* out, const char* end)
    {
        if (out >= end)
            return 0;
        if (u == 0)
            return write(0, out, end);
        unsigned value = T.nearest[u];
        if (value == 0)
            value = T.exact[u];
        if (value == 0)
            value = T.exact[u'?'];
        return write(value, out, end);
    }

    // Replaces the character in the buffer (bytes, then 0) by the next one
    // of the page; an empty buffer after the last.
    static void nextChar(char* buffer)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(buffer);
        if constexpr (!kDoubleByte) {
            const unsigned key = b[0] == 0 ? 0u : b[0] | b[1] << 8;
            buffer[0] = static_cast<char>(key < 0xFF ? key + 1 : 0);
            buffer[1] = 0;
        } else {
            unsigned code = b[0];
            if (b[0] != 0 && b[1] != 0) {
                if (T.leadIndex[b[0]] == 0xFF) {
                    // Not a character of the page: the next one after its lead byte.
                    code = b[0];
                } else {
                    code = 0x100u + T.leadIndex[b[0]] + b[1] * unsigned{T.leadCount};
                }
            }
            code = nextCode(code + 1);
            if (code == 0 || code <= 0xFF) {
                buffer[0] = static_cast<char>(code);
                buffer[1] = 0;
                return;
            }
            const unsigned trail = (code - 0x100u) / T.leadCount;
            const unsigned index = (code - 0x100u) % T.leadCount;
            for (unsigned lead = 0; lead < 256; ++lead) {
                if (T.leadIndex[lead] == index) {
                    buffer[0] = static_cast<char>(lead);
                    buffer[1] = static_cast<char>(trail);
                    buffer[2] = 0;
                    return;
                }
            }
            GLYPHBASE_CHECK(!"a lead index without a lead byte", kCodePageTablesSource);
            buffer[0] = 0;
        }
    }

    // The smallest code from code on that decodes to a character, 0 when
    // none is left; uniform blocks of 0 are skipped whole.
    static unsigned nextCode(unsigned code)
    {
        const CTwoLevelTable& t = T.decode;
        const unsigned size = 1u << t.shift;
        while (code < kCodes) {
            const unsigned block = t.first[code >> t.shift];
            if (block >= t.storedBlocks && t[code] == 0) {
                code = ((code >> t.shift) + 1) * size;
                continue;
            }
            if (t[code] != 0)
                return code;
            ++code;
        }
        return 0;
    }
};

} // namespace GlyphbaseTables
