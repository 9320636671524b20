#pragma once
// The workbook as the application keeps it in memory: sheets in their order,
// each with the texts of its cells.

#include "Spreadsheet/Application.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Spreadsheet {

struct CSheet {
    std::u16string name;
    // (row, column), both from 1; an empty text is no cell.
    std::map<std::pair<int32_t, int32_t>, std::u16string> cells;
};

struct CWorkbook {
    std::vector<std::shared_ptr<CSheet>> sheets;
    size_t active = 0;
    bool saved = false;
    // The file the workbook was last saved as; empty before.
    std::u16string savedPath;
    // Sheets the application names itself are "Sheet" and this number.
    int nextSheetNumber = 1;

    // A new sheet named by the application, at the position.
    std::shared_ptr<CSheet> AddSheet(size_t position);
    // What refuses the name for the sheet, or nothing.
    std::optional<EText> NameFault(const CSheet& sheet, std::u16string_view name) const;
};

// What the format refuses in any sheet's name.
std::optional<EText> SheetNameFault(std::u16string_view name);

// Writes the workbook as an .xlsx file: first into a file beside the target,
// which then replaces it. Empty on success, else the reason.
std::u16string SaveXlsx(const CWorkbook& book, const std::u16string& path);

} // namespace Spreadsheet
