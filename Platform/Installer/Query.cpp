/*
 * Turns a query string into a checked CQuery, and a CQuery into the SQLite statement that runs it.
 * The text is cut into tokens, a one-pass parser walks them and looks the names up in the schema,
 * and a failure at either stage gives nothing instead of a partial query. The result points at
 * schema tables and columns, so these must outlive it. Values stay in the conditions; the
 * statement holds a numbered slot for each, and the caller binds them in the same order.
 */
#include "Query.h"

#include <cctype>
#include <charconv>

namespace Installer {

namespace {

// The text is stored without its quotes, so kind alone tells a bare SELECT, which is a keyword,
// from a backticked one, which can be a column name.
struct CToken {
    enum EKind { Name, QuotedName, Literal, Number, Symbol, End } kind = End;
    std::string text;
};

bool IsNameStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

// The dot belongs to the name: A.B is one token and is looked up whole, not split into table and
// column.
bool IsNameChar(char c)
{
    return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '.';
}

// Splits the query; nothing when a character has no place in the language.
std::optional<std::vector<CToken>> Tokens(std::string_view text)
{
    std::vector<CToken> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
        } else if (IsNameStart(c)) {
            std::size_t end = at;
            while (end < text.size() && IsNameChar(text[end]))
                ++end;
            tokens.push_back({CToken::Name, std::string(text.substr(at, end - at))});
            at = end;
        } else if (c == '`') {
            // Backticks lift the keyword restriction but not the character rules: an empty name, a
            // leading digit or a space inside still refuses the query.
            std::size_t end = text.find('`', at + 1);
            if (end == std::string_view::npos || end == at + 1 || !IsNameStart(text[at + 1]))
                return std::nullopt;
            for (std::size_t i = at + 1; i < end; ++i)
                if (!IsNameChar(text[i]))
                    return std::nullopt;
            tokens.push_back({CToken::QuotedName, std::string(text.substr(at + 1, end - at - 1))});
            at = end + 1;
        } else if (c == '\'') {
            // There is no escape for a quote inside a literal. 'it''s' becomes the two literals it
            // and s, and the parser then refuses the second one.
            std::size_t end = text.find('\'', at + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            tokens.push_back({CToken::Literal, std::string(text.substr(at + 1, end - at - 1))});
            at = end + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            std::size_t end = at + 1;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            // A minus sign is part of the number, so one with no digit after it is refused here.
            if (c == '-' && end == at + 1)
                return std::nullopt;
            tokens.push_back({CToken::Number, std::string(text.substr(at, end - at))});
            at = end;
        } else if (c == ',' || c == '=' || c == '?') {
            tokens.push_back({CToken::Symbol, std::string(1, c)});
            ++at;
        } else {
            return std::nullopt;
        }
    }
    // The parser relies on this closing token: no step consumes it, so the cursor cannot run off
    // the vector, even for an empty query.
    tokens.push_back({CToken::End, {}});
    return tokens;
}

bool SameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Also lists words the grammar has no rule for, such as OR and ORDER. A column with such a name
// has to be written in backticks.
bool IsKeyword(std::string_view word)
{
    for (std::string_view keyword : {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "ORDER", "BY", "DISTINCT"})
        if (SameWord(word, keyword))
            return true;
    return false;
}

// Recursive descent with one token of lookahead. The helpers advance m_at on a match and leave it
// alone otherwise, so a caller can try one word and then another. The cursor is not rewound, so an
// instance parses once.
class CParser {
public:
    explicit CParser(std::vector<CToken> tokens) : m_tokens(std::move(tokens)) {}

    std::optional<CQuery> Parse()
    {
        CQuery query;
        if (!Keyword("SELECT"))
            return std::nullopt;
        // The names are kept as text because the table that defines them comes later, after FROM.
        std::vector<std::string> columns;
        do {
            auto name = NameToken();
            if (!name)
                return std::nullopt;
            columns.push_back(*name);
        } while (Symbol(','));
        if (!Keyword("FROM"))
            return std::nullopt;
        auto table = NameToken();
        if (!table || !(query.table = FindTable(*table)))
            return std::nullopt;
        for (const std::string& name : columns) {
            const CColumn* column = FindColumn(*query.table, name);
            if (!column)
                return std::nullopt;
            query.columns.push_back(column);
        }
        if (Keyword("WHERE")) {
            do {
                auto condition = Condition(*query.table, query.parameters);
                if (!condition)
                    return std::nullopt;
                query.conditions.push_back(*condition);
            } while (Keyword("AND"));
        }
        // Leftover tokens refuse the query, so a trailing ORDER BY or OR is not silently dropped.
        if (Peek().kind != CToken::End)
            return std::nullopt;
        return query;
    }

private:
    const CToken& Peek() const { return m_tokens[m_at]; }

    bool Keyword(std::string_view word)
    {
        if (Peek().kind == CToken::Name && SameWord(Peek().text, word)) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool Symbol(char c)
    {
        if (Peek().kind == CToken::Symbol && Peek().text[0] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    std::optional<std::string> NameToken()
    {
        const CToken& token = Peek();
        if (token.kind == CToken::QuotedName || (token.kind == CToken::Name && !IsKeyword(token.text))) {
            ++m_at;
            return token.text;
        }
        return std::nullopt;
    }

    // Reads one "name = value" and adds to parameters when the value is "?". The value must suit
    // the column: a literal needs a Text column and a number an Integer one, while "?" is accepted
    // for both and converted when bound.
    std::optional<CCondition> Condition(const CTable& table, int& parameters)
    {
        auto name = NameToken();
        if (!name || !Symbol('='))
            return std::nullopt;
        CCondition condition;
        if (!(condition.column = FindColumn(table, *name)) || condition.column->type == EColumnType::Binary)
            return std::nullopt;
        const CToken& value = Peek();
        if (value.kind == CToken::Symbol && value.text == "?") {
            condition.kind = CCondition::Parameter;
            ++parameters;
        } else if (value.kind == CToken::Literal && condition.column->type == EColumnType::Text) {
            condition.kind = CCondition::Text;
            condition.text = value.text;
        } else if (value.kind == CToken::Number && condition.column->type == EColumnType::Integer) {
            condition.kind = CCondition::Number;
            // from_chars reports overflow instead of wrapping, so 9223372036854775808, one above
            // the long long maximum, refuses the query.
            auto [end, error] = std::from_chars(value.text.data(), value.text.data() + value.text.size(), condition.number);
            if (error != std::errc() || end != value.text.data() + value.text.size())
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        ++m_at;
        return condition;
    }

    std::vector<CToken> m_tokens;
    std::size_t m_at = 0;
};

// Does no escaping, so the name must not contain a double quote.
std::string Quoted(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

} // namespace

std::optional<CQuery> ParseQuery(std::string_view query)
{
    auto tokens = Tokens(query);
    if (!tokens)
        return std::nullopt;
    return CParser(std::move(*tokens)).Parse();
}

// Expects a query from ParseQuery, with a table and at least one column. Selecting A from T where
// the text column B equals 'x' gives SELECT "A" FROM "T" WHERE IFNULL("B", '') = ?1 ORDER BY
// rowid.
std::string StatementText(const CQuery& query)
{
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < query.columns.size(); ++i)
        sql += (i ? ", " : "") + Quoted(query.columns[i]->name);
    sql += " FROM " + Quoted(query.table->name);
    for (std::size_t i = 0; i < query.conditions.size(); ++i) {
        const CColumn& column = *query.conditions[i].column;
        // An empty text and a missing one are the same value to the engine.
        std::string left = column.type == EColumnType::Text ? "IFNULL(" + Quoted(column.name) + ", '')" : Quoted(column.name);
        // Literals take a slot just as "?" does, so condition i is bound at i + 1 whatever its
        // kind.
        sql += (i ? " AND " : " WHERE ") + left + " = ?" + std::to_string(i + 1);
    }
    return sql + " ORDER BY rowid";
}

} // namespace Installer
