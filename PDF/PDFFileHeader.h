#pragma once
// Whether a file is a PDF file: blanks, then "%PDF-", at its start.

#include "UnicodeString.h"

// Reads at most 2048 bytes; a file that cannot be opened raises the
// foundation's file exception.
bool HasPDFHeader(const NObj::CUnicodeString& path);
