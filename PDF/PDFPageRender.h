#pragma once
// Pages of the own reader rendered by the converter program into a
// temporary image file.

#include "PDFConverterProgram.h"
#include "PDFImage.h"

#include "UnicodeString.h"

#include <memory>

// The converter writes the page into the new image's temporary file.
std::unique_ptr<CPDFImage> RenderPage(const NObj::CUnicodeString& pdfPath, int page, bool grey, int resolution);
