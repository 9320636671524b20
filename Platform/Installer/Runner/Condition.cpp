#include "Condition.h"

#include <cstdlib>
#include <stdexcept>

namespace Installer::Runner {

namespace {

struct CValue {
    std::u16string text;
    bool isInteger = false;
    long long integer = 0;
};

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

std::u16string Lowered(std::u16string text)
{
    for (char16_t& c : text)
        c = Lower(c);
    return text;
}

std::optional<long long> Integer(std::u16string_view text)
{
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::size_t at = text[0] == u'-' ? 1 : 0;
    if (at == text.size())
        return std::nullopt;
    long long value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < u'0' || text[at] > u'9')
            return std::nullopt;
        value = value * 10 + (text[at] - u'0');
    }
    return text[0] == u'-' ? -value : value;
}

CValue FromText(std::u16string text)
{
    CValue value{std::move(text)};
    if (auto number = Integer(value.text)) {
        value.isInteger = true;
        value.integer = *number;
    }
    return value;
}

bool Truth(const CValue& value)
{
    return value.isInteger ? value.integer != 0 : !value.text.empty();
}

struct CMalformed : std::runtime_error {
    CMalformed() : std::runtime_error("malformed") {}
};

// One level per "(" and per NOT: the evaluator recurses for each.
struct CTooDeep : std::runtime_error {
    CTooDeep() : std::runtime_error("nested too deeply") {}
};

class CParser {
public:
    CParser(std::u16string_view text, const CConditionContext& context) : m_text(text), m_context(context) {}

    bool Whole()
    {
        bool result = Xor();
        Blanks();
        if (m_at != m_text.size())
            throw CMalformed();
        return result;
    }

private:
    void Blanks()
    {
        while (m_at < m_text.size() && (m_text[m_at] == u' ' || m_text[m_at] == u'\t'))
            ++m_at;
    }

    static bool NameChar(char16_t c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'.';
    }

    // The keyword when it stands here as a whole word.
    bool Keyword(std::u16string_view word)
    {
        Blanks();
        if (m_at + word.size() > m_text.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (Lower(m_text[m_at + i]) != Lower(word[i]))
                return false;
        if (m_at + word.size() < m_text.size() && NameChar(m_text[m_at + word.size()]))
            return false;
        m_at += word.size();
        return true;
    }

    bool Xor()
    {
        bool value = Or();
        while (Keyword(u"XOR"))
            value = Or() != value;
        return value;
    }

    bool Or()
    {
        bool value = And();
        while (Keyword(u"OR")) {
            bool right = And();
            value = value || right;
        }
        return value;
    }

    bool And()
    {
        bool value = Not();
        while (Keyword(u"AND")) {
            bool right = Not();
            value = value && right;
        }
        return value;
    }

    // Counts a level for the time it is open.
    class CLevel {
    public:
        explicit CLevel(int& depth) : m_depth(depth)
        {
            if (++m_depth > kConditionDepth)
                throw CTooDeep();
        }
        ~CLevel() { --m_depth; }
        CLevel(const CLevel&) = delete;
        CLevel& operator=(const CLevel&) = delete;

    private:
        int& m_depth;
    };

    bool Not()
    {
        if (Keyword(u"NOT")) {
            CLevel level(m_depth);
            return !Not();
        }
        return Comparison();
    }

    bool Comparison()
    {
        Blanks();
        if (m_at < m_text.size() && m_text[m_at] == u'(') {
            ++m_at;
            CLevel level(m_depth);
            bool value = Xor();
            Blanks();
            if (m_at >= m_text.size() || m_text[m_at] != u')')
                throw CMalformed();
            ++m_at;
            return value;
        }
        CValue left = Value();
        Blanks();
        bool noCase = false;
        std::size_t mark = m_at;
        if (m_at < m_text.size() && m_text[m_at] == u'~') {
            noCase = true;
            ++m_at;
        }
        std::u16string op;
        static const std::u16string_view operators[] = {u"<>", u">=", u"<=", u"><", u"<<", u">>", u"=", u"<", u">"};
        for (std::u16string_view candidate : operators)
            if (m_text.substr(m_at, candidate.size()) == candidate) {
                op = candidate;
                break;
            }
        if (op.empty()) {
            if (noCase)
                throw CMalformed();
            m_at = mark;
            return Truth(left);
        }
        m_at += op.size();
        CValue right = Value();
        return Compare(left, op, right, noCase);
    }

    static bool Compare(CValue left, std::u16string_view op, CValue right, bool noCase)
    {
        if (left.isInteger && right.isInteger) {
            long long a = left.integer, b = right.integer;
            if (op == u"=") return a == b;
            if (op == u"<>") return a != b;
            if (op == u"<") return a < b;
            if (op == u">") return a > b;
            if (op == u"<=") return a <= b;
            if (op == u">=") return a >= b;
            if (op == u"><") return (a & b) != 0;
            if (op == u"<<") return ((a >> 16) & 0xFFFF) == b;
            return (a & 0xFFFF) == b;
        }
        std::u16string a = noCase ? Lowered(left.text) : left.text;
        std::u16string b = noCase ? Lowered(right.text) : right.text;
        if (op == u"=") return a == b;
        if (op == u"<>") return a != b;
        if (op == u"<") return a < b;
        if (op == u">") return a > b;
        if (op == u"<=") return a <= b;
        if (op == u">=") return a >= b;
        if (op == u"><") return a.find(b) != std::u16string::npos;
        if (op == u"<<") return a.starts_with(b);
        return a.ends_with(b);
    }

    std::u16string Name()
    {
        std::size_t start = m_at;
        while (m_at < m_text.size() && NameChar(m_text[m_at]))
            ++m_at;
        if (m_at == start)
            throw CMalformed();
        return std::u16string(m_text.substr(start, m_at - start));
    }

    CValue Value()
    {
        Blanks();
        if (m_at >= m_text.size())
            throw CMalformed();
        char16_t c = m_text[m_at];
        if (c == u'"') {
            std::size_t close = m_text.find(u'"', m_at + 1);
            if (close == std::u16string_view::npos)
                throw CMalformed();
            CValue value{std::u16string(m_text.substr(m_at + 1, close - m_at - 1))};
            m_at = close + 1;
            return value;
        }
        if (c == u'&' || c == u'!' || c == u'$' || c == u'?') {
            ++m_at;
            std::u16string name = Name();
            std::optional<int> state = m_context.state ? m_context.state(c, name) : std::nullopt;
            if (!state)
                return CValue{};
            CValue value{u"", true, *state};
            return value;
        }
        if (c == u'%') {
            ++m_at;
            std::u16string name = Name();
            std::string narrow(name.begin(), name.end());
            const char* variable = std::getenv(narrow.c_str());
            std::string text = variable ? variable : "";
            return FromText(std::u16string(text.begin(), text.end()));
        }
        if (c == u'-' || (c >= u'0' && c <= u'9')) {
            std::size_t start = m_at++;
            while (m_at < m_text.size() && m_text[m_at] >= u'0' && m_text[m_at] <= u'9')
                ++m_at;
            auto number = Integer(m_text.substr(start, m_at - start));
            if (!number)
                throw CMalformed();
            return CValue{std::u16string(m_text.substr(start, m_at - start)), true, *number};
        }
        std::u16string name = Name();
        for (std::u16string_view word : {u"NOT", u"AND", u"OR", u"XOR"})
            if (Lowered(name) == Lowered(std::u16string(word)))
                throw CMalformed();
        return FromText(m_context.property ? m_context.property(name) : std::u16string());
    }

    std::u16string_view m_text;
    const CConditionContext& m_context;
    std::size_t m_at = 0;
    int m_depth = 0;
};

} // namespace

std::optional<bool> EvaluateCondition(std::u16string_view condition, const CConditionContext& context,
                                      EConditionFault* fault)
{
    auto failed = [&](EConditionFault why) -> std::optional<bool> {
        if (fault)
            *fault = why;
        return std::nullopt;
    };
    if (fault)
        *fault = EConditionFault::None;
    std::size_t first = condition.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos)
        return true;
    try {
        return CParser(condition, context).Whole();
    } catch (const CMalformed&) {
        return failed(EConditionFault::Malformed);
    } catch (const CTooDeep&) {
        return failed(EConditionFault::TooDeep);
    }
}

} // namespace Installer::Runner
