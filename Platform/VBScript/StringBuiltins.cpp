// Built-in string functions, one table row each.

#include "Builtins.h"

#include <Automation/Conversion.h>
#include <Automation/Dispatch.h>
#include <Automation/Errors.h>
#include <Automation/Operators.h>

#include <algorithm>

namespace VBScript {

using namespace Automation;

namespace {

// A count or position argument: a whole number in range.
int32_t Count(const CVariant& v, int32_t minimum) {
    if (v.IsNull())
        ThrowScriptError(errInvalidUseOfNull);
    int32_t n = ToLong(v);
    if (n < minimum)
        BadArgument();
    return n;
}

std::u16string Fold(std::u16string text) {
    for (auto& c : text)
        c = FoldCase(c);
    return text;
}

// Position of what in text from start (0-based), by code unit or textually.
size_t Find(const std::u16string& text, const std::u16string& what, size_t start, bool textual) {
    if (!textual)
        return text.find(what, start);
    return Fold(text).find(Fold(what), start);
}

CVariant LenFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        return CVariant::Null();
    if (a[0].IsString())
        return CVariant(static_cast<int32_t>(a[0].String().size()));
    return CVariant(static_cast<int32_t>(ToString(a[0]).size()));
}

CVariant LeftFn(CRuntime&, TArgs a) {
    int32_t n = Count(a[1], 0);
    if (a[0].IsNull())
        return CVariant::Null();
    return CVariant(ToString(a[0]).substr(0, static_cast<size_t>(n)));
}

CVariant RightFn(CRuntime&, TArgs a) {
    int32_t n = Count(a[1], 0);
    if (a[0].IsNull())
        return CVariant::Null();
    std::u16string s = ToString(a[0]);
    size_t keep = std::min(s.size(), static_cast<size_t>(n));
    return CVariant(s.substr(s.size() - keep));
}

CVariant MidFn(CRuntime&, TArgs a) {
    int32_t start = Count(a[1], 1);
    int32_t length = Given(a, 2) ? Count(a[2], 0) : INT32_MAX;
    if (a[0].IsNull())
        return CVariant::Null();
    std::u16string s = ToString(a[0]);
    if (static_cast<size_t>(start) > s.size())
        return CVariant(u"");
    return CVariant(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
}

CVariant InStrFn(CRuntime&, TArgs a) {
    // InStr([start, ]string1, string2[, compare])
    size_t first = 0;
    int32_t start = 1;
    if (a.size() >= 3) {
        if (a[0].IsNull())
            ThrowScriptError(errInvalidUseOfNull);
        start = Count(a[0], 1);
        first = 1;
    }
    const CVariant &s1 = a[first], &s2 = a[first + 1];
    bool textual = a.size() == 4 && TextualCompare(a, 3);
    if (s1.IsNull() || s2.IsNull())
        return CVariant::Null();
    std::u16string text = ToString(s1), what = ToString(s2);
    if (static_cast<size_t>(start) > text.size())
        return CVariant(int32_t(0));
    if (what.empty())
        return CVariant(start);
    size_t at = Find(text, what, static_cast<size_t>(start - 1), textual);
    return CVariant(at == std::u16string::npos ? 0 : static_cast<int32_t>(at + 1));
}

CVariant InStrRevFn(CRuntime&, TArgs a) {
    // InStrRev(string1, string2[, start[, compare]])
    int32_t start = Given(a, 2) ? ToLong(a[2]) : -1;
    if (start == 0 || start < -1)
        BadArgument();
    bool textual = TextualCompare(a, 3);
    if (a[0].IsNull() || a[1].IsNull())
        return CVariant::Null();
    std::u16string text = ToString(a[0]), what = ToString(a[1]);
    if (textual) {
        text = Fold(text);
        what = Fold(what);
    }
    size_t end = start == -1 ? text.size() : static_cast<size_t>(start);
    if (end > text.size())
        return CVariant(int32_t(0));
    if (what.empty())
        return CVariant(static_cast<int32_t>(end));
    if (what.size() > end)
        return CVariant(int32_t(0));
    size_t at = text.rfind(what, end - what.size());
    return CVariant(at == std::u16string::npos ? 0 : static_cast<int32_t>(at + 1));
}

CVariant ReplaceFn(CRuntime&, TArgs a) {
    // Replace(expression, find, replacement[, start[, count[, compare]]]):
    // the result begins at start, as the documentation says.
    int32_t start = Given(a, 3) ? Count(a[3], 1) : 1;
    int32_t count = Given(a, 4) ? ToLong(a[4]) : -1;
    if (count < -1)
        BadArgument();
    bool textual = TextualCompare(a, 5);
    if (a[0].IsNull() || a[1].IsNull() || a[2].IsNull())
        return CVariant::Null();
    std::u16string text = ToString(a[0]), what = ToString(a[1]), with = ToString(a[2]);
    if (static_cast<size_t>(start) > text.size())
        return CVariant(u"");
    text.erase(0, static_cast<size_t>(start - 1));
    if (what.empty() || count == 0)
        return CVariant(text);
    std::u16string result;
    size_t pos = 0;
    for (int32_t done = 0; count == -1 || done < count; ++done) {
        size_t at = Find(text, what, pos, textual);
        if (at == std::u16string::npos)
            break;
        result.append(text, pos, at - pos);
        CheckTextLength(result.size() + with.size());
        result += with;
        pos = at + what.size();
    }
    result.append(text, pos, std::u16string::npos);
    return CVariant(std::move(result));
}

template <bool Left, bool Right>
CVariant TrimFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        return CVariant::Null();
    std::u16string s = ToString(a[0]);
    size_t b = 0, e = s.size();
    while (Left && b < e && s[b] == u' ')
        ++b;
    while (Right && e > b && s[e - 1] == u' ')
        --e;
    return CVariant(s.substr(b, e - b));
}

template <bool Upper>
CVariant CaseFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        return CVariant::Null();
    std::u16string s = ToString(a[0]);
    for (auto& c : s)
        c = Upper ? UpperCase(c) : FoldCase(c);
    return CVariant(std::move(s));
}

CVariant StrCompFn(CRuntime&, TArgs a) {
    bool textual = TextualCompare(a, 2);
    if (a[0].IsNull() || a[1].IsNull())
        return CVariant::Null();
    int c = CompareValues(CVariant(ToString(a[0])), CVariant(ToString(a[1])), textual);
    return CVariant(static_cast<int16_t>(c));
}

CVariant StrReverseFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        ThrowScriptError(errInvalidUseOfNull);
    std::u16string s = ToString(a[0]);
    std::reverse(s.begin(), s.end());
    return CVariant(std::move(s));
}

CVariant SpaceFn(CRuntime&, TArgs a) {
    int32_t n = Count(a[0], 0);
    CheckTextLength(static_cast<size_t>(n));
    return CVariant(std::u16string(static_cast<size_t>(n), u' '));
}

char16_t CharOf(int32_t code) {
    if (code < -32768 || code > 65535)
        BadArgument();
    return static_cast<char16_t>(code & 0xFFFF);
}

CVariant StringFn(CRuntime&, TArgs a) {
    int32_t n = Count(a[0], 0);
    if (a[1].IsNull())
        return CVariant::Null();
    CheckTextLength(static_cast<size_t>(n));
    char16_t c;
    if (a[1].IsString()) {
        if (a[1].String().empty())
            BadArgument();
        c = a[1].String()[0];
    } else {
        c = CharOf(ToLong(a[1]) & 0xFF);
    }
    return CVariant(std::u16string(static_cast<size_t>(n), c));
}

// Chr takes the codes of the user's code page; ours is Unicode, so 0..255.
CVariant ChrFn(CRuntime&, TArgs a) {
    int32_t code = ToLong(a[0]);
    if (code < 0 || code > 255)
        BadArgument();
    return CVariant(std::u16string(1, static_cast<char16_t>(code)));
}

CVariant ChrWFn(CRuntime&, TArgs a) { return CVariant(std::u16string(1, CharOf(ToLong(a[0])))); }

template <bool Wide>
CVariant AscFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        ThrowScriptError(errInvalidUseOfNull);
    std::u16string s = ToString(a[0]);
    if (s.empty())
        BadArgument();
    // AscW gives the code unit as a signed 16-bit number, as scripts see it.
    if (Wide)
        return CVariant(static_cast<int16_t>(s[0]));
    return CVariant(static_cast<int16_t>(s[0] > 255 ? u'?' : s[0]));
}

CVariant SplitFn(CRuntime&, TArgs a) {
    std::u16string delimiter = Given(a, 1) ? ToString(a[1]) : u" ";
    int32_t count = Given(a, 2) ? ToLong(a[2]) : -1;
    if (count < -1)
        BadArgument();
    bool textual = TextualCompare(a, 3);
    if (a[0].IsNull())
        ThrowScriptError(errInvalidUseOfNull);
    std::u16string text = ToString(a[0]);
    std::vector<CVariant> parts;
    if (!text.empty() && count != 0) {
        size_t pos = 0;
        while (delimiter.size() && (count == -1 || static_cast<int32_t>(parts.size()) < count - 1)) {
            size_t at = Find(text, delimiter, pos, textual);
            if (at == std::u16string::npos)
                break;
            parts.emplace_back(text.substr(pos, at - pos));
            pos = at + delimiter.size();
        }
        parts.emplace_back(text.substr(pos));
    }
    return CVariant(CVariantArray::FromValues(std::move(parts)));
}

CVariantArray& OneDimension(const CVariant& v) {
    if (!v.IsArray() || v.Array().Dimensions() != 1)
        ThrowScriptError(errTypeMismatch);
    return v.Array();
}

CVariant JoinFn(CRuntime&, TArgs a) {
    std::u16string delimiter = Given(a, 1) ? ToString(a[1]) : u" ";
    std::u16string text;
    bool first = true;
    for (const auto& e : OneDimension(a[0]).Elements()) {
        if (!first)
            text += delimiter;
        first = false;
        if (!e.IsNull())
            text += ToString(e);
        CheckTextLength(text.size());
    }
    return CVariant(std::move(text));
}

CVariant FilterFn(CRuntime&, TArgs a) {
    if (a[1].IsNull())
        ThrowScriptError(errInvalidUseOfNull);
    std::u16string what = ToString(a[1]);
    bool include = Given(a, 2) ? ToBoolean(a[2]) : true;
    bool textual = TextualCompare(a, 3);
    std::vector<CVariant> kept;
    for (const auto& e : OneDimension(a[0]).Elements()) {
        if (e.IsNull())
            ThrowScriptError(errTypeMismatch);
        std::u16string s = ToString(e);
        if ((Find(s, what, 0, textual) != std::u16string::npos) == include)
            kept.emplace_back(std::move(s));
    }
    return CVariant(CVariantArray::FromValues(std::move(kept)));
}

template <int Bits>
CVariant RadixFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        return CVariant::Null();
    // Integers keep 16 bits of two's complement, everything else 32.
    uint32_t value;
    if (a[0].Type() == EVarType::Integer || a[0].Type() == EVarType::Byte || a[0].Type() == EVarType::Boolean ||
        a[0].IsEmpty())
        value = static_cast<uint16_t>(ToInteger(a[0]));
    else
        value = static_cast<uint32_t>(ToLong(a[0]));
    const char16_t* digits = u"0123456789ABCDEF";
    std::u16string text;
    do {
        text.insert(text.begin(), digits[value & ((1u << Bits) - 1)]);
        value >>= Bits;
    } while (value);
    return CVariant(std::move(text));
}

// Escape: letters, digits and @*_+-./ stay; other characters become %XX,
// or %uXXXX above 255.
CVariant EscapeFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        return CVariant::Null();
    const char16_t* digits = u"0123456789ABCDEF";
    std::u16string out;
    for (char16_t c : ToString(a[0])) {
        bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                     (c < 128 && std::u16string_view(u"@*_+-./").find(c) != std::u16string_view::npos);
        if (plain) {
            out += c;
        } else if (c < 256) {
            out += {u'%', digits[c >> 4], digits[c & 15]};
        } else {
            out += {u'%', u'u', digits[c >> 12], digits[(c >> 8) & 15], digits[(c >> 4) & 15], digits[c & 15]};
        }
        CheckTextLength(out.size());
    }
    return CVariant(std::move(out));
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The value of count hex digits at text[at], or -1.
int HexAt(const std::u16string& text, size_t at, size_t count) {
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        int d = HexDigit(text[at + i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

// Unescape: %XX and %uXXXX back to their characters; anything else stays.
CVariant UnescapeFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        return CVariant::Null();
    std::u16string text = ToString(a[0]), out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%') {
            int v;
            if (i + 1 < text.size() && (text[i + 1] == u'u' || text[i + 1] == u'U') && (v = HexAt(text, i + 2, 4)) >= 0) {
                out += static_cast<char16_t>(v);
                i += 5;
                continue;
            }
            if ((v = HexAt(text, i + 1, 2)) >= 0) {
                out += static_cast<char16_t>(v);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return CVariant(std::move(out));
}

// The byte functions see a text as its UTF-16 bytes, low byte first. A text
// of an odd number of bytes has no form of its own here: its last byte
// becomes a character of its own.
std::string BytesOf(const std::u16string& text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::u16string TextOfBytes(std::string_view bytes) {
    std::u16string text;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        auto low = static_cast<unsigned char>(bytes[i]);
        auto high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        text += static_cast<char16_t>(low | (high << 8));
    }
    return text;
}

CVariant LenBFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        return CVariant::Null();
    return CVariant(static_cast<int32_t>(ToString(a[0]).size() * 2));
}

CVariant LeftBFn(CRuntime&, TArgs a) {
    int32_t n = Count(a[1], 0);
    if (a[0].IsNull())
        return CVariant::Null();
    std::string bytes = BytesOf(ToString(a[0]));
    return CVariant(TextOfBytes(std::string_view(bytes).substr(0, static_cast<size_t>(n))));
}

CVariant RightBFn(CRuntime&, TArgs a) {
    int32_t n = Count(a[1], 0);
    if (a[0].IsNull())
        return CVariant::Null();
    std::string bytes = BytesOf(ToString(a[0]));
    size_t keep = std::min(bytes.size(), static_cast<size_t>(n));
    return CVariant(TextOfBytes(std::string_view(bytes).substr(bytes.size() - keep)));
}

CVariant MidBFn(CRuntime&, TArgs a) {
    int32_t start = Count(a[1], 1);
    int32_t length = Given(a, 2) ? Count(a[2], 0) : INT32_MAX;
    if (a[0].IsNull())
        return CVariant::Null();
    std::string bytes = BytesOf(ToString(a[0]));
    if (static_cast<size_t>(start) > bytes.size())
        return CVariant(u"");
    return CVariant(TextOfBytes(std::string_view(bytes).substr(static_cast<size_t>(start - 1), static_cast<size_t>(length))));
}

CVariant InStrBFn(CRuntime&, TArgs a) {
    size_t first = 0;
    int32_t start = 1;
    if (a.size() >= 3) {
        if (a[0].IsNull())
            ThrowScriptError(errInvalidUseOfNull);
        start = Count(a[0], 1);
        first = 1;
    }
    const CVariant &s1 = a[first], &s2 = a[first + 1];
    if (s1.IsNull() || s2.IsNull())
        return CVariant::Null();
    std::string text = BytesOf(ToString(s1)), what = BytesOf(ToString(s2));
    if (static_cast<size_t>(start) > text.size())
        return CVariant(int32_t(0));
    if (what.empty())
        return CVariant(start);
    size_t at = text.find(what, static_cast<size_t>(start - 1));
    return CVariant(at == std::string::npos ? 0 : static_cast<int32_t>(at + 1));
}

CVariant AscBFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        ThrowScriptError(errInvalidUseOfNull);
    std::u16string s = ToString(a[0]);
    if (s.empty())
        BadArgument();
    return CVariant(static_cast<int16_t>(s[0] & 0xFF));
}

CVariant ChrBFn(CRuntime&, TArgs a) {
    int32_t code = ToLong(a[0]);
    if (code < 0 || code > 255)
        BadArgument();
    return CVariant(std::u16string(1, static_cast<char16_t>(code)));
}

constexpr SBuiltin kStrings[] = {
    {u"Escape", 1, 1, EscapeFn},
    {u"Unescape", 1, 1, UnescapeFn},
    {u"LenB", 1, 1, LenBFn},
    {u"LeftB", 2, 2, LeftBFn},
    {u"RightB", 2, 2, RightBFn},
    {u"MidB", 2, 3, MidBFn},
    {u"InStrB", 2, 4, InStrBFn},
    {u"AscB", 1, 1, AscBFn},
    {u"ChrB", 1, 1, ChrBFn},
    {u"Len", 1, 1, LenFn},
    {u"Left", 2, 2, LeftFn},
    {u"Right", 2, 2, RightFn},
    {u"Mid", 2, 3, MidFn},
    {u"InStr", 2, 4, InStrFn},
    {u"InStrRev", 2, 4, InStrRevFn},
    {u"Replace", 3, 6, ReplaceFn},
    {u"Trim", 1, 1, TrimFn<true, true>},
    {u"LTrim", 1, 1, TrimFn<true, false>},
    {u"RTrim", 1, 1, TrimFn<false, true>},
    {u"UCase", 1, 1, CaseFn<true>},
    {u"LCase", 1, 1, CaseFn<false>},
    {u"StrComp", 2, 3, StrCompFn},
    {u"StrReverse", 1, 1, StrReverseFn},
    {u"Space", 1, 1, SpaceFn},
    {u"String", 2, 2, StringFn},
    {u"Chr", 1, 1, ChrFn},
    {u"ChrW", 1, 1, ChrWFn},
    {u"Asc", 1, 1, AscFn<false>},
    {u"AscW", 1, 1, AscFn<true>},
    {u"Split", 1, 4, SplitFn},
    {u"Join", 1, 2, JoinFn},
    {u"Filter", 2, 4, FilterFn},
    {u"Hex", 1, 1, RadixFn<4>},
    {u"Oct", 1, 1, RadixFn<3>},
};

} // namespace

std::span<const SBuiltin> StringBuiltins() { return kStrings; }

} // namespace VBScript
