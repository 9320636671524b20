#pragma once
// The library's messages, in both resource modules and with English texts of
// their own for a library used without them, and the two ways file data end a
// read: a damaged file, and bytes whose structure the reader cannot take.

#include "Exceptions.h"
#include "Messages.h"
#include "UnicodeString.h"

// %0: the path of the PDF file (empty where the reader does not know it).
extern const NObj::CError ERR_PDF_INVALID_PDF_FILE;
extern const NObj::CError ERR_PDF_UNKNOWN_ERROR;
extern const NObj::CError ERR_PDF_ENCRYPTED;
extern const NObj::CError ERR_PDF_OPERATION_NOT_PERMITTED;
// %0: the path of the Ghostscript library.
extern const NObj::CError ERR_PDF_INVALID_GSDLL_VERSION;
// An embedded compact font program that cannot be read.
extern const NObj::CError ERR_PDF_INVALID_COMPACT_FONT_FILE;

// Both are thrown directly rather than through the foundation's raisers, so
// that no stop mode turns a bad file into a stopped program: the extractor's
// operations catch them and give up the page or the document.

// The check error ERR_PDF_INVALID_PDF_FILE with the path.
[[noreturn]] void ThrowInvalidPDFFile(const NObj::CUnicodeString& path);
// A check error with its %0.
[[noreturn]] void ThrowPDFCheck(const NObj::CError& error, const NObj::CUnicodeString& param);
// Whether the exception is ERR_PDF_INVALID_PDF_FILE.
bool IsInvalidPDFFile(const NObj::CException* e);
// An internal error naming the source file and line.
[[noreturn]] void ThrowPDFStructureError(const char16_t* file, long line);

#define PDF_STRUCTURE_ERROR() ThrowPDFStructureError(NOBJ_WIDEN(__FILE__), __LINE__)
#define PDF_REQUIRE(expr)          \
    do {                           \
        if (!(expr))               \
            PDF_STRUCTURE_ERROR(); \
    } while (0)
