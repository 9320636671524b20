#pragma once
// The named item "ExportInstructions": the running script's form's list of
// spreadsheet-export instructions (sheet, column, row, text), filled and
// read by the script. Indices run from 0.

#include "OLEObjects.h"

extern NObj::CError MSG_QW_XLSEXPINS_INVALID_CHARS_OF_SHEET;
extern NObj::CError MSG_QW_XLSEXPINS_TOO_LARGE_SHEET_NAME;

class CExportInstructions : public CAutomationObject {
public:
    CExportInstructions();

    // Longest sheet name an instruction may carry.
    static constexpr int kMaxSheetName = 29;
};
