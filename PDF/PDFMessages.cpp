#include "PDFMessages.h"

#include <mutex>
#include <set>
#include <string>

const NObj::CError ERR_PDF_INVALID_PDF_FILE(u"ERR_PDF_INVALID_PDF_FILE", 1,
                                            u"The file %0 is not a valid PDF file, or it is damaged.");
const NObj::CError ERR_PDF_UNKNOWN_ERROR(u"ERR_PDF_UNKNOWN_ERROR", 1,
                                         u"An unknown error occurred while reading the PDF file %0.");
const NObj::CError ERR_PDF_ENCRYPTED(u"ERR_PDF_ENCRYPTED", 1,
                                     u"The PDF file %0 is protected by a password.");
const NObj::CError ERR_PDF_OPERATION_NOT_PERMITTED(u"ERR_PDF_OPERATION_NOT_PERMITTED", 1,
                                                   u"The PDF file %0 does not permit this operation.");
const NObj::CError ERR_PDF_INVALID_GSDLL_VERSION(u"ERR_PDF_INVALID_GSDLL_VERSION", 1,
                                                 u"The Ghostscript library %0 is missing or too old.");
const NObj::CError ERR_PDF_INVALID_COMPACT_FONT_FILE(u"ERR_PDF_INVALID_COMPACT_FONT_FILE", 0,
                                                     u"A font embedded in the PDF file is damaged.");

void ThrowInvalidPDFFile(const NObj::CUnicodeString& path)
{
    ThrowPDFCheck(ERR_PDF_INVALID_PDF_FILE, path);
}

bool IsInvalidPDFFile(const NObj::CException* e)
{
    const auto* check = dynamic_cast<const NObj::CCheckException*>(e);
    return check && &check->Error() == &ERR_PDF_INVALID_PDF_FILE;
}

void ThrowPDFCheck(const NObj::CError& error, const NObj::CUnicodeString& param)
{
    throw new NObj::CCheckException(error, param, NObj::CUnicodeString(), NObj::CUnicodeString());
}

namespace {

// An internal error keeps its source name as a pointer: kept here, the name
// outlives the converter library that raised it.
const char16_t* keptSourceName(const char16_t* file)
{
    static std::mutex lock;
    static std::set<std::u16string> names;
    const std::lock_guard<std::mutex> guard(lock);
    return names.insert(file).first->c_str();
}

} // namespace

void ThrowPDFStructureError(const char16_t* file, long line)
{
    throw new NObj::CInternalError(NObj::ieAssert, keptSourceName(file), line, 0);
}
