#pragma once
// The spreadsheet application that the export drives through automation: an
// application object with only the members a workbook export calls.
//
//   Application: Visible, Workbooks
//   Workbooks:   Add(template)               -4167 or missing: one worksheet
//   Workbook:    Sheets, SaveAs(file, format, password, ...), Saved
//   Sheets:      Item(index or name), Count, Add()   Add puts a new sheet in
//                front of the active one and makes it active
//   Worksheet:   Name, Cells
//   Range:       Item(row, column), Resize(rows, columns), Value2 (write)
//
// Workbooks live in memory; SaveAs writes an .xlsx file, into a file beside
// the target that is renamed over it once complete. Failures are thrown as
// Automation::CAutomationException carrying the text of the failure.

#include <Automation/Dispatch.h>

#include <functional>
#include <string>
#include <string_view>

namespace Spreadsheet {

// The programmatic identifier the application answers to.
inline constexpr std::u16string_view kProgId = u"Excel.Application";
// The code of an identifier that names no application.
inline constexpr int32_t kClassNotRegistered = int32_t(0x800401F3u);
// Template of a workbook with one worksheet.
inline constexpr int32_t kTemplateWorksheet = -4167;
// File format of an .xlsx workbook.
inline constexpr int32_t kFormatOpenXml = 51;

// What the format refuses; each failure has a code of its own.
inline constexpr size_t kMaxSheetName = 31;
inline constexpr size_t kMaxCellText = 32767;
inline constexpr int32_t kMaxRows = 1048576;
inline constexpr int32_t kMaxColumns = 16384;

// The failures the application reports with a text of its own. The host
// gives each its text in the user's language (%0, %1 are filled in);
// without one the English text below stands.
enum class EText {
    SheetNameEmpty,      // "A sheet name cannot be empty."
    SheetNameTooLong,    // "The sheet name %0 is longer than 31 characters."
    SheetNameCharacters, // "The sheet name %0 holds one of the characters * ? : \ / [ ]."
    SheetNameApostrophe, // "The sheet name %0 begins or ends with an apostrophe."
    SheetNameTaken,      // "The workbook has a sheet named %0 already."
    TextTooLong,         // "A cell cannot hold a text of more than 32767 characters."
    CannotSave,          // "The workbook cannot be saved as %0: %1"
};

// The code a failure of the text is thrown with.
int32_t ErrorCode(EText text);
std::u16string EnglishText(EText text);

struct CHost {
    // Opens a saved workbook for the user once the application is made
    // visible; nothing opens without it.
    std::function<void(const std::u16string& path)> openFile;
    // The text of a failure, with %0 and %1 where its details go.
    std::function<std::u16string(EText text)> text;
};

// The application the identifier names (letter case aside); anything else
// throws kClassNotRegistered. The object starts invisible.
Automation::CDispatchPtr CreateApplication(std::u16string_view progId, CHost host = {});

} // namespace Spreadsheet
