// The native form file.

#include "FormFile.h"

#include "Archive.h"
#include "Exceptions.h"

using NObj::CUnicodeString;

bool CFormFile::Save(const CUnicodeString& path)
{
    try {
        WriteBinary(path);
        m_path = path;
        ClearModified();
        return true;
    } catch (NObj::CException* e) {
        e->Warning();
        e->Delete();
        return false;
    }
}

void CFormFile::WriteBinary(const CUnicodeString&)
{
    NObj::GenerateCheck(ERR_QW_FORM_FORMAT_NOT_SUPPORTED);
}

void CFormFile::Serialize(NObj::CArchive&, int)
{
    NObj::GenerateCheck(ERR_QW_FORM_FORMAT_NOT_SUPPORTED);
}
