// Views and records.
#include "Engine.h"

#include <algorithm>
#include <cstring>

namespace Installer {

namespace {

// Gives nullptr both for no record and for an index past the end. The result points into the
// record's own vector, so it must not be kept beyond the record or a resize.
CField* FieldOf(const std::shared_ptr<CRecord>& record, std::uint32_t field)
{
    return record && field < record->fields.size() ? &record->fields[field] : nullptr;
}

} // namespace

std::uint32_t DatabaseOpenView(Handle database, std::string_view query, Handle* view)
{
    if (!view)
        return InvalidParameter;
    *view = 0;
    auto db = Find<CDatabase>(database);
    if (!db)
        return InvalidHandle;
    // Parsing comes before the lock and the prepare, so a bad query is reported as a syntax error
    // without touching the connection.
    auto parsed = ParseQuery(query);
    if (!parsed)
        return BadQuerySyntax;
    auto opened = std::make_shared<CView>();
    opened->database = db;
    opened->query = std::move(*parsed);
    std::lock_guard guard(db->Lock());
    if (sqlite3_prepare_v2(db->Db(), StatementText(opened->query).c_str(), -1, &opened->statement, nullptr) != SQLITE_OK)
        return FunctionFailed;
    *view = AddHandle(opened);
    return Success;
}

std::uint32_t DatabaseOpenView(Handle database, std::u16string_view query, Handle* view)
{
    // A lone surrogate has no place in a query; its UTF-8 stand-in is refused by the parser.
    return DatabaseOpenView(database, std::string_view(ToUtf8(query)), view);
}

// Binds the values and marks the view ready; no row is read until ViewFetch steps the statement.
// Calling it again restarts the query with new values. A zero parameters handle means no record,
// which is enough when the query has no "?".
std::uint32_t ViewExecute(Handle view, Handle parameters)
{
    auto opened = Find<CView>(view);
    if (!opened)
        return InvalidHandle;
    auto record = parameters ? Find<CRecord>(parameters) : nullptr;
    if (parameters && !record)
        return InvalidHandle;
    std::lock_guard guard(opened->database->Lock());
    sqlite3_stmt* statement = opened->statement;
    // SQLite refuses to bind on a statement that is still being stepped, and a reset keeps the old
    // bindings, so both calls are needed.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // Parameters count from field 1, apart from the slots. With A = ? AND B = 5 AND C = ?, slot 1
    // takes field 1, slot 2 the number 5 and slot 3 field 2.
    std::uint32_t next = 1;
    for (std::size_t i = 0; i < opened->query.conditions.size(); ++i) {
        const CCondition& condition = opened->query.conditions[i];
        int slot = int(i + 1);
        if (condition.kind == CCondition::Number) {
            sqlite3_bind_int64(statement, slot, condition.number);
        } else if (condition.kind == CCondition::Text) {
            sqlite3_bind_text(statement, slot, condition.text.data(), int(condition.text.size()), SQLITE_TRANSIENT);
        } else {
            const CField* field = FieldOf(record, next++);
            if (!field)
                return FunctionFailed; // fewer fields than "?"
            // A field that holds no integer is bound as NULL here. In SQL nothing equals NULL, so
            // the query then yields no rows.
            if (condition.column->type == EColumnType::Integer) {
                if (field->kind == CField::Integer)
                    sqlite3_bind_int(statement, slot, field->integer);
                else
                    sqlite3_bind_null(statement, slot);
            } else {
                // An integer field is compared as its decimal digits. An empty text matches
                // missing values too, because the statement wraps text columns in IFNULL.
                std::string text = field->kind == CField::Integer ? std::to_string(field->integer) : ToUtf8(field->text);
                sqlite3_bind_text(statement, slot, text.data(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
    }
    opened->executed = true;
    return Success;
}

// Steps to the next row and returns it as a new record. It needs a ViewExecute first, and once
// more after NoMoreItems.
std::uint32_t ViewFetch(Handle view, Handle* record)
{
    if (!record)
        return InvalidParameter;
    *record = 0;
    auto opened = Find<CView>(view);
    if (!opened)
        return InvalidHandle;
    if (!opened->executed)
        return FunctionFailed;
    std::shared_ptr<CRecord> row;
    {
        std::lock_guard guard(opened->database->Lock());
        int step = sqlite3_step(opened->statement);
        if (step == SQLITE_DONE) {
            // SQLite would start over if stepped again after the last row; clearing the flag makes
            // a further fetch fail instead of repeating the rows.
            opened->executed = false;
            return NoMoreItems;
        }
        if (step != SQLITE_ROW)
            return FunctionFailed;
        // Built under the lock, because the statement's column values last only until it is
        // stepped or reset.
        row = RowRecord(opened->statement, int(opened->query.columns.size()));
    }
    *record = AddHandle(row);
    return Success;
}

// Ends the current run but keeps the prepared statement and the handle, so ViewExecute can start
// the view again.
std::uint32_t ViewClose(Handle view)
{
    auto opened = Find<CView>(view);
    if (!opened)
        return InvalidHandle;
    std::lock_guard guard(opened->database->Lock());
    sqlite3_reset(opened->statement);
    opened->executed = false;
    return Success;
}

Handle CreateRecord(std::uint32_t fields)
{
    if (fields > 65535)
        return 0;
    auto record = std::make_shared<CRecord>();
    // One extra element, because field 0 exists beside the counted ones: a request for 2 fields
    // gives indexes 0 to 2, and RecordGetFieldCount subtracts it again.
    record->fields.resize(std::size_t(fields) + 1);
    return AddHandle(record);
}

std::uint32_t RecordGetFieldCount(Handle record)
{
    auto found = Find<CRecord>(record);
    return found ? std::uint32_t(found->fields.size() - 1) : 0xFFFFFFFFu;
}

// An unknown handle and an index out of range also count as null.
bool RecordIsNull(Handle record, std::uint32_t field)
{
    const CField* found = FieldOf(Find<CRecord>(record), field);
    return !found || found->kind == CField::Null;
}

// Text is measured in UTF-16 units, not bytes. A stream gives its full length, however much has
// been read already.
std::uint32_t RecordDataSize(Handle record, std::uint32_t field)
{
    const CField* found = FieldOf(Find<CRecord>(record), field);
    if (!found)
        return 0;
    switch (found->kind) {
    case CField::Integer:
        return sizeof(int);
    case CField::Text:
        return std::uint32_t(found->text.size());
    case CField::Stream:
        return std::uint32_t(found->bytes.size());
    default:
        return 0;
    }
}

std::uint32_t RecordSetString(Handle record, std::uint32_t field, std::u16string_view text)
{
    auto found = Find<CRecord>(record);
    if (!found)
        return InvalidHandle;
    CField* target = FieldOf(found, field);
    if (!target)
        return InvalidParameter;
    *target = CField();
    target->text = text;
    // An empty string is stored as null, so RecordIsNull is true after setting one.
    target->kind = text.empty() ? CField::Null : CField::Text;
    return Success;
}

std::uint32_t RecordSetInteger(Handle record, std::uint32_t field, int value)
{
    auto found = Find<CRecord>(record);
    if (!found)
        return InvalidHandle;
    CField* target = FieldOf(found, field);
    if (!target)
        return InvalidParameter;
    *target = CField();
    // NullInteger leaves the freshly cleared field null, and RecordGetInteger turns that back into
    // NullInteger.
    if (value != NullInteger) {
        target->kind = CField::Integer;
        target->integer = value;
    }
    return Success;
}

std::uint32_t RecordGetString(Handle record, std::uint32_t field, char16_t* buffer, std::uint32_t* size)
{
    auto found = Find<CRecord>(record);
    if (!found)
        return InvalidHandle;
    const CField* source = FieldOf(found, field);
    if (!source || source->kind == CField::Null)
        return CopyOut(u"", buffer, size);
    if (source->kind == CField::Integer) {
        std::string digits = std::to_string(source->integer);
        // Digits and the minus sign are ASCII, so widening char by char gives correct UTF-16.
        return CopyOut(std::u16string(digits.begin(), digits.end()), buffer, size);
    }
    if (source->kind == CField::Stream)
        return FunctionFailed;
    return CopyOut(source->text, buffer, size);
}

int RecordGetInteger(Handle record, std::uint32_t field)
{
    const CField* source = FieldOf(Find<CRecord>(record), field);
    if (!source)
        return NullInteger;
    if (source->kind == CField::Integer)
        return source->integer;
    if (source->kind == CField::Text) {
        std::string text = ToUtf8(source->text);
        char* end = nullptr;
        long value = std::strtol(text.c_str(), &end, 10);
        // The whole text must be a number: "12" gives 12, but "12x" stops at the x and gives
        // NullInteger. The empty check is needed because strtol leaves end on the terminator there
        // too.
        if (!text.empty() && *end == 0 && value > NullInteger && value <= 0x7FFFFFFF)
            return int(value);
    }
    return NullInteger;
}

// Reads onward from where the last call stopped. On entry size is the room in buffer, on return
// the bytes copied: 10 bytes read with room for 4 give 4, 4, 2 and then 0, which marks the end.
// Without a buffer it reports what is left and does not move.
std::uint32_t RecordReadStream(Handle record, std::uint32_t field, char* buffer, std::uint32_t* size)
{
    if (!size)
        return InvalidParameter;
    auto found = Find<CRecord>(record);
    if (!found)
        return InvalidHandle;
    CField* source = FieldOf(found, field);
    if (!source || source->kind != CField::Stream)
        return FunctionFailed;
    std::size_t left = source->bytes.size() - source->position;
    if (!buffer) {
        *size = std::uint32_t(left);
        return Success;
    }
    std::size_t count = std::min<std::size_t>(*size, left);
    // An empty stream may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count)
        std::memcpy(buffer, source->bytes.data() + source->position, count);
    source->position += count;
    *size = std::uint32_t(count);
    return Success;
}

} // namespace Installer
