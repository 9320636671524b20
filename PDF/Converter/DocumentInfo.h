#pragma once
// The document information that "/c:info" writes, from what the interpreter
// prints: one record a line, texts as hexadecimal UTF-8.
//
//     pages <count>
//     page <index> <x1> <y1> <x2> <y2> <rotate>     the media box, in points
//     info <title> / <author> / <subject> / <keywords>, each on a line of its own

#include <string>

// The interpreter's program that prints the records; PDFFile names the
// document, PDFPassword (when defined) opens it.
extern const char* const kInfoProgram;

// The interpreter's lines with the four texts turned from the document's
// encodings (UTF-16 with its mark, else PDFDocEncoding) into UTF-8; false
// when a line does not read or none names the page count.
bool MakeDocumentInfo(const std::string& printed, std::string& info);
