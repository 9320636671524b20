#pragma once
// The folder of the PDF library's files (PDF.so, the converter library and
// libPDFCommon.so lie side by side), where they read their ini files and
// find the converter library; a test may point it elsewhere.

#include "UnicodeString.h"

// With its trailing separator.
NObj::CUnicodeString GetPDFLibraryFolder();
// An empty folder goes back to the library's own.
void SetPDFLibraryFolder(const NObj::CUnicodeString& folder);
