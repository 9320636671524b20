// The RegExp class of the language, over PCRE2's 16-bit library with the
// options that give JavaScript's rules (the language's patterns are
// JScript's). A match that backtracks without end is stopped by a limit.

#include "RegExp.h"

#include "Eval.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>

namespace VBScript {

namespace {

constexpr uint32_t kMatchLimit = 10'000'000;

// One compiled pattern with its match data.
class CPattern {
public:
    CPattern(const std::u16string& pattern, bool ignoreCase, bool multiline) {
        uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF |
                           PCRE2_ALLOW_EMPTY_CLASS;
        options |= ignoreCase ? PCRE2_CASELESS : 0;
        options |= multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
        int error = 0;
        PCRE2_SIZE offset = 0;
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset,
                               nullptr);
        if (!m_code) {
            switch (error) {
            case PCRE2_ERROR_MISSING_SQUARE_BRACKET: ThrowScriptError(5019);
            case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS: ThrowScriptError(5020);
            case PCRE2_ERROR_QUANTIFIER_INVALID: ThrowScriptError(5018);
            case PCRE2_ERROR_CLASS_RANGE_ORDER: ThrowScriptError(5021);
            default: ThrowScriptError(5017);
            }
        }
        m_context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(m_context, kMatchLimit);
        m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
    }
    ~CPattern() {
        pcre2_match_data_free(m_data);
        pcre2_match_context_free(m_context);
        pcre2_code_free(m_code);
    }
    CPattern(const CPattern&) = delete;
    CPattern& operator=(const CPattern&) = delete;

    // The next match at or after start: offsets of the whole and of each
    // group (npos for a group that took no part); false when there is none.
    bool Match(const std::u16string& text, size_t start, std::vector<size_t>& offsets) {
        int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0, m_data,
                             m_context);
        if (rc == PCRE2_ERROR_NOMATCH)
            return false;
        if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT) {
            // As long as an endless loop: the run ends as at its budget.
            CScriptError e;
            e.error = {ScriptErrorCode(errStatementBudget), ScriptErrorText(errStatementBudget), kRuntimeSource, -1,
                       -1};
            e.fatal = true;
            throw e;
        }
        if (rc < 0)
            return false;
        uint32_t pairs = pcre2_get_ovector_count(m_data);
        PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_data);
        offsets.assign(ovector, ovector + 2 * pairs);
        for (auto& o : offsets)
            if (o == PCRE2_UNSET)
                o = std::u16string::npos;
        return true;
    }

private:
    pcre2_code* m_code = nullptr;
    pcre2_match_context* m_context = nullptr;
    pcre2_match_data* m_data = nullptr;
};

class CSubMatches : public CEngineObject {
public:
    explicit CSubMatches(std::vector<CVariant> values) : m_values(std::move(values)) {
        DefineProperty(u"Count", 1, [this] { return CVariant(static_cast<int32_t>(m_values.size())); });
        DefineMethod(u"Item", kDispidValue, [this](std::span<CVariant> args) { return At(m_values, args); });
    }
    bool GetElements(std::vector<CVariant>& elements) override {
        elements = m_values;
        return true;
    }
    static CVariant At(const std::vector<CVariant>& values, std::span<CVariant> args) {
        if (args.size() != 1)
            ThrowScriptError(errWrongArgCount);
        int32_t i = ToLong(args[0]);
        if (i < 0 || static_cast<size_t>(i) >= values.size())
            ThrowScriptError(errInvalidProcedureCallOrArg);
        return values[static_cast<size_t>(i)];
    }

private:
    std::vector<CVariant> m_values;
};

class CMatch : public CEngineObject {
public:
    CMatch(std::u16string value, int32_t index, std::vector<CVariant> groups) {
        auto length = static_cast<int32_t>(value.size());
        DefineProperty(u"Value", kDispidValue, [v = CVariant(std::move(value))] { return v; });
        DefineProperty(u"FirstIndex", 1, [index] { return CVariant(index); });
        DefineProperty(u"Length", 2, [length] { return CVariant(length); });
        auto sub = CDispatchPtr::Adopt(new CSubMatches(std::move(groups)));
        DefineProperty(u"SubMatches", 3, [sub] { return CVariant(sub.get()); });
    }
};

class CMatches : public CEngineObject {
public:
    explicit CMatches(std::vector<CVariant> matches) : m_matches(std::move(matches)) {
        DefineProperty(u"Count", 1, [this] { return CVariant(static_cast<int32_t>(m_matches.size())); });
        DefineMethod(u"Item", kDispidValue,
                     [this](std::span<CVariant> args) { return CSubMatches::At(m_matches, args); });
    }
    bool GetElements(std::vector<CVariant>& elements) override {
        elements = m_matches;
        return true;
    }

private:
    std::vector<CVariant> m_matches;
};

// The replacement text for one match: $1..$99, $&, $`, $' and $$.
void AppendReplacement(std::u16string& out, const std::u16string& with, const std::u16string& text,
                       const std::vector<size_t>& offsets) {
    size_t groups = offsets.size() / 2;
    auto group = [&](size_t g) {
        if (offsets[2 * g] != std::u16string::npos)
            out.append(text, offsets[2 * g], offsets[2 * g + 1] - offsets[2 * g]);
    };
    for (size_t i = 0; i < with.size(); ++i) {
        char16_t c = with[i];
        if (c != u'$' || i + 1 >= with.size()) {
            out += c;
            continue;
        }
        char16_t n = with[i + 1];
        if (n == u'$') {
            out += u'$';
            ++i;
        } else if (n == u'&') {
            group(0);
            ++i;
        } else if (n == u'`') {
            out.append(text, 0, offsets[0]);
            ++i;
        } else if (n == u'\'') {
            out.append(text, offsets[1], std::u16string::npos);
            ++i;
        } else if (n >= u'0' && n <= u'9') {
            size_t g = n - u'0';
            size_t used = 1;
            if (i + 2 < with.size() && with[i + 2] >= u'0' && with[i + 2] <= u'9' &&
                g * 10 + (with[i + 2] - u'0') < groups) {
                g = g * 10 + (with[i + 2] - u'0');
                used = 2;
            }
            if (g == 0 || g >= groups) {
                out += c;
                continue;
            }
            group(g);
            i += used;
        } else {
            out += c;
        }
    }
}

class CRegExp : public CEngineObject {
public:
    CRegExp() {
        DefineProperty(u"Pattern", kDispidValue, [this] { return CVariant(m_pattern); },
                       [this](const CVariant& v) { Changed(m_pattern = ToString(v)); });
        DefineProperty(u"IgnoreCase", 1, [this] { return CVariant(m_ignoreCase); },
                       [this](const CVariant& v) { m_ignoreCase = ToBoolean(v), m_compiled.reset(); });
        DefineProperty(u"Global", 2, [this] { return CVariant(m_global); },
                       [this](const CVariant& v) { m_global = ToBoolean(v); });
        DefineProperty(u"Multiline", 3, [this] { return CVariant(m_multiline); },
                       [this](const CVariant& v) { m_multiline = ToBoolean(v), m_compiled.reset(); });
        DefineMethod(u"Test", 4, [this](std::span<CVariant> args) {
            std::vector<size_t> offsets;
            return CVariant(Compiled().Match(Text(args, 1), 0, offsets));
        });
        DefineMethod(u"Execute", 5, [this](std::span<CVariant> args) { return Execute(Text(args, 1)); });
        DefineMethod(u"Replace", 6, [this](std::span<CVariant> args) {
            if (args.size() != 2)
                ThrowScriptError(errWrongArgCount);
            return Replace(Text(args, 2), args[1].IsNull() ? std::u16string() : ToString(args[1]));
        });
    }

private:
    void Changed(const std::u16string&) { m_compiled.reset(); }

    static std::u16string Text(std::span<CVariant> args, size_t count) {
        if (args.size() != count)
            ThrowScriptError(errWrongArgCount);
        return args[0].IsNull() ? std::u16string() : ToString(args[0]);
    }

    CPattern& Compiled() {
        if (!m_compiled)
            m_compiled = std::make_unique<CPattern>(m_pattern, m_ignoreCase, m_multiline);
        return *m_compiled;
    }

    // Every match (or the first), going one past an empty match.
    template <class TEach>
    void EachMatch(const std::u16string& text, TEach each) {
        std::vector<size_t> offsets;
        size_t start = 0;
        while (start <= text.size() && Compiled().Match(text, start, offsets)) {
            each(offsets);
            if (!m_global)
                break;
            start = offsets[1] > offsets[0] ? offsets[1] : offsets[1] + 1;
        }
    }

    CVariant Execute(const std::u16string& text) {
        std::vector<CVariant> matches;
        EachMatch(text, [&](const std::vector<size_t>& o) {
            std::vector<CVariant> groups;
            for (size_t g = 1; g < o.size() / 2; ++g)
                groups.push_back(o[2 * g] == std::u16string::npos ? CVariant()
                                                                  : CVariant(text.substr(o[2 * g], o[2 * g + 1] - o[2 * g])));
            auto match = CDispatchPtr::Adopt(
                new CMatch(text.substr(o[0], o[1] - o[0]), static_cast<int32_t>(o[0]), std::move(groups)));
            matches.emplace_back(match.get());
        });
        auto result = CDispatchPtr::Adopt(new CMatches(std::move(matches)));
        return CVariant(result.get());
    }

    CVariant Replace(const std::u16string& text, const std::u16string& with) {
        std::u16string out;
        size_t done = 0;
        EachMatch(text, [&](const std::vector<size_t>& o) {
            out.append(text, done, o[0] - done);
            AppendReplacement(out, with, text, o);
            CheckTextLength(out.size());
            done = o[1];
        });
        out.append(text, done, std::u16string::npos);
        return CVariant(std::move(out));
    }

    std::u16string m_pattern;
    bool m_ignoreCase = false;
    bool m_global = false;
    bool m_multiline = false;
    std::unique_ptr<CPattern> m_compiled;
};

} // namespace

CVariant NewRegExp() {
    auto object = CDispatchPtr::Adopt(new CRegExp());
    return CVariant(object.get());
}

std::u16string BuiltinTypeName(IDispatch* object) {
    if (dynamic_cast<CRegExp*>(object))
        return u"IRegExp2";
    if (dynamic_cast<CMatches*>(object))
        return u"IMatchCollection2";
    if (dynamic_cast<CMatch*>(object))
        return u"IMatch2";
    if (dynamic_cast<CSubMatches*>(object))
        return u"ISubMatches";
    return {};
}

} // namespace VBScript
