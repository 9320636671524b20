#include "Lexer.h"

#include <Automation/Conversion.h>
#include <Automation/Dispatch.h>
#include <Automation/Errors.h>

#include <cmath>

namespace VBScript {

using namespace Automation;

namespace {

struct SKeyword {
    const char16_t* text;
    EKw kw;
};

constexpr SKeyword kKeywords[] = {
    {u"and", EKw::And},       {u"byref", EKw::ByRef},   {u"byval", EKw::ByVal},     {u"call", EKw::Call},
    {u"case", EKw::Case},     {u"class", EKw::Class},   {u"const", EKw::Const},     {u"dim", EKw::Dim},
    {u"do", EKw::Do},         {u"each", EKw::Each},     {u"else", EKw::Else},       {u"elseif", EKw::ElseIf},
    {u"empty", EKw::Empty},   {u"end", EKw::End},       {u"eqv", EKw::Eqv},         {u"erase", EKw::Erase},
    {u"exit", EKw::Exit},     {u"false", EKw::False},   {u"for", EKw::For},         {u"function", EKw::Function},
    {u"if", EKw::If},         {u"imp", EKw::Imp},       {u"in", EKw::In},           {u"is", EKw::Is},
    {u"loop", EKw::Loop},     {u"me", EKw::Me},         {u"mod", EKw::Mod},         {u"new", EKw::New},
    {u"next", EKw::Next},     {u"not", EKw::Not},       {u"nothing", EKw::Nothing}, {u"null", EKw::Null},
    {u"on", EKw::On},         {u"option", EKw::Option}, {u"or", EKw::Or},           {u"private", EKw::Private},
    {u"public", EKw::Public}, {u"redim", EKw::ReDim}, {u"select", EKw::Select},
    {u"set", EKw::Set},       {u"sub", EKw::Sub},       {u"then", EKw::Then},       {u"to", EKw::To},
    {u"true", EKw::True},     {u"until", EKw::Until},   {u"wend", EKw::Wend},       {u"while", EKw::While},
    {u"with", EKw::With},     {u"xor", EKw::Xor},
};

EKw KeywordOf(std::u16string_view word) {
    for (const auto& k : kKeywords)
        if (NamesEqual(word, k.text))
            return k.kw;
    return EKw::None;
}

bool IsIdentStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool IsIdentPart(char16_t c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9') || c == u'_'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0 || c == 0xFEFF; }

class CLexer {
public:
    explicit CLexer(const std::u16string& text) : m_text(text) {}

    std::vector<SToken> Run() {
        while (m_pos < m_text.size())
            Next();
        Push(ETok::NewLine);
        Push(ETok::End);
        return std::move(m_tokens);
    }

private:
    [[noreturn]] void Fail(int32_t number, size_t pos) {
        throw SSyntaxError{number, m_line, static_cast<int>(pos - m_lineStart)};
    }

    SToken& Push(ETok type, size_t start) {
        SToken t;
        t.type = type;
        t.line = m_line;
        t.column = static_cast<int>(start - m_lineStart);
        t.spaceBefore = m_space;
        m_space = false;
        m_tokens.push_back(std::move(t));
        return m_tokens.back();
    }
    SToken& Push(ETok type) { return Push(type, m_pos); }

    void NewLine(size_t length) {
        if (m_tokens.empty() || m_tokens.back().type != ETok::NewLine)
            Push(ETok::NewLine);
        m_pos += length;
        ++m_line;
        m_lineStart = m_pos;
        m_space = true;
    }

    size_t LineBreakLength(size_t pos) const {
        if (pos >= m_text.size())
            return 0;
        if (m_text[pos] == u'\r')
            return pos + 1 < m_text.size() && m_text[pos + 1] == u'\n' ? 2 : 1;
        if (m_text[pos] == u'\n' || m_text[pos] == 0x2028)
            return 1;
        return 0;
    }

    void SkipComment() {
        while (m_pos < m_text.size() && !LineBreakLength(m_pos))
            ++m_pos;
    }

    void Next() {
        char16_t c = m_text[m_pos];
        if (IsBlank(c)) {
            ++m_pos;
            m_space = true;
            return;
        }
        if (size_t n = LineBreakLength(m_pos)) {
            NewLine(n);
            return;
        }
        size_t start = m_pos;
        switch (c) {
        case u'\'': SkipComment(); return;
        case u':': ++m_pos; Push(ETok::Colon, start); return;
        case u'(': ++m_pos; Push(ETok::LParen, start); return;
        case u')': ++m_pos; Push(ETok::RParen, start); return;
        case u',': ++m_pos; Push(ETok::Comma, start); return;
        case u'+': ++m_pos; Push(ETok::Plus, start); return;
        case u'-': ++m_pos; Push(ETok::Minus, start); return;
        case u'*': ++m_pos; Push(ETok::Star, start); return;
        case u'/': ++m_pos; Push(ETok::Slash, start); return;
        case u'\\': ++m_pos; Push(ETok::Backslash, start); return;
        case u'^': ++m_pos; Push(ETok::Caret, start); return;
        case u'=':
            // "=>" and "=<" are read as ">=" and "<=".
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == u'>' || m_text[m_pos] == u'<')) {
                Push(m_text[m_pos] == u'>' ? ETok::Ge : ETok::Le, start);
                ++m_pos;
            } else {
                Push(ETok::Eq, start);
            }
            return;
        case u'<':
            ++m_pos;
            if (m_pos < m_text.size() && m_text[m_pos] == u'>') {
                ++m_pos;
                Push(ETok::Ne, start);
            } else if (m_pos < m_text.size() && m_text[m_pos] == u'=') {
                ++m_pos;
                Push(ETok::Le, start);
            } else {
                Push(ETok::Lt, start);
            }
            return;
        case u'>':
            ++m_pos;
            if (m_pos < m_text.size() && m_text[m_pos] == u'=') {
                ++m_pos;
                Push(ETok::Ge, start);
            } else if (m_pos < m_text.size() && m_text[m_pos] == u'<') {
                ++m_pos;
                Push(ETok::Ne, start);  // "><"
            } else {
                Push(ETok::Gt, start);
            }
            return;
        case u'"': String(); return;
        case u'#': DateLiteral(); return;
        case u'&':
            if (m_pos + 1 < m_text.size()) {
                char16_t n = m_text[m_pos + 1];
                if (n == u'H' || n == u'h' || n == u'O' || n == u'o' || IsDigit(n)) {
                    RadixNumber();
                    return;
                }
            }
            ++m_pos;
            Push(ETok::Amp, start);
            return;
        case u'_': {
            // A line continuation: "_" then only blanks to the line end.
            size_t p = m_pos + 1;
            while (p < m_text.size() && IsBlank(m_text[p]))
                ++p;
            if (size_t n = LineBreakLength(p)) {
                m_pos = p + n;
                ++m_line;
                m_lineStart = m_pos;
                m_space = true;
                return;
            }
            if (p >= m_text.size()) {
                m_pos = p;
                return;
            }
            Fail(1032, start);
        }
        case u'[': {
            size_t end = m_text.find(u']', m_pos);
            if (end == std::u16string::npos || LineBreakLength(m_pos) || m_text.find_first_of(u"\r\n", m_pos) < end)
                Fail(1007, start);
            SToken& t = Push(ETok::Ident, start);
            t.text = m_text.substr(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return;
        }
        default: break;
        }
        if (IsDigit(c) || (c == u'.' && m_pos + 1 < m_text.size() && IsDigit(m_text[m_pos + 1]) &&
                           (m_tokens.empty() || m_space || m_tokens.back().type != ETok::Ident))) {
            DecimalNumber();
            return;
        }
        if (c == u'.') {
            ++m_pos;
            Push(ETok::Dot, start);
            return;
        }
        if (IsIdentStart(c)) {
            while (m_pos < m_text.size() && IsIdentPart(m_text[m_pos]))
                ++m_pos;
            std::u16string word = m_text.substr(start, m_pos - start);
            if (word.size() > 255)
                Fail(1030, start);
            EKw kw = KeywordOf(word);
            if (kw == EKw::None && NamesEqual(word, u"rem")) {
                SkipComment();
                return;
            }
            SToken& t = Push(ETok::Ident, start);
            t.keyword = kw;
            t.text = std::move(word);
            return;
        }
        Fail(1032, start);
    }

    void String() {
        size_t start = m_pos++;
        std::u16string value;
        for (;;) {
            if (m_pos >= m_text.size() || LineBreakLength(m_pos))
                Fail(1033, start);
            char16_t c = m_text[m_pos++];
            if (c == u'"') {
                if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
                    value += u'"';
                    ++m_pos;
                    continue;
                }
                break;
            }
            value += c;
        }
        SToken& t = Push(ETok::String, start);
        t.text = std::move(value);
    }

    void DateLiteral() {
        size_t start = m_pos++;
        size_t end = m_pos;
        while (end < m_text.size() && m_text[end] != u'#' && !LineBreakLength(end))
            ++end;
        if (end >= m_text.size() || m_text[end] != u'#')
            Fail(1002, start);
        // Date literals are always month first and English, whatever the user's
    // locale.
        auto day = ParseDate(std::u16string_view(m_text).substr(m_pos, end - m_pos), EDateOrder::MonthDayYear, SLocale());
        if (!day)
            Fail(1002, start);
        m_pos = end + 1;
        SToken& t = Push(ETok::Date, start);
        t.value = CVariant::Date(*day);
    }

    // &Hhex, &Ooctal or &octal: 32 bits of two's complement; the literal is
    // an Integer when the value fits one, else a Long. A "&" after the
    // digits is allowed and changes nothing.
    void RadixNumber() {
        size_t start = m_pos;
        char16_t kind = m_text[m_pos + 1];
        bool hex = kind == u'H' || kind == u'h';
        m_pos += IsDigit(kind) ? 1 : 2;
        size_t digitsStart = m_pos;
        uint64_t value = 0;
        while (m_pos < m_text.size() &&
               (hex ? IsHexDigit(m_text[m_pos]) : (m_text[m_pos] >= u'0' && m_text[m_pos] <= u'7'))) {
            char16_t c = m_text[m_pos++];
            int digit = c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
            value = value * (hex ? 16 : 8) + static_cast<uint64_t>(digit);
            if (value > 0xFFFFFFFFu)
                Fail(1031, start);
        }
        if (m_pos == digitsStart)
            Fail(1031, start);
        if (m_pos < m_text.size() && m_text[m_pos] == u'&')
            ++m_pos;
        SToken& t = Push(ETok::Number, start);
        auto v = static_cast<int32_t>(static_cast<uint32_t>(value));
        if (v >= -32768 && v <= 32767)
            t.value = CVariant(static_cast<int16_t>(v));
        else
            t.value = CVariant(v);
    }

    void DecimalNumber() {
        size_t start = m_pos;
        bool real = false;
        while (m_pos < m_text.size() && IsDigit(m_text[m_pos]))
            ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == u'.') {
            real = true;
            ++m_pos;
            while (m_pos < m_text.size() && IsDigit(m_text[m_pos]))
                ++m_pos;
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            size_t p = m_pos + 1;
            if (p < m_text.size() && (m_text[p] == u'+' || m_text[p] == u'-'))
                ++p;
            if (p < m_text.size() && IsDigit(m_text[p])) {
                real = true;
                m_pos = p;
                while (m_pos < m_text.size() && IsDigit(m_text[m_pos]))
                    ++m_pos;
            }
        }
        // A word right after the digits is a token of its own ("1Then");
        // a literal too small for a Double reads as 0.
        SLocale dot;
        auto number = ParseNumber(m_text.substr(start, m_pos - start), dot);
        if (!number || !std::isfinite(*number))
            Fail(1031, start);
        SToken& t = Push(ETok::Number, start);
        double v = *number;
        if (!real && v <= 32767)
            t.value = CVariant(static_cast<int16_t>(v));
        else if (!real && v <= 2147483647.0)
            t.value = CVariant(static_cast<int32_t>(v));
        else
            t.value = CVariant(v);
    }

    const std::u16string& m_text;
    std::vector<SToken> m_tokens;
    size_t m_pos = 0;
    size_t m_lineStart = 0;
    int m_line = 0;
    bool m_space = true;
};

} // namespace

std::vector<SToken> Tokenize(const std::u16string& text) { return CLexer(text).Run(); }

} // namespace VBScript
