#pragma once
// The batch log: UTF-16LE text appended to a file that is never truncated,
// a byte-order mark only at the start of an empty file, and each session
// opened and closed with a time-stamped line.

#include "File.h"
#include "UnicodeString.h"

class CLogFile : public NObj::CFile {
public:
    // Nothing when already open. Creates the file when missing and keeps its
    // content; others may read it meanwhile. File errors are thrown.
    void Open(const NObj::CUnicodeString& path, const NObj::CUnicodeString& text);
    // False, writing nothing, when the log is closed.
    bool Write(const NObj::CUnicodeString& text);
    // The closing line; nothing when the log is closed.
    void Close(const NObj::CUnicodeString& text);

    // A line break, the text and the local time as " (9:5:7 3.12)" before
    // the ending.
    static NObj::CUnicodeString StampedLine(const NObj::CUnicodeString& text, const char16_t* ending);

private:
    void append(const NObj::CUnicodeString& text);
};
