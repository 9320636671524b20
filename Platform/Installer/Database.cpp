// Packages and transforms on disk are SQLite files marked in their table
// _Info (Kind "package" or "transform"). An opened package is copied into
// memory, so that transforms change the copy and never the file.
#include "Engine.h"

#include <charconv>
#include <filesystem>

namespace Installer {

namespace {

struct CStatement {
    sqlite3_stmt* statement = nullptr;
    CStatement(sqlite3* db, const std::string& sql)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            statement = nullptr;
    }
    ~CStatement() { sqlite3_finalize(statement); }
};

bool Exec(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Quoted(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

// The file's kind, empty when it is not one of ours.
std::string Kind(sqlite3* db, const char* schema)
{
    CStatement kind(db, std::string("SELECT Value FROM ") + schema + "._Info WHERE Name = 'Kind'");
    if (!kind.statement || sqlite3_step(kind.statement) != SQLITE_ROW)
        return {};
    const unsigned char* text = sqlite3_column_text(kind.statement, 0);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Every table of the list that the file holds has exactly the listed columns.
bool TablesMatch(sqlite3* db, const char* schema)
{
    for (const CTable& table : Tables()) {
        CStatement info(db, std::string("PRAGMA ") + schema + ".table_info(" + Quoted(table.name) + ")");
        if (!info.statement)
            return false;
        std::size_t at = 0;
        while (sqlite3_step(info.statement) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(info.statement, 1);
            if (at >= table.columns.size() || !name || table.columns[at].name != reinterpret_cast<const char*>(name))
                return false;
            ++at;
        }
        if (at != 0 && at != table.columns.size())
            return false;
    }
    return true;
}

bool HasTable(sqlite3* db, const char* schema, std::string_view table)
{
    CStatement info(db, std::string("SELECT 1 FROM ") + schema + ".sqlite_master WHERE type = 'table' AND name = ?1");
    if (!info.statement)
        return false;
    sqlite3_bind_text(info.statement, 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
    return sqlite3_step(info.statement) == SQLITE_ROW;
}

std::string Upsert(const CTable& table)
{
    std::string columns, keys, updates;
    for (const CColumn& column : table.columns) {
        columns += (columns.empty() ? "" : ", ") + Quoted(column.name);
        if (column.key)
            keys += (keys.empty() ? "" : ", ") + Quoted(column.name);
        else
            updates += (updates.empty() ? "" : ", ") + Quoted(column.name) + " = excluded." + Quoted(column.name);
    }
    // "WHERE true" lets SQLite tell the upsert clause from a join.
    std::string sql = "INSERT INTO main." + Quoted(table.name) + " (" + columns + ") SELECT " + columns + " FROM t." +
                      Quoted(table.name) + " WHERE true ORDER BY rowid ON CONFLICT (" + keys + ") DO ";
    return sql + (updates.empty() ? "NOTHING" : "UPDATE SET " + updates);
}

// Deletions are rows of _Deletions: a table name and its key values joined by U+001F.
bool ApplyDeletions(sqlite3* db)
{
    if (!HasTable(db, "t", "_Deletions"))
        return true;
    CStatement rows(db, "SELECT \"TableName\", \"Key\" FROM t._Deletions ORDER BY rowid");
    if (!rows.statement)
        return false;
    while (sqlite3_step(rows.statement) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(rows.statement, 0);
        const unsigned char* key = sqlite3_column_text(rows.statement, 1);
        const CTable* table = name ? FindTable(reinterpret_cast<const char*>(name)) : nullptr;
        if (!table || !key)
            return false;
        std::string sql = "DELETE FROM main." + Quoted(table->name);
        int position = 0;
        for (const CColumn& column : table->columns)
            if (column.key) {
                sql += position ? " AND " : " WHERE ";
                sql += Quoted(column.name) + " = ?" + std::to_string(++position);
            }
        CStatement remove(db, sql);
        if (!remove.statement)
            return false;
        std::string_view values = reinterpret_cast<const char*>(key);
        for (int i = 1; i <= position; ++i) {
            std::size_t end = values.find('\x1f');
            std::string_view value = values.substr(0, end);
            if (end == std::string_view::npos && i < position)
                return false;
            const CColumn* column = nullptr;
            for (int seen = 0; const CColumn& each : table->columns)
                if (each.key && ++seen == i)
                    column = &each;
            if (column->type == EColumnType::Integer) {
                // A key that is no number names no row: the transform is damaged.
                // The builder writes the number as the description spells it, "+" too.
                std::string_view digits = value;
                if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
                    digits.remove_prefix(1);
                long long number = 0;
                const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
                if (error != std::errc() || end != digits.data() + digits.size())
                    return false;
                sqlite3_bind_int64(remove.statement, i, number);
            } else
                sqlite3_bind_text(remove.statement, i, value.data(), int(value.size()), SQLITE_TRANSIENT);
            values = end == std::string_view::npos ? std::string_view() : values.substr(end + 1);
        }
        if (sqlite3_step(remove.statement) != SQLITE_DONE)
            return false;
    }
    return true;
}

} // namespace

std::uint32_t LoadDatabase(const std::string& path, std::shared_ptr<CDatabase>& database, std::string* kind)
{
    sqlite3* file = nullptr;
    if (sqlite3_open_v2(path.c_str(), &file, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(file);
        return PackageOpenFailed;
    }
    sqlite3* memory = nullptr;
    sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(memory, "main", file, "main");
    bool copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    sqlite3_backup_finish(backup);
    sqlite3_close_v2(file);
    database = std::make_shared<CDatabase>(memory);
    if (!copied)
        return PackageOpenFailed;
    std::string found = Kind(memory, "main");
    if (kind)
        *kind = found;
    if (found.empty() || !TablesMatch(memory, "main"))
        return PackageInvalid;
    // A package need not carry the tables it leaves empty.
    for (const CTable& table : Tables())
        if (!Exec(memory, CreateStatement(table)))
            return PackageInvalid;
    return Success;
}

std::uint32_t ApplyTransform(CDatabase& database, const std::string& path)
{
    sqlite3* db = database.Db();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return TransformFailure;
    CStatement attach(db, "ATTACH DATABASE ?1 AS t");
    sqlite3_bind_text(attach.statement, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(attach.statement) != SQLITE_DONE)
        return TransformFailure;
    bool applied = Kind(db, "t") == "transform" && TablesMatch(db, "t") && Exec(db, "BEGIN");
    if (applied) {
        for (const CTable& table : Tables())
            if (HasTable(db, "t", table.name) && !Exec(db, Upsert(table)))
                applied = false;
        applied = applied && ApplyDeletions(db);
        Exec(db, applied ? "COMMIT" : "ROLLBACK");
    }
    Exec(db, "DETACH DATABASE t");
    return applied ? Success : TransformFailure;
}

std::shared_ptr<CRecord> RowRecord(sqlite3_stmt* statement, int columns)
{
    auto record = std::make_shared<CRecord>();
    record->fields.resize(columns + 1);
    for (int i = 0; i < columns; ++i) {
        CField& field = record->fields[i + 1];
        switch (sqlite3_column_type(statement, i)) {
        case SQLITE_INTEGER:
            field.kind = CField::Integer;
            field.integer = int(sqlite3_column_int64(statement, i));
            break;
        case SQLITE_TEXT:
            field.text = FromUtf8(sqlite3_column_text(statement, i));
            field.kind = field.text.empty() ? CField::Null : CField::Text;
            break;
        case SQLITE_BLOB: {
            auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, i));
            field.bytes.assign(bytes, bytes + sqlite3_column_bytes(statement, i));
            field.kind = CField::Stream;
            break;
        }
        default:
            break;
        }
    }
    return record;
}

std::vector<CRecord> SelectAll(CDatabase& database, std::string_view query, const std::vector<std::u16string>& values)
{
    std::vector<CRecord> rows;
    auto parsed = ParseQuery(query);
    if (!parsed)
        return rows;
    std::lock_guard guard(database.Lock());
    CStatement statement(database.Db(), StatementText(*parsed));
    if (!statement.statement)
        return rows;
    std::size_t next = 0;
    for (std::size_t i = 0; i < parsed->conditions.size(); ++i) {
        const CCondition& condition = parsed->conditions[i];
        if (condition.kind == CCondition::Parameter) {
            std::string text = next < values.size() ? ToUtf8(values[next++]) : std::string();
            sqlite3_bind_text(statement.statement, int(i + 1), text.data(), int(text.size()), SQLITE_TRANSIENT);
        } else if (condition.kind == CCondition::Number) {
            sqlite3_bind_int64(statement.statement, int(i + 1), condition.number);
        } else {
            sqlite3_bind_text(statement.statement, int(i + 1), condition.text.data(), int(condition.text.size()),
                              SQLITE_TRANSIENT);
        }
    }
    while (sqlite3_step(statement.statement) == SQLITE_ROW)
        rows.push_back(std::move(*RowRecord(statement.statement, int(parsed->columns.size()))));
    return rows;
}

std::uint32_t OpenDatabase(const std::string& path, Handle* database)
{
    if (!database)
        return InvalidParameter;
    *database = 0;
    std::shared_ptr<CDatabase> opened;
    std::uint32_t status = LoadDatabase(path, opened, nullptr); // a transform is read like a package
    if (status != Success)
        return status;
    *database = AddHandle(opened);
    return Success;
}

} // namespace Installer
