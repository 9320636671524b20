#include "PDFFileHeader.h"

#include "File.h"
#include "String.h"

#include <algorithm>

bool HasPDFHeader(const NObj::CUnicodeString& path)
{
    NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
    const int count = std::min(file.GetLength(), 2048);
    NObj::CString text;
    char* buffer = text.GetBuffer(count);
    const int read = file.Read(buffer, count);
    text.ReleaseBuffer(read < 0 ? 0 : read);
    if (read < count)
        return false;
    text.TrimLeft();
    return text.Left(5) == "%PDF-";
}
