/*
 * Turns a list of cell instructions into a saved workbook by driving the spreadsheet application
 * through automation calls. RunSpreadsheetExport starts the application and hands it to Export,
 * which sorts the instructions into sheets with GroupBySheet, writes each sheet as one array made
 * by Block, then saves and shows the workbook. An exception caught on the way becomes, through
 * ExportErrorDetail, the detail of one message box and the result 0. ExportWorkbookPath is not
 * called here: the caller passes the path in.
 */
#include "SpreadsheetExport.h"

#include "FormFile.h"
#include "LongOperation.h"
#include "OLEObjects.h"
#include "WindowServices.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "MessageHandlers.h"
#include "ResourceInfo.h"

#include <Spreadsheet/DispatchDriver.h>

#include <algorithm>
#include <vector>

using Automation::CVariant;
using NObj::CUnicodeString;
using Spreadsheet::CDispatchDriver;
using Spreadsheet::EText;
using ScriptObjects::Text;

NObj::CMessage MSG_QW_EXPORT_TO_EXCEL(u"MSG_QW_EXPORT_TO_EXCEL", 0);
NObj::CMessage MSG_QW_XLSEXPINS_ERROR(u"MSG_QW_XLSEXPINS_ERROR", 1);
NObj::CMessage MSG_QW_XLSEXPINS_EXCEL_BUSY(u"MSG_QW_XLSEXPINS_EXCEL_BUSY", 0,
                                           u"The spreadsheet application does not respond or is busy with another "
                                           u"process.");

namespace {

NObj::CMessage MSG_QW_XLSEXPINS_SHEET_NAME_EMPTY(u"MSG_QW_XLSEXPINS_SHEET_NAME_EMPTY", 0);
NObj::CMessage MSG_QW_XLSEXPINS_SHEET_NAME_TOO_LONG(u"MSG_QW_XLSEXPINS_SHEET_NAME_TOO_LONG", 1);
NObj::CMessage MSG_QW_XLSEXPINS_SHEET_NAME_CHARACTERS(u"MSG_QW_XLSEXPINS_SHEET_NAME_CHARACTERS", 1);
NObj::CMessage MSG_QW_XLSEXPINS_SHEET_NAME_APOSTROPHE(u"MSG_QW_XLSEXPINS_SHEET_NAME_APOSTROPHE", 1);
NObj::CMessage MSG_QW_XLSEXPINS_SHEET_NAME_TAKEN(u"MSG_QW_XLSEXPINS_SHEET_NAME_TAKEN", 1);
NObj::CMessage MSG_QW_XLSEXPINS_TEXT_TOO_LONG(u"MSG_QW_XLSEXPINS_TEXT_TOO_LONG", 0);
NObj::CMessage MSG_QW_XLSEXPINS_CANT_SAVE_WORKBOOK(u"MSG_QW_XLSEXPINS_CANT_SAVE_WORKBOOK", 2);

// HRESULTs of a spreadsheet application that is busy or does not answer.
constexpr int32_t kCallRejected = int32_t(0x800401A8u);
constexpr int32_t kApplicationBusy = int32_t(0x800AC472u);

// The application's failures in the user's language.
std::u16string ApplicationText(EText text)
{
    const NObj::CMessage* message = nullptr;
    // There is no default case: a value without a message leaves the pointer null. The message is
    // returned without SubstParam, so its parameters are not filled in here.
    switch (text) {
    case EText::SheetNameEmpty: message = &MSG_QW_XLSEXPINS_SHEET_NAME_EMPTY; break;
    case EText::SheetNameTooLong: message = &MSG_QW_XLSEXPINS_SHEET_NAME_TOO_LONG; break;
    case EText::SheetNameCharacters: message = &MSG_QW_XLSEXPINS_SHEET_NAME_CHARACTERS; break;
    case EText::SheetNameApostrophe: message = &MSG_QW_XLSEXPINS_SHEET_NAME_APOSTROPHE; break;
    case EText::SheetNameTaken: message = &MSG_QW_XLSEXPINS_SHEET_NAME_TAKEN; break;
    case EText::TextTooLong: message = &MSG_QW_XLSEXPINS_TEXT_TOO_LONG; break;
    case EText::CannotSave: message = &MSG_QW_XLSEXPINS_CANT_SAVE_WORKBOOK; break;
    }
    // Without one the application's English text stands.
    return message ? Text(message->UnicodeStr()) : std::u16string();
}

// The instructions of one sheet and the rows and columns they span.
struct CSheetGroup {
    CUnicodeString name;
    // Both ends are inclusive, so a span counts high - low + 1 rows or columns.
    int lowColumn = 0, highColumn = 0, lowRow = 0, highRow = 0;
    // Indexes into the instruction list, in ascending order; Block relies on that order to let the
    // later text for a cell win.
    std::vector<int> members;
};

// Groups by exact sheet name, in the order the names first appear.
std::vector<CSheetGroup> GroupBySheet(const NObj::CArray<CXlsExpInstruction>& instructions)
{
    std::vector<CSheetGroup> groups;
    for (int i = 0; i < instructions.Size(); ++i) {
        const CXlsExpInstruction& instruction = instructions[i];
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const CSheetGroup& g) { return g.name == instruction.sheetName; });
        if (group == groups.end()) {
            // The bounds start at the instruction's own cell; starting from 0 they would pull
            // every block to row and column 0. The iterator is taken from insert because growth of
            // the vector invalidates the old one. Cells (column 1, row 1) and (column 3, row 2)
            // end as columns 1 to 3 and rows 1 to 2.
            group = groups.insert(groups.end(), CSheetGroup{instruction.sheetName, instruction.column,
                                                            instruction.column, instruction.row, instruction.row, {}});
        }
        group->lowColumn = std::min(group->lowColumn, instruction.column);
        group->highColumn = std::max(group->highColumn, instruction.column);
        group->lowRow = std::min(group->lowRow, instruction.row);
        group->highRow = std::max(group->highRow, instruction.row);
        group->members.push_back(i);
    }
    return groups;
}

// The group's texts as one array of its rows and columns.
CVariant Block(const CSheetGroup& group, const NObj::CArray<CXlsExpInstruction>& instructions)
{
    // The array covers the whole rectangle, not just the named cells: texts for A1 and C2 make 2
    // rows by 3 columns with four elements left empty. Two instructions far apart on one sheet
    // therefore cost memory for everything between them.
    Automation::CVariantArray block(
        {{0, group.highRow - group.lowRow + 1}, {0, group.highColumn - group.lowColumn + 1}});
    for (int i : group.members) {
        // Row first, then column, both counted from the block's lowest cell: C2 in a block
        // starting at A1 is {1, 2}.
        const int32_t at[] = {instructions[i].row - group.lowRow, instructions[i].column - group.lowColumn};
        block.At(at) = CVariant(Text(instructions[i].text));
    }
    return CVariant(std::move(block));
}

void Export(const CDispatchDriver& application, const NObj::CArray<CXlsExpInstruction>& instructions,
            const CUnicodeString& path)
{
    const std::vector<CSheetGroup> groups = GroupBySheet(instructions);
    application.Put(u"Visible", false);
    const CDispatchDriver book =
        application.Object(u"Workbooks").Object(u"Add", {int32_t(Spreadsheet::kTemplateWorksheet)});
    // The new workbook's own first sheet serves the last group. With no instructions the loop
    // below does not run and this sheet is saved as it is.
    CDispatchDriver sheet = book.Object(u"Sheets").Object(u"Item", {int32_t(1)});
    // From the last group to the first, each new sheet in front of the
    // last: the sheets end in the order of the groups.
    for (size_t g = groups.size(); g-- > 0;) {
        const CSheetGroup& group = groups[g];
        // Naming runs from the last group, so when the application takes two names for the same,
        // as with "Tax" and a later "tax", the later one is set first and the earlier one is
        // refused.
        sheet.Put(u"Name", Text(group.name));
        sheet.Object(u"Cells")
            .Object(u"Item", {int32_t(group.lowRow), int32_t(group.lowColumn)})
            .Object(u"Resize", {int32_t(group.highRow - group.lowRow + 1), int32_t(group.highColumn - group.lowColumn + 1)})
            .Put(u"Value2", Block(group, instructions));
        // Added only while another group waits; otherwise an empty sheet would be left at the
        // front.
        if (g > 0)
            sheet = book.Object(u"Sheets").Object(u"Add");
    }
    // A workbook that could not be saved is neither marked saved nor shown.
    book.Call(u"SaveAs", {Text(path), int32_t(Spreadsheet::kFormatOpenXml), u"", u"", false, false, int32_t(1)});
    book.Put(u"Saved", true);
    application.Put(u"Visible", true);
}

} // namespace

CUnicodeString ExportWorkbookPath(const CFormFile& form)
{
    using namespace NObj::FileSystem;
    // With data in "data/Filled.qwdata" the result is "data/Filled.xlsx"; with no data file, a
    // form in "forms" named "Scripted" gives "forms/Scripted.xlsx".
    const CUnicodeString& source = form.GetDataFilePath().IsEmpty() ? form.GetPath() : form.GetDataFilePath();
    return MakePath(GetDrive(source), GetPath(source), GetName(source), u".xlsx");
}

CUnicodeString ExportErrorDetail(int32_t code, const CUnicodeString& ownText)
{
    CUnicodeString detail;
    // If the string cannot be loaded, the code goes on to the application's own text or the
    // unknown error.
    if (code == Spreadsheet::kClassNotRegistered && NObj::LoadStringW(kStringCantOpenExcel, detail))
        return detail;
    // Tested before the own text, so a busy application gets the same wording whatever text it
    // sent.
    if (code == kCallRejected || code == kApplicationBusy)
        return MSG_QW_XLSEXPINS_EXCEL_BUSY.UnicodeStr();
    if (!ownText.IsEmpty())
        return ownText;
    NObj::LoadStringW(kStringUnknownError, detail);
    return detail;
}

int RunSpreadsheetExport(const NObj::CArray<CXlsExpInstruction>& instructions, const CUnicodeString& path,
                         std::u16string_view progId)
{
    CLongOperation operation(MSG_QW_EXPORT_TO_EXCEL.UnicodeStr(), true);
    // Declared outside the try block so that it is still there after a failure. It stays empty
    // when the application could not be created.
    CDispatchDriver application;
    CUnicodeString detail;
    try {
        Spreadsheet::CHost host;
        host.openFile = [](const std::u16string& saved) { GetWindowServices().OpenFile(Text(saved)); };
        host.text = ApplicationText;
        application = CDispatchDriver(Spreadsheet::CreateApplication(progId, host));
        Export(application, instructions, path);
        return 1;
    } catch (const Automation::CAutomationException& e) {
        detail = ExportErrorDetail(e.Code(), Text(e.Description()));
    } catch (NObj::CException* e) {
        // Only a COM exception carries a result code; others pass 0, which ends as the unknown
        // error. The code is read before Delete, since the exception arrives by pointer and is
        // released here.
        const auto* com = dynamic_cast<const NObj::CCOMException*>(e);
        detail = ExportErrorDetail(com ? int32_t(com->Result()) : 0, CUnicodeString());
        e->Delete();
    } catch (const std::exception&) {
        detail = ExportErrorDetail(0, CUnicodeString());
    }
    // The user sees the application with what it holds.
    if (application) {
        // A second failure here is dropped, so that the message about the first one still reaches
        // the user.
        try {
            application.Put(u"Visible", true);
        } catch (const Automation::CAutomationException&) {
        }
    }
    // Ended before the message box, which waits for the user.
    operation.Stop();
    NObj::MessageBoxW(MSG_QW_XLSEXPINS_ERROR.SubstParam(detail), NObj::mbIconStop);
    return 0;
}
