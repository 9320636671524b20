#include "InstallerFuzzSupport.h"

#include "Runner/Condition.h"
#include "Schema.h"

#include "Installer/Installer.h"

#include <exception>
#include <functional>
#include <optional>

namespace Fuzzing {

namespace {

using namespace Installer;

// A text out of a call that answers MoreData with the length it needs.
std::u16string Text(const std::function<std::uint32_t(char16_t*, std::uint32_t*)>& call)
{
    std::u16string text(16, u'\0');
    std::uint32_t size = std::uint32_t(text.size());
    std::uint32_t status = call(text.data(), &size);
    if (status == MoreData) {
        text.assign(size + 1, u'\0');
        size = std::uint32_t(text.size());
        status = call(text.data(), &size);
    }
    if (status != Success)
        return {};
    if (size >= text.size())
        Finding("a copied-out text is longer than its buffer");
    text.resize(size);
    return text;
}

struct CTableRows {
    const CTable* table;
    std::vector<std::vector<std::u16string>> rows; // the texts of each row, by column
};

// Every row of the table through a view; streams read whole.
CTableRows ReadTable(Handle database, const CTable& table)
{
    CTableRows read{&table, {}};
    std::string query = "SELECT ";
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        query += (i ? ", `" : "`") + std::string(table.columns[i].name) + "`";
    query += " FROM `" + std::string(table.name) + "`";
    Handle view = 0;
    if (DatabaseOpenView(database, std::string_view(query), &view) != Success)
        Finding("a view over a table of the list does not open");
    if (ViewExecute(view, 0) == Success) {
        Handle record = 0;
        while (ViewFetch(view, &record) == Success) {
            const std::uint32_t fields = RecordGetFieldCount(record);
            if (fields != table.columns.size())
                Finding("a fetched record has another number of fields than the view");
            std::vector<std::u16string> texts;
            for (std::uint32_t field = 1; field <= fields; ++field) {
                RecordIsNull(record, field);
                RecordDataSize(record, field);
                RecordGetInteger(record, field);
                texts.push_back(Text([&](char16_t* buffer, std::uint32_t* size) {
                    return RecordGetString(record, field, buffer, size);
                }));
                char bytes[512];
                for (std::uint32_t got = sizeof bytes; got;) {
                    got = sizeof bytes;
                    if (RecordReadStream(record, field, bytes, &got) != Success)
                        break;
                }
            }
            read.rows.push_back(std::move(texts));
            CloseHandle(record);
        }
    }
    ViewClose(view);
    CloseHandle(view);
    return read;
}

std::vector<CTableRows> ReadTables(Handle database)
{
    std::vector<CTableRows> tables;
    for (const CTable& table : Tables())
        tables.push_back(ReadTable(database, table));
    return tables;
}

const CTableRows* Find(const std::vector<CTableRows>& tables, std::string_view name)
{
    for (const CTableRows& table : tables)
        if (table.table->name == name)
            return &table;
    return nullptr;
}

// The runner's condition, over the installation.
void Evaluate(Handle install, std::u16string_view condition)
{
    Runner::CConditionContext context;
    context.property = [install](std::u16string_view name) {
        return Text([&](char16_t* buffer, std::uint32_t* size) { return GetProperty(install, name, buffer, size); });
    };
    context.state = [install](char16_t sign, std::u16string_view name) -> std::optional<int> {
        int installed = 0, action = 0;
        const bool feature = sign == u'&' || sign == u'!';
        const std::uint32_t status = feature ? GetFeatureState(install, name, &installed, &action)
                                             : GetComponentState(install, name, &installed, &action);
        if (status != Success)
            return std::nullopt;
        return sign == u'&' || sign == u'$' ? action : installed;
    };
    Runner::EConditionFault fault = Runner::EConditionFault::None;
    const std::optional<bool> holds = Runner::EvaluateCondition(condition, context, &fault);
    if (holds.has_value() != (fault == Runner::EConditionFault::None))
        Finding("a condition's answer and its fault disagree");
}

void ExerciseInstallation(Handle install)
{
    SessionProperties(install);
    const Handle database = GetActiveDatabase(install);
    const std::vector<CTableRows> tables = ReadTables(database);
    CloseHandle(database);
    // Every text formatted, on its own and with the row as its fields.
    const Handle record = CreateRecord(4);
    for (const CTableRows& table : tables)
        for (const auto& row : table.rows) {
            for (std::size_t i = 0; i < row.size() && i < 4; ++i)
                RecordSetString(record, std::uint32_t(i + 1), row[i]);
            for (const std::u16string& text : row) {
                RecordSetString(record, 0, text);
                Text([&](char16_t* buffer, std::uint32_t* size) { return FormatRecord(install, record, buffer, size); });
            }
        }
    CloseHandle(record);
    for (const char* name : {"Component", "InstallUISequence", "InstallExecuteSequence"}) {
        const CTableRows* table = Find(tables, name);
        const std::size_t column = std::string_view(name) == "Component" ? 4 : 1;
        for (const auto& row : table->rows)
            Evaluate(install, row[column]);
    }
    const CTableRows& directories = *Find(tables, "Directory");
    auto folders = [&] {
        for (const auto& row : directories.rows) {
            Text([&](char16_t* buffer, std::uint32_t* size) { return GetTargetPath(install, row[0], buffer, size); });
            Text([&](char16_t* buffer, std::uint32_t* size) { return GetSourcePath(install, row[0], buffer, size); });
        }
    };
    folders();
    Cost(install);
    folders();
    if (!directories.rows.empty()) {
        SetTargetPath(install, directories.rows.front()[0], u"/fuzz/moved");
        folders();
    }
    for (const char* name : {"Feature", "Component"}) {
        const bool feature = std::string_view(name) == "Feature";
        for (const auto& row : Find(tables, name)->rows) {
            int installed = 0, action = 0;
            if (feature) {
                GetFeatureState(install, row[0], &installed, &action);
                SetFeatureState(install, row[0], StateAbsent);
            } else {
                GetComponentState(install, row[0], &installed, &action);
                SetComponentState(install, row[0], StateLocal);
            }
        }
    }
    for (const char* name : {"Component", "InstallUISequence", "InstallExecuteSequence"}) {
        const std::size_t column = std::string_view(name) == "Component" ? 4 : 1;
        for (const auto& row : Find(tables, name)->rows)
            Evaluate(install, row[column]);
    }
}

} // namespace

void ExercisePackage(const std::string& package, const std::vector<std::string>& transforms)
{
    SetUpProcess();
    try {
        Handle database = 0;
        if (OpenDatabase(package, &database) == Success) {
            ReadTables(database);
            CloseHandle(database);
        }
        Handle install = 0;
        if (OpenInstallation(package, transforms, {{u"ADDLOCAL", u"ALL"}}, &install) == Success) {
            ExerciseInstallation(install);
            CloseHandle(install);
        }
    } catch (const std::exception& error) {
        Finding(error.what());
    }
}

} // namespace Fuzzing
