// The tables a package may hold, with their columns in order. Queries,
// the package builder and transforms are all checked against this one list.
#pragma once

#include <span>
#include <string_view>

namespace Installer {

enum class EColumnType { Text, Integer, Binary };

struct CColumn {
    std::string_view name;
    EColumnType type;
    bool key;
};

struct CTable {
    std::string_view name;
    std::span<const CColumn> columns;
};

std::span<const CTable> Tables();
// Exact spelling; null for any other name.
const CTable* FindTable(std::string_view name);
const CColumn* FindColumn(const CTable& table, std::string_view name);
// "CREATE TABLE ..." with the key columns as primary key.
std::string CreateStatement(const CTable& table);

} // namespace Installer
