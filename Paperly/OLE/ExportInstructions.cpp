/*
 * Gives scripts access to the list of spreadsheet-export instructions held by the current form.
 * The object keeps no list of its own: its members reach the form's list through Instructions, so
 * a form must be current whenever one is used. Add checks an instruction before storing it, access
 * by index goes through IndexArg, and RunExport passes the instructions on with the workbook path.
 */
#include "ExportInstructions.h"

#include "VBScriptRunner.h"

#include "FormFile.h"
#include "SpreadsheetExport.h"

#include "Exceptions.h"

using Automation::CVariant;
using NObj::CUnicodeString;
using namespace ScriptObjects;

NObj::CError MSG_QW_XLSEXPINS_INVALID_CHARS_OF_SHEET(u"MSG_QW_XLSEXPINS_INVALID_CHARS_OF_SHEET", 0);
NObj::CError MSG_QW_XLSEXPINS_TOO_LARGE_SHEET_NAME(u"MSG_QW_XLSEXPINS_TOO_LARGE_SHEET_NAME", 0);

namespace {

// Returns a reference, so additions and deletions through it change the form's own list.
NObj::CArray<CXlsExpInstruction>& Instructions()
{
    CFormFile* form = CurrentForm();
    NOBJ_PRESUME(form != nullptr);
    return form->GetExportInstructions();
}

// An index from 0 to Count - 1, else ERR_QW_INVALID_INDEX.
int IndexArg(TArgs args)
{
    // With three instructions, 0 to 2 pass and 3 raises; with an empty list every index raises. A
    // missing argument is reported by LongArg as a wrong argument count.
    const int32_t index = LongArg(args, 0);
    if (index < 0 || index >= Instructions().Size())
        Raise(ERR_QW_INVALID_INDEX);
    return index;
}

const CXlsExpInstruction& At(TArgs args)
{
    return Instructions()[IndexArg(args)];
}

// Characters a spreadsheet refuses in a sheet's name.
bool IsForbiddenInSheetName(char16_t c)
{
    return CUnicodeString(u"*?:\\/[]").CharPos(c) >= 0;
}

CVariant Add(TArgs args)
{
    // Built apart from the list and appended only after the checks, so a refused call leaves the
    // list as it was. The script passes the column before the row.
    CXlsExpInstruction instruction;
    instruction.sheetName = StringArg(args, 0);
    instruction.column = LongArg(args, 1);
    instruction.row = LongArg(args, 2);
    instruction.text = StringArg(args, 3);
    for (int i = 0; i < instruction.sheetName.Length(); ++i)
        if (IsForbiddenInSheetName(instruction.sheetName[i]))
            Raise(MSG_QW_XLSEXPINS_INVALID_CHARS_OF_SHEET);
    // A name of 29 characters passes and one of 30 raises. The characters are checked first, so a
    // long name with a forbidden character gets the character error.
    if (instruction.sheetName.Length() > CExportInstructions::kMaxSheetName)
        Raise(MSG_QW_XLSEXPINS_TOO_LARGE_SHEET_NAME);
    if (instruction.row < 1 || instruction.row > 65535 || instruction.column < 1 || instruction.column > 256)
        Raise(ERR_QW_INVALID_PARAMETER_VALUE);
    Instructions().Add(instruction);
    return CVariant();
}

} // namespace

CExportInstructions::CExportInstructions()
{
    DefineReadOnly(u"Count", 70, [] { return CVariant(int32_t(Instructions().Size())); });
    // Defined as a property although it changes the list, so it takes no arguments and cannot be
    // assigned to. It returns 1 even if the list was already empty.
    DefineReadOnly(u"DeleteAll", 71, [] {
        Instructions().DeleteAll();
        return CVariant(int32_t(1));
    });
    // The export works on a copy: the list stays as it is.
    DefineReadOnly(u"RunExport", 72, [] {
        const NObj::CArray<CXlsExpInstruction> instructions = Instructions();
        return CVariant(int32_t(RunSpreadsheetExport(instructions, ExportWorkbookPath(*CurrentForm()))));
    });
    DefineMethod(u"Add", 73, 4, Add);
    DefineMethod(u"Delete", 74, 1, [](TArgs args) {
        Instructions().DeleteAt(IndexArg(args));
        return CVariant();
    });
    DefineMethod(u"GetSheetName", 75, 1, [](TArgs args) { return CVariant(Text(At(args).sheetName)); });
    DefineMethod(u"GetRow", 76, 1, [](TArgs args) { return CVariant(int32_t(At(args).column)); });
    DefineMethod(u"GetCol", 77, 1, [](TArgs args) { return CVariant(int32_t(At(args).row)); });
    DefineMethod(u"GetText", 78, 1, [](TArgs args) { return CVariant(Text(At(args).text)); });
}
