#pragma once
// The converter program, one process per call: its folder comes from
// "SharedFiles.ini" beside the library, its options go as an argument
// vector, and its exit code becomes the library's errors.

#include "UnicodeString.h"

#include <chrono>
#include <string>
#include <vector>

struct CConverterPaths {
    NObj::CUnicodeString folder;
    // "pdf2bmp" in the folder.
    NObj::CUnicodeString program;
    // Ghostscript's library in the folder, named in messages.
    NObj::CUnicodeString library;
};

// Key "pdf2bmp" of section "Folders" of "SharedFiles.ini" in the library's
// folder, default ".\pdf2bmp"; relative to that folder, canonicalised.
CConverterPaths ReadConverterPaths(const NObj::CUnicodeString& libraryFolder);
// Read once beside the library, unless set (tests).
const CConverterPaths& GetConverterPaths();
void SetConverterPaths(const CConverterPaths& paths);

// The longest wait for one run; a test may shorten it.
extern std::chrono::milliseconds ConverterTimeout;

// The program's exit code, read as the signed byte it ends with; a program
// killed by a signal ends as -100. One that does not end within the timeout
// is killed with what it started, and ERR_PDF_UNKNOWN_ERROR names the PDF.
// The input, when given, is what the program reads on its standard input
// (a password: never on its command line, which other users can read).
int RunConverter(const NObj::CUnicodeString& program, const std::vector<std::string>& arguments,
                 const NObj::CUnicodeString& pdfPath, const std::string* input = nullptr);
// Raises the error the exit code stands for; nothing for 0.
void CheckConverterResult(int exitCode, const NObj::CUnicodeString& library, const NObj::CUnicodeString& pdfPath);
// Text as the program's arguments take it.
std::string ConverterArgument(const NObj::CUnicodeString& text);
