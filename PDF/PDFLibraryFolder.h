#pragma once
// The folder of the PDF library's own file, where it reads its ini files and
// finds the converter library; a test may point it elsewhere.

#include "UnicodeString.h"

// With its trailing separator.
NObj::CUnicodeString GetPDFLibraryFolder();
// An empty folder goes back to the library's own.
void SetPDFLibraryFolder(const NObj::CUnicodeString& folder);
