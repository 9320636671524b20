/*
 * Turns a text description into a SQLite database that serves as a package or a transform.
 * BuildPackage makes a temporary file beside the target, creates the schema's tables in one
 * transaction and lets ReadDescription fill them, then renames the file over the target.
 * ReadDescription splits each line into a table name and values and hands them to a single
 * CWriter, whose key set and file counter run through the whole description. Failures travel as
 * exceptions up to BuildPackage, which returns their text and removes the temporary file.
 */
#include "Installer/PackageBuilder.h"

#include "Schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Installer {

namespace {

namespace fs = std::filesystem;

// A mistake in the description itself. ReadDescription catches this type alone and puts the file
// and line before the text; SQLite errors are plain runtime_errors and pass it by.
struct CLineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The carriage return is dropped at the end only, so a description with CRLF line ends reads the
// same as one with LF.
std::string Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

// The values of a row: split at "|" that is not escaped, escapes resolved.
std::vector<std::string> Values(std::string_view text)
{
    // "a\|b | c" gives "a|b" and "c". Trimming comes after the escapes, but a line break made by
    // "\n" stays, since Trimmed does not count it as a blank.
    std::vector<std::string> values;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash before any other character, or at the very end, is kept as it is. A path
        // such as C:\new needs "C:\\new", or its "\n" becomes a line break.
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '|' || text[i + 1] == '\\' || text[i + 1] == 'n')) {
            char next = text[++i];
            current += next == 'n' ? '\n' : next;
        } else if (c == '|') {
            values.push_back(Trimmed(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // The last value has no "|" behind it. Empty text therefore gives one empty value, not an
    // empty list, and a "|" at the end adds an empty value.
    values.push_back(Trimmed(current));
    return values;
}

// Makes an SQL identifier. The name goes in unchanged, so it must not hold a double quote; the
// callers pass names from the schema.
std::string Quoted(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

// Writes rows into an open database that it neither owns nor closes. One writer must serve the
// whole description, because generated keys and file numbers are unique only within it.
class CWriter {
public:
    CWriter(sqlite3* db, bool transform, fs::path folder) : m_db(db), m_transform(transform), m_folder(std::move(folder)) {}

    void Row(const CTable& table, const std::vector<std::string>& values)
    {
        if (values.size() > table.columns.size())
            throw CLineError("the table " + std::string(table.name) + " has " + std::to_string(table.columns.size()) +
                             " columns, the row " + std::to_string(values.size()) + " values");
        std::string columns, slots, keys, updates;
        // For a key column K and another column V this yields ("K", "V") VALUES (?1, ?2), with "V"
        // = excluded."V" kept for the conflict clause.
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const CColumn& column = table.columns[i];
            columns += (i ? ", " : "") + Quoted(column.name);
            slots += (i ? ", ?" : "?") + std::to_string(i + 1);
            if (column.key)
                keys += (keys.empty() ? "" : ", ") + Quoted(column.name);
            else
                updates += (updates.empty() ? "" : ", ") + Quoted(column.name) + " = excluded." + Quoted(column.name);
        }
        std::string sql = "INSERT INTO " + Quoted(table.name) + " (" + columns + ") VALUES (" + slots + ")";
        // The conflict is with an earlier line of the same transform, and the later line wins in
        // all non-key columns, even those it leaves empty. A table of key columns alone has
        // nothing to update, hence DO NOTHING.
        if (m_transform)
            sql += " ON CONFLICT (" + keys + ") DO " + (updates.empty() ? "NOTHING" : "UPDATE SET " + updates);
        Statement statement(m_db, sql);
        // Values left out at the end are bound as empty strings, so Bind treats them like values
        // written empty.
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            Bind(statement.handle, int(i + 1), table.columns[i], i < values.size() ? values[i] : std::string());
        int step = sqlite3_step(statement.handle);
        if (step == SQLITE_CONSTRAINT)
            throw CLineError("a row of " + std::string(table.name) + " with this key is already there");
        if (step != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

    void Delete(const CTable& table, const std::vector<std::string>& values)
    {
        // Value i is checked against column i below, so this relies on the key columns standing
        // first in the table.
        std::size_t keys = std::count_if(table.columns.begin(), table.columns.end(), [](const CColumn& c) { return c.key; });
        if (values.size() != keys)
            throw CLineError("a row of " + std::string(table.name) + " is named by " + std::to_string(keys) + " key values");
        // The key values are joined with the control character 1F, so that "|" or blanks inside a
        // value cannot blur where one ends. Integer is called for its check alone; the text is
        // stored as written.
        std::string joined;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (table.columns[i].type == EColumnType::Integer)
                Integer(values[i]);
            joined += (i ? "\x1f" : "") + values[i];
        }
        Statement statement(m_db, "INSERT INTO _Deletions (TableName, Key) VALUES (?1, ?2)");
        sqlite3_bind_text(statement.handle, 1, table.name.data(), int(table.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement.handle, 2, joined.data(), int(joined.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement.handle) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

    void Folder(const std::vector<std::string>& values)
    {
        if (values.size() != 3 || values[0].empty() || values[1].empty() || values[2].empty())
            throw CLineError("expected \"Folder: <folder> | <Directory key> | <Feature>\"");
        fs::path root = m_folder / values[0];
        std::error_code error;
        if (!fs::is_directory(root, error))
            throw CLineError("the folder " + root.string() + " is not there");
        std::vector<fs::path> entries;
        // A failed step sets error and ends the loop; the check after it keeps a half-read folder
        // from being packed as if it were complete.
        for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error))
            entries.push_back(it->path());
        if (error)
            throw CLineError("the folder " + root.string() + " cannot be read: " + error.message());
        // A sub-folder sorts before what lies in it, so its key is already in the map when its
        // entries look up their parent. Sorting also makes file numbers and key suffixes
        // independent of the order in which the file system lists entries.
        std::sort(entries.begin(), entries.end());
        // The root stands for the Directory key given in the line. No row is written for it here,
        // so the description has to supply one.
        std::map<fs::path, std::string> directories{{root, values[1]}};
        for (const fs::path& entry : entries) {
            fs::path relative = fs::relative(entry, root);
            std::string parent = directories.at(entry.parent_path());
            // With the Directory key APP, "img/a b.png" becomes APP_img_a_b.png.
            std::string key = Key(values[1] + "_" + relative.string());
            if (fs::is_directory(entry, error)) {
                directories[entry] = key;
                Row(*FindTable("Directory"), {key, parent, entry.filename().string()});
            } else if (fs::is_regular_file(entry, error)) {
                // The values follow the schema's column order, so a change of columns there must
                // be matched here. One key names the component, its file and its key path; entries
                // that are neither folder nor regular file get no row.
                std::string size = std::to_string(fs::file_size(entry, error));
                Row(*FindTable("Component"), {key, Guid(values[1] + "/" + relative.string()), parent, "0", "", key});
                Row(*FindTable("File"), {key, key, entry.filename().string(), size, "", "", "0", std::to_string(++m_sequence)});
                Row(*FindTable("FeatureComponents"), {values[2], key});
            }
        }
    }

private:
    // Finalizes the statement even when binding throws. Without that, sqlite3_close in
    // BuildPackage would refuse to close the database.
    struct Statement {
        sqlite3_stmt* handle = nullptr;
        Statement(sqlite3* db, const std::string& sql)
        {
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &handle, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db));
        }
        ~Statement() { sqlite3_finalize(handle); }
    };

    // Accepts a value only when the whole of it is a number: "12a" stops at 2 of 3 characters and
    // is refused. Text that is no number, or too large for long long, leaves end at 0 and fails
    // the same test. The range is -2147483647 to 2147483647, so -2147483648 is refused too.
    static long long Integer(const std::string& value)
    {
        std::size_t end = 0;
        long long number = 0;
        try {
            number = std::stoll(value, &end);
        } catch (const std::exception&) {
            end = 0;
        }
        if (value.empty() || end != value.size() || number < -2147483647LL || number > 2147483647LL)
            throw CLineError("\"" + value + "\" is not a whole number");
        return number;
    }

    void Bind(sqlite3_stmt* statement, int slot, const CColumn& column, const std::string& value)
    {
        if (value.empty()) {
            if (column.key && column.type == EColumnType::Integer)
                throw CLineError("the key column " + std::string(column.name) + " needs a number");
            if (column.key)
                sqlite3_bind_text(statement, slot, "", 0, SQLITE_STATIC);
            else
                sqlite3_bind_null(statement, slot);
            return;
        }
        if (column.type == EColumnType::Integer) {
            sqlite3_bind_int64(statement, slot, Integer(value));
        } else if (column.type == EColumnType::Binary) {
            if (value.front() != '@')
                throw CLineError("the value of " + std::string(column.name) + " is \"@file\"");
            fs::path path = m_folder / value.substr(1);
            std::ifstream file(path, std::ios::binary);
            if (!file)
                throw CLineError("the file " + path.string() + " cannot be read");
            std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            // SQLite has to copy the bytes, since the string is gone before Row steps the
            // statement. An empty file gives an empty blob, while an empty value gives NULL.
            sqlite3_bind_blob64(statement, slot, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_text(statement, slot, value.data(), int(value.size()), SQLITE_TRANSIENT);
        }
    }

    // An identifier made of the path, unique in this package.
    std::string Key(const std::string& text)
    {
        std::string key;
        for (char c : text)
            key += std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' ? c : '_';
        // An identifier may not begin with a digit here, so "9a" becomes "_9a".
        if (key.empty() || std::isdigit(static_cast<unsigned char>(key.front())))
            key.insert(0, "_");
        // "a b" and "a_b" both reduce to "a_b"; the second one gets "a_b_1". Only keys made here
        // are known to the set, not those written out in the description.
        std::string unique = key;
        for (int n = 1; !m_keys.insert(unique).second; ++n)
            unique = key + "_" + std::to_string(n);
        return unique;
    }

    // A stable GUID from the text, so that a rebuilt package keeps its component codes.
    static std::string Guid(const std::string& text)
    {
        // The text is the Directory key and the relative path, never the file's content. Renaming
        // or moving a file gives it a new component code, and so would any change to this
        // arithmetic.
        unsigned long long a = 1469598103934665603ULL, b = 1099511628211ULL ^ 0x9E3779B97F4A7C15ULL;
        for (unsigned char c : text) {
            a = (a ^ c) * 1099511628211ULL;
            b = (b ^ c) * 0x100000001B3ULL + 0x9E3779B97F4A7C15ULL;
        }
        char guid[40];
        // The masks set the version digit to 4 and the first digit of the fourth group to 8, 9, A
        // or B, the layout of a random GUID. The text takes 38 characters and the terminator.
        std::snprintf(guid, sizeof guid, "{%08llX-%04llX-%04llX-%04llX-%012llX}", a >> 32, (a >> 16) & 0xFFFF,
                      (a & 0x0FFF) | 0x4000, ((b >> 48) & 0x3FFF) | 0x8000, b & 0xFFFFFFFFFFFFULL);
        return guid;
    }

    sqlite3* m_db;
    bool m_transform;
    fs::path m_folder;
    // Number of the last file added by a Folder line, counted on across all such lines; File rows
    // written out in the description do not move it.
    int m_sequence = 0;
    std::set<std::string> m_keys;
};

void Exec(sqlite3* db, const std::string& sql)
{
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void ReadDescription(sqlite3* db, const std::string& description, bool transform)
{
    std::ifstream input(description, std::ios::binary);
    if (!input)
        throw std::runtime_error(description + ": cannot be read");
    CWriter writer(db, transform, fs::path(description).parent_path());
    std::string line;
    // Blank and comment lines are counted too, so the number in a message is the line an editor
    // shows.
    for (int number = 1; std::getline(input, line); ++number) {
        std::string text = Trimmed(line);
        if (text.empty() || text.front() == '#')
            continue;
        try {
            // Only the first colon separates, so values may hold colons themselves.
            std::size_t colon = text.find(':');
            if (colon == std::string::npos)
                throw CLineError("expected \"Table: value | value ...\"");
            std::string head = Trimmed(std::string_view(text).substr(0, colon));
            std::vector<std::string> values = Values(std::string_view(text).substr(colon + 1));
            // "Delete File: f1" gives the table name File and the key f1.
            bool deletion = head.starts_with("Delete ");
            std::string name = deletion ? Trimmed(std::string_view(head).substr(7)) : head;
            // Taken before the table lookup, in packages and transforms alike.
            if (!deletion && name == "Folder") {
                writer.Folder(values);
                continue;
            }
            const CTable* table = FindTable(name);
            if (!table)
                throw CLineError("there is no table \"" + name + "\"");
            if (deletion && !transform)
                throw CLineError("only a transform deletes rows");
            if (deletion)
                writer.Delete(*table, values);
            else
                writer.Row(*table, values);
        } catch (const CLineError& error) {
            throw std::runtime_error(description + ":" + std::to_string(number) + ": " + error.what());
        }
    }
}

} // namespace

std::string BuildPackage(const std::string& description, const std::string& output, bool transform)
{
    fs::path target(output);
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and replaces the target in one step. mkstemp writes the final name into this string.
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return output + ": cannot be written";
    // mkstemp leaves the file readable by its owner alone, and the rename keeps that mode.
    fchmod(descriptor, 0644);
    close(descriptor);
    sqlite3* db = nullptr;
    std::string failure;
    try {
        // No create flag is needed: the file exists, and SQLite takes an empty file as a new
        // database.
        if (sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(output + ": cannot be written");
        // One transaction around everything saves a disk sync for each row.
        Exec(db, "BEGIN");
        Exec(db, "CREATE TABLE _Info (Name TEXT PRIMARY KEY, Value TEXT)");
        Exec(db, std::string("INSERT INTO _Info VALUES ('Kind', '") + (transform ? "transform" : "package") + "')");
        if (transform)
            Exec(db, "CREATE TABLE _Deletions (TableName TEXT NOT NULL, Key TEXT NOT NULL)");
        for (const CTable& table : Tables())
            Exec(db, CreateStatement(table));
        ReadDescription(db, description, transform);
        Exec(db, "COMMIT");
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Closes before the rename, after a failure as well; a transaction still open is rolled back.
    // An earlier failure keeps its message.
    if (sqlite3_close(db) != SQLITE_OK && failure.empty())
        failure = output + ": cannot be written";
    std::error_code error;
    if (failure.empty()) {
        fs::rename(temporary, target, error);
        if (error)
            failure = output + ": " + error.message();
    }
    // Covers a failed rename too. The result of the removal is dropped, so the first failure is
    // the one reported.
    if (!failure.empty())
        fs::remove(temporary, error);
    return failure;
}

} // namespace Installer
