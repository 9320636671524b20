#pragma once
// Records the form document keeps: one entry of its error list, and one
// spreadsheet-export instruction gathered while the form's script exports.

#include "PointerArray.h"
#include "UnicodeString.h"

#include <cstdint>

struct CFieldRef {
    int32_t page = 0;  // document-page index
    int32_t field = 0; // field index within that page's layout
    friend bool operator==(const CFieldRef&, const CFieldRef&) = default;
};

class CFormError {
public:
    enum TLevel : int { Warning = 0, Error = 1, CriticalError = 2 };

    NObj::CArray<CFieldRef> fields;
    int level = Error;
    NObj::CUnicodeString message;

    friend bool operator==(const CFormError& a, const CFormError& b)
    {
        if (a.level != b.level || !(a.message == b.message) || a.fields.Size() != b.fields.Size())
            return false;
        for (int i = 0; i < a.fields.Size(); ++i)
            if (!(a.fields[i] == b.fields[i]))
                return false;
        return true;
    }
};

struct CXlsExpInstruction {
    NObj::CUnicodeString sheetName;
    int column = 0; // 1 to 256
    int row = 0;    // 1 to 65535
    bool flag = false;
    NObj::CUnicodeString pageTemplateName;
    int pageNumber = 0;
    NObj::CUnicodeString fieldName;
    NObj::CUnicodeString text;
};
