#include "LogFile.h"

#include "Exceptions.h"
#include "Time.h"

#include <vector>

using NObj::CUnicodeString;

void CLogFile::Open(const CUnicodeString& path, const CUnicodeString& text)
{
    if (IsOpen())
        return;
    NObj::CFile::Open(path, NObj::ofWrite | NObj::ofShareRead | NObj::ofCreate | NObj::ofNoTruncate);
    try {
        if (Seek(0, end) == 0) {
            static const unsigned char kByteOrderMark[] = {0xFF, 0xFE};
            NObj::CFile::Write(kByteOrderMark, 2);
        }
        append(StampedLine(text, u" (%0:%1:%2 %3.%4): \r\n"));
    } catch (NObj::CException*) {
        Abort();
        throw;
    }
}

bool CLogFile::Write(const CUnicodeString& text)
{
    if (!IsOpen())
        return false;
    append(text);
    return true;
}

void CLogFile::Close(const CUnicodeString& text)
{
    if (!IsOpen())
        return;
    try {
        append(StampedLine(text, u" (%0:%1:%2 %3.%4). \r\n"));
    } catch (NObj::CException*) {
        Abort();
        throw;
    }
    NObj::CFile::Close();
}

CUnicodeString CLogFile::StampedLine(const CUnicodeString& text, const char16_t* ending)
{
    NObj::SYSTEMTIME now{};
    NObj::CTime::GetTickCount().GetAsSystemTime(now);
    CUnicodeString stamp(ending);
    const CUnicodeString parts[] = {NObj::UnicodeStr(int(now.wHour)), NObj::UnicodeStr(int(now.wMinute)),
                                    NObj::UnicodeStr(int(now.wSecond)), NObj::UnicodeStr(int(now.wDay)),
                                    NObj::UnicodeStr(int(now.wMonth))};
    NObj::CArray<CUnicodeString> params;
    for (const CUnicodeString& part : parts)
        params.Add(part);
    return u"\r\n" + text + stamp.SubstParam(params);
}

void CLogFile::append(const CUnicodeString& text)
{
    // Little-endian whatever the machine.
    std::vector<unsigned char> bytes;
    bytes.reserve(size_t(text.Length()) * 2);
    for (int i = 0; i < text.Length(); ++i) {
        bytes.push_back(static_cast<unsigned char>(text[i] & 0xFF));
        bytes.push_back(static_cast<unsigned char>(text[i] >> 8));
    }
    if (!bytes.empty())
        NObj::CFile::Write(bytes.data(), int(bytes.size()));
}
