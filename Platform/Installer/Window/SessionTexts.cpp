#include "SessionTexts.h"

#include "Installer/Installer.h"

#include <functional>

namespace Installer::Window {

namespace {

// A call with the platform's buffer and count: once to learn the size, once to fill.
std::optional<std::u16string> Fetched(const std::function<std::uint32_t(char16_t*, std::uint32_t*)>& call)
{
    std::uint32_t size = 0;
    char16_t none[1] = {};
    std::uint32_t status = call(none, &size);
    if (status == Success)
        return std::u16string();
    if (status != MoreData)
        return std::nullopt;
    std::u16string text(size + 1, u'\0');
    size += 1;
    if (call(text.data(), &size) != Success)
        return std::nullopt;
    text.resize(size);
    return text;
}

class CHandle {
public:
    explicit CHandle(Handle handle = 0) : m_handle(handle) {}
    ~CHandle()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    Handle* Out() { return &m_handle; }
    Handle Get() const { return m_handle; }

private:
    Handle m_handle;
};

std::u16string FieldText(Handle record, std::uint32_t field)
{
    return Fetched([&](char16_t* buffer, std::uint32_t* size) { return RecordGetString(record, field, buffer, size); })
        .value_or(std::u16string());
}

} // namespace

std::u16string PropertyOf(SessionHandle install, std::u16string_view name)
{
    return Fetched([&](char16_t* buffer, std::uint32_t* size) { return GetProperty(install, name, buffer, size); })
        .value_or(std::u16string());
}

std::u16string Formatted(SessionHandle install, std::u16string_view text)
{
    CHandle record(CreateRecord(0));
    RecordSetString(record.Get(), 0, text);
    return Fetched([&](char16_t* buffer, std::uint32_t* size) { return FormatRecord(install, record.Get(), buffer, size); })
        .value_or(std::u16string(text));
}

std::optional<CPackageDialogRow> PackageDialogRow(SessionHandle install, std::u16string_view name)
{
    CHandle view;
    if (DatabaseOpenView(GetActiveDatabase(install), "SELECT Title, Text, Property, Width, Height, Attributes FROM Dialog WHERE Dialog = ?",
                         view.Out()) != Success)
        return std::nullopt;
    CHandle parameters(CreateRecord(1));
    RecordSetString(parameters.Get(), 1, name);
    CHandle row;
    if (ViewExecute(view.Get(), parameters.Get()) != Success || ViewFetch(view.Get(), row.Out()) != Success)
        return std::nullopt;
    CPackageDialogRow dialog{FieldText(row.Get(), 1), FieldText(row.Get(), 2), FieldText(row.Get(), 3)};
    dialog.width = RecordGetInteger(row.Get(), 4);
    dialog.height = RecordGetInteger(row.Get(), 5);
    const int attributes = RecordGetInteger(row.Get(), 6);
    dialog.lastPage = attributes != NullInteger && (attributes & kLastPageDialog) != 0;
    return dialog;
}

std::u16string FolderOf(SessionHandle install, std::u16string_view property)
{
    auto path = Fetched([&](char16_t* buffer, std::uint32_t* size) { return GetTargetPath(install, property, buffer, size); });
    return path && !path->empty() ? *path : PropertyOf(install, property);
}

void SetFolder(SessionHandle install, std::u16string_view property, std::u16string_view folder)
{
    if (SetTargetPath(install, property, folder) != Success)
        SetProperty(install, property, folder);
}

} // namespace Installer::Window
