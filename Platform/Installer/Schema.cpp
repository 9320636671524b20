#include "Schema.h"

#include <string>

namespace Installer {

namespace {

constexpr EColumnType T = EColumnType::Text;
constexpr EColumnType I = EColumnType::Integer;
constexpr EColumnType B = EColumnType::Binary;

constexpr CColumn property[] = {{"Property", T, true}, {"Value", T, false}};
constexpr CColumn directory[] = {{"Directory", T, true}, {"Directory_Parent", T, false}, {"DefaultDir", T, false}};
constexpr CColumn feature[] = {{"Feature", T, true},    {"Feature_Parent", T, false}, {"Title", T, false},
                               {"Description", T, false}, {"Display", I, false},     {"Level", I, false},
                               {"Directory_", T, false},  {"Attributes", I, false}};
constexpr CColumn component[] = {{"Component", T, true},  {"ComponentId", T, false}, {"Directory_", T, false},
                                 {"Attributes", I, false}, {"Condition", T, false},   {"KeyPath", T, false}};
constexpr CColumn featureComponents[] = {{"Feature_", T, true}, {"Component_", T, true}};
constexpr CColumn file[] = {{"File", T, true},        {"Component_", T, false}, {"FileName", T, false},
                            {"FileSize", I, false},   {"Version", T, false},    {"Language", T, false},
                            {"Attributes", I, false}, {"Sequence", I, false}};
constexpr CColumn customAction[] = {{"Action", T, true}, {"Type", I, false}, {"Source", T, false}, {"Target", T, false}};
constexpr CColumn sequence[] = {{"Action", T, true}, {"Condition", T, false}, {"Sequence", I, false}};
// Text: what the dialog says; Property: the folder property it lets the user choose.
constexpr CColumn dialog[] = {{"Dialog", T, true},  {"Title", T, false},      {"Width", I, false},
                              {"Height", I, false}, {"Attributes", I, false}, {"Text", T, false},
                              {"Property", T, false}};
constexpr CColumn binary[] = {{"Name", T, true}, {"Data", B, false}};
constexpr CColumn shortcut[] = {{"Shortcut", T, true},   {"Directory_", T, false},  {"Name", T, false},
                                {"Component_", T, false}, {"Target", T, false},      {"Arguments", T, false},
                                {"Description", T, false}, {"Icon_", T, false},      {"IconIndex", I, false},
                                {"WkDir", T, false}};
constexpr CColumn upgrade[] = {{"UpgradeCode", T, true}, {"VersionMin", T, true}, {"VersionMax", T, true},
                               {"Language", T, true},    {"Attributes", I, true}, {"Remove", T, false},
                               {"ActionProperty", T, false}};
// The SHA-256 digest (hexadecimal) of a program the package may start from a network folder.
constexpr CColumn programHash[] = {{"File", T, true}, {"Hash", T, false}};
constexpr CColumn registry[] = {{"Registry", T, true}, {"Root", I, false},  {"Key", T, false},
                                {"Name", T, false},    {"Value", T, false}, {"Component_", T, false}};

// A file type: its extension, the component whose shortcut opens it, and an
// XML root element or the first bytes that tell it apart.
constexpr CColumn mime[] = {{"ContentType", T, true}, {"Extension", T, false}, {"Component_", T, false},
                            {"RootElement", T, false}, {"Magic", T, false}};

// Files the product leaves beside its own, removed with its component:
// InstallMode 1 when it is installed, 2 when it is removed, 3 both; the
// name may hold the wildcards "*" and "?".
constexpr CColumn removeFile[] = {{"FileKey", T, true},     {"Component_", T, false}, {"FileName", T, false},
                                  {"DirProperty", T, false}, {"InstallMode", I, false}};

constexpr CTable tables[] = {
    {"Property", property},
    {"Directory", directory},
    {"Feature", feature},
    {"Component", component},
    {"FeatureComponents", featureComponents},
    {"File", file},
    {"CustomAction", customAction},
    {"InstallUISequence", sequence},
    {"InstallExecuteSequence", sequence},
    {"Dialog", dialog},
    {"Binary", binary},
    {"Shortcut", shortcut},
    {"Upgrade", upgrade},
    {"Registry", registry},
    {"ProgramHash", programHash},
    {"MIME", mime},
    {"RemoveFile", removeFile},
};

} // namespace

std::span<const CTable> Tables()
{
    return tables;
}

const CTable* FindTable(std::string_view name)
{
    for (const CTable& table : tables)
        if (table.name == name)
            return &table;
    return nullptr;
}

const CColumn* FindColumn(const CTable& table, std::string_view name)
{
    for (const CColumn& column : table.columns)
        if (column.name == name)
            return &column;
    return nullptr;
}

std::string CreateStatement(const CTable& table)
{
    std::string sql = "CREATE TABLE IF NOT EXISTS \"" + std::string(table.name) + "\" (";
    std::string keys;
    for (const CColumn& column : table.columns) {
        sql += "\"" + std::string(column.name) + "\" ";
        sql += column.type == EColumnType::Integer ? "INTEGER" : column.type == EColumnType::Binary ? "BLOB" : "TEXT";
        if (column.key) {
            sql += " NOT NULL";
            keys += (keys.empty() ? "\"" : ", \"") + std::string(column.name) + "\"";
        }
        sql += ", ";
    }
    return sql + "PRIMARY KEY (" + keys + "))";
}

} // namespace Installer
