#pragma once
// The stored page texts of the PDF seeds, apart from the form's headers:
// both libraries name a list interface alike.

#include <string>

namespace Fuzzing {

// The page text and auxiliary information that the PDF reader gives of the
// first page of a few files of CORPUS/Pdf, as the form stores them, into
// CORPUS/PdfPageText.
void WritePdfPageTextSeeds(const std::string& corpus);

} // namespace Fuzzing
