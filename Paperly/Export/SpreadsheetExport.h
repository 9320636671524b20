#pragma once
// The spreadsheet export: a list of export instructions written into a new
// workbook of the spreadsheet application, saved beside the form's data and
// left open for the user.

#include "FormError.h"

#include "Messages.h"
#include "PointerArray.h"
#include "UnicodeString.h"

#include <Spreadsheet/Application.h>

#include <cstdint>
#include <string_view>

class CFormFile;

extern NObj::CMessage MSG_QW_EXPORT_TO_EXCEL;
extern NObj::CMessage MSG_QW_XLSEXPINS_ERROR;
extern NObj::CMessage MSG_QW_XLSEXPINS_EXCEL_BUSY;

// String resources of the failure's details.
constexpr int kStringCantOpenExcel = 59436;
constexpr int kStringUnknownError = 59422;

// The workbook of the form: named after its data file, else after the form
// file, in that file's folder, with the extension ".xlsx".
NObj::CUnicodeString ExportWorkbookPath(const CFormFile& form);

// Each sheet's instructions go into one block of cells from their lowest row
// and column, a later instruction for a cell replacing an earlier one; the
// sheets stand in the order of their names' first appearance. 1 when the
// workbook was saved and shown; 0 after MSG_QW_XLSEXPINS_ERROR told the
// user why not.
int RunSpreadsheetExport(const NObj::CArray<CXlsExpInstruction>& instructions, const NObj::CUnicodeString& path,
                         std::u16string_view progId = Spreadsheet::kProgId);

// The detail MSG_QW_XLSEXPINS_ERROR shows for a failure with the code and,
// from the spreadsheet application, its own text (empty for others).
NObj::CUnicodeString ExportErrorDetail(int32_t code, const NObj::CUnicodeString& ownText);
