// The engine's objects behind the handles, shared by the call families.
#pragma once

#include "Installer/Installer.h"
#include "Query.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace Installer {

struct CField {
    enum EKind { Null, Integer, Text, Stream } kind = Null;
    int integer = 0;
    std::u16string text;
    std::vector<unsigned char> bytes;
    std::size_t position = 0; // next byte a stream read gives
};

struct CRecord {
    std::vector<CField> fields; // field 0 is the template
};

// A package's tables, held in memory once transforms are applied.
class CDatabase {
public:
    explicit CDatabase(sqlite3* db) : m_db(db) {}
    ~CDatabase() { sqlite3_close_v2(m_db); }
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;
    sqlite3* Db() const { return m_db; }
    std::mutex& Lock() { return m_lock; }

private:
    sqlite3* m_db;
    std::mutex m_lock;
};

struct CView {
    std::shared_ptr<CDatabase> database;
    CQuery query;
    sqlite3_stmt* statement = nullptr;
    bool executed = false;
    ~CView() { sqlite3_finalize(statement); }
};

struct CStates {
    int installed = StateAbsent;
    int action = StateUnknown;
};

struct CSession {
    std::shared_ptr<CDatabase> database; // none in a deferred context
    std::string packageFolder;
    std::map<std::u16string, std::u16string> properties;
    ERunMode deferredMode = ModeMaintenance; // ModeScheduled, ModeRollback or ModeCommit when deferred
    bool deferred = false;
    std::u16string customActionData;
    std::map<std::u16string, CStates> features;
    std::map<std::u16string, CStates> components;
    std::map<std::u16string, std::u16string> targetPaths; // set by Cost or SetTargetPath
    bool costed = false;
    ActionDispatcher dispatcher;
    std::mutex lock;
};

using CObject = std::variant<std::shared_ptr<CSession>, std::shared_ptr<CDatabase>, std::shared_ptr<CView>,
                             std::shared_ptr<CRecord>>;

Handle AddHandle(CObject object);
bool RemoveHandle(Handle handle);

template <class T>
std::shared_ptr<T> Find(Handle handle);

// Copies text out as every call does (see Installer.h).
std::uint32_t CopyOut(std::u16string_view text, char16_t* buffer, std::uint32_t* size);

// Opens a package or transform file read-only and copies it into memory;
// kind receives "package" or "transform".
std::uint32_t LoadDatabase(const std::string& path, std::shared_ptr<CDatabase>& database, std::string* kind);
std::uint32_t ApplyTransform(CDatabase& database, const std::string& path);

// One row of a statement as a record: Text, Integer and Blob columns become
// Text, Integer and Stream fields; NULL and the empty text become Null.
std::shared_ptr<CRecord> RowRecord(sqlite3_stmt* statement, int columns);

// Runs one query on the database; every row as a record.
std::vector<CRecord> SelectAll(CDatabase& database, std::string_view query, const std::vector<std::u16string>& values = {});

std::u16string FromUtf8(const unsigned char* text);
std::string ToUtf8(std::u16string_view text);

} // namespace Installer
