#include "Workbook.h"

#include <Automation/Dispatch.h>
#include <Automation/Errors.h>

namespace Spreadsheet {

std::optional<EText> SheetNameFault(std::u16string_view name)
{
    if (name.empty())
        return EText::SheetNameEmpty;
    if (name.size() > kMaxSheetName)
        return EText::SheetNameTooLong;
    if (name.find_first_of(u"*?:\\/[]") != std::u16string_view::npos)
        return EText::SheetNameCharacters;
    if (name.front() == u'\'' || name.back() == u'\'')
        return EText::SheetNameApostrophe;
    return std::nullopt;
}

std::optional<EText> CWorkbook::NameFault(const CSheet& sheet, std::u16string_view name) const
{
    if (const std::optional<EText> fault = SheetNameFault(name))
        return fault;
    for (const std::shared_ptr<CSheet>& other : sheets)
        if (other.get() != &sheet && Automation::NamesEqual(other->name, name))
            return EText::SheetNameTaken;
    return std::nullopt;
}

std::shared_ptr<CSheet> CWorkbook::AddSheet(size_t position)
{
    auto sheet = std::make_shared<CSheet>();
    // The next number whose name no sheet has taken.
    do
        sheet->name = u"Sheet" + Automation::FromUtf8(std::to_string(nextSheetNumber++));
    while (NameFault(*sheet, sheet->name));
    sheets.insert(sheets.begin() + std::ptrdiff_t(position), sheet);
    return sheet;
}

} // namespace Spreadsheet
