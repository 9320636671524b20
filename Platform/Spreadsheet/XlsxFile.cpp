// The workbook written as an .xlsx file through libxlsxwriter.

#include "Workbook.h"

#include <Unicode/CLocale.h>
#include <Unicode/Utf.h>

#include <xlsxwriter.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace Spreadsheet {

namespace {

std::u16string SystemText(int error)
{
    char buffer[256];
    return Unicode::Utf8ToUtf16(strerror_r(error, buffer, sizeof buffer));
}

// A new, empty file beside the target that no other save uses; empty with
// the reason set when none can be made.
std::string CreateSideFile(const std::string& target, std::u16string& reason)
{
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path path(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = (path.parent_path() / ("." + path.filename().string() + "." +
                                                         std::to_string(getpid()) + "-" +
                                                         std::to_string(counter++) + ".tmp"))
                                     .string();
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return name;
        }
        if (errno != EEXIST) {
            reason = SystemText(errno);
            return {};
        }
    }
    reason = SystemText(EEXIST);
    return {};
}

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The format reads "_xHHHH_" as the character HHHH: a text that holds such
// a sequence has its "_" written as "_x005F_" to arrive as it was.
std::string CellText(const std::u16string& text)
{
    std::u16string kept;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool escapeLike = text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' &&
                                IsHexDigit(text[i + 2]) && IsHexDigit(text[i + 3]) && IsHexDigit(text[i + 4]) &&
                                IsHexDigit(text[i + 5]) && text[i + 6] == u'_';
        kept += escapeLike ? std::u16string_view(u"_x005F_") : std::u16string_view(&text[i], 1);
    }
    return Unicode::Utf16ToUtf8Lenient(kept);
}

// Writes the workbook into the file; empty on success, else the reason.
std::u16string WriteWorkbook(const CWorkbook& book, const std::string& file)
{
    lxw_workbook_options options{};
    lxw_workbook* workbook = workbook_new_opt(file.c_str(), &options);
    if (!workbook)
        return SystemText(ENOMEM);
    // The library prints the sheets' numbers (margins, widths) with printf.
    Unicode::CCLocaleScope cLocale;
    lxw_error error = LXW_NO_ERROR;
    for (size_t i = 0; i < book.sheets.size() && error == LXW_NO_ERROR; ++i) {
        const CSheet& sheet = *book.sheets[i];
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, Unicode::Utf16ToUtf8Lenient(sheet.name).c_str());
        if (!worksheet) {
            error = LXW_ERROR_PARAMETER_VALIDATION;
            break;
        }
        if (i == book.active)
            worksheet_activate(worksheet);
        for (const auto& [cell, text] : sheet.cells) {
            error = worksheet_write_string(worksheet, lxw_row_t(cell.first - 1), lxw_col_t(cell.second - 1),
                                           CellText(text).c_str(), nullptr);
            if (error != LXW_NO_ERROR)
                break;
        }
    }
    // Closing writes the file, and frees the workbook in every case.
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closed;
    return error == LXW_NO_ERROR ? std::u16string() : Unicode::Utf8ToUtf16(lxw_strerror(error));
}

// The file's data on the disk before it replaces another.
std::u16string Flush(const std::string& file)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemText(errno);
    const int failed = fsync(fd) != 0 ? errno : 0;
    close(fd);
    return failed ? SystemText(failed) : std::u16string();
}

} // namespace

std::u16string SaveXlsx(const CWorkbook& book, const std::u16string& path)
{
    // A name with a lone surrogate has no file name here.
    const std::optional<std::string> name = Unicode::Utf16ToUtf8(path);
    if (!name || name->empty())
        return SystemText(EINVAL);
    const std::string& target = *name;
    std::u16string reason;
    const std::string side = CreateSideFile(target, reason);
    if (side.empty())
        return reason;
    reason = WriteWorkbook(book, side);
    if (reason.empty())
        reason = Flush(side);
    if (reason.empty() && rename(side.c_str(), target.c_str()) != 0)
        reason = SystemText(errno);
    if (!reason.empty())
        unlink(side.c_str());
    return reason;
}

} // namespace Spreadsheet
