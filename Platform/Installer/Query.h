// The engine's query language: one SELECT on one table with equality
// conditions joined by AND. Everything a query names must exist with that
// spelling; values never become SQL text, they are bound.
#pragma once

#include "Schema.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Installer {

struct CCondition {
    const CColumn* column = nullptr;
    enum EKind { Text, Number, Parameter } kind = Text;
    std::string text; // UTF-8
    long long number = 0;
};

struct CQuery {
    const CTable* table = nullptr;
    std::vector<const CColumn*> columns;
    std::vector<CCondition> conditions;
    int parameters = 0; // how many "?"
};

// Nothing for any query outside the language.
std::optional<CQuery> ParseQuery(std::string_view query);
// The SQLite statement: conditions bound in order as ?1, ?2, ...; rows in insertion order.
std::string StatementText(const CQuery& query);

} // namespace Installer
