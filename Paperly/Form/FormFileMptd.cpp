// Reading a form package.

#include "FormFile.h"

bool CFormFile::LoadMptd(const NObj::CUnicodeString&, bool)
{
    return false;
}
