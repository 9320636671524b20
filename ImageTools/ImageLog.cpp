/*
 * Appends diagnostic texts to one file per log and keeps each log's on/off switch in the user's
 * settings. Constructors link the logs into a list from s_head, which OpenAll and CloseAll walk.
 * The log-options key must be set before Open, which reads the switch, and Open must come before
 * Write. Each write opens, extends and closes the file, so no handle is held between writes.
 */
#include "ImageLog.h"

#include "ImageTools.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "File.h"
#include "FileSystem.h"
#include "Setup.h"
#include "String.h"
#include "Time.h"

#include <cerrno>
#include <sys/stat.h>

using NObj::CUnicodeString;
namespace FS = NObj::FileSystem;

namespace {

// The most recently constructed log first.
constinit CImageLog* s_head = nullptr;

// A log file that reaches its limit moves aside under this suffix, replacing
// the one moved there before, and the log starts a fresh file.
constexpr const char16_t* kOldLogSuffix = u".1";

// The logs' folder is the user's alone.
void MakePrivateFolder(const CUnicodeString& folder)
{
    if (FS::AccessDir(folder))
        return;
    const CUnicodeString parent = FS::GetDrivePath(folder);
    if (!parent.IsEmpty() && !FS::AccessDir(parent))
        FS::MakeDir(parent);
    const NObj::CString native(folder.Ptr(), 65001);
    // Another process may create the folder after the test above, so EEXIST counts as success.
    if (mkdir(native.Ptr(), 0700) != 0 && errno != EEXIST)
        NObj::ThrowFileExceptionFromErrno(errno, folder);
}

} // namespace

// s_head is initialised at compile time and so is ready before these constructors run. Each log
// puts itself in front, so of these four OpenAll reaches DetectColorHistogramLog first. The limit
// 0x40000 is 262144 bytes.
CImageLog ImageFileLog(u"ImageFileLog", u"ImageLog.txt", true, 0x40000);
CImageLog ImageCalcDustLog(u"ImageCalcDustLog", u"ImageCalcDustLog.txt", true, 0x40000);
CImageLog ImageTraceLog(u"ImageTraceLog", u"", false, 0);
CImageLog DetectColorHistogramLog(u"DetectColorHistogramLog", u"DetectColorHistogramLog.txt", true, 0x40000);

CImageLog::CImageLog(const char16_t* name, const char16_t* fileName, bool writesToFile, int32_t sizeLimit)
    : m_next(s_head), m_name(name), m_fileName(fileName), m_writesToFile(writesToFile), m_sizeLimit(sizeLimit)
{
    s_head = this;
}

CImageLog::~CImageLog()
{
    // link points at the pointer that leads to the current log, so unhooking the head needs no
    // special case.
    CImageLog** link = &s_head;
    while (*link && *link != this)
        link = &(*link)->m_next;
    try {
        if (NOBJ_ASSERT(*link == this))
            *link = m_next;
    } catch (NObj::CException* e) {
        e->Delete();
    }
}

void CImageLog::OpenAll()
{
    for (CImageLog* log = s_head; log; log = log->m_next)
        log->Open();
}

void CImageLog::CloseAll()
{
    for (CImageLog* log = s_head; log; log = log->m_next)
        log->Close();
}

CUnicodeString CImageLog::GetFolder()
{
    return FS::JoinPath(FS::GetSpecialFolder(FS::sfLocalAppData), u"Pixwell");
}

CUnicodeString CImageLog::GetFilePath() const
{
    if (!m_writesToFile || m_fileName.IsEmpty())
        return CUnicodeString();
    return FS::JoinPath(GetFolder(), m_fileName);
}

namespace {

NObj::CSetup<bool> Switch(const CUnicodeString& name)
{
    const CUnicodeString& key = GetImageLogOptionsKey();
    NOBJ_ASSERT(!key.IsEmpty());
    return NObj::CSetup<bool>(key.Ptr(), name.Ptr(), false, NObj::stUserApplication);
}

} // namespace

void CImageLog::Open()
{
    // The switch is read before any member changes, so a failing read leaves the log as it was.
    // m_open is set before the start line because Write asserts it.
    const bool enabled = Switch(m_name).Get();
    m_open = true;
    m_enabled = enabled;
    if (m_enabled)
        WriteSessionLine(u" start session at ");
}

void CImageLog::Close()
{
    if (!m_open)
        return;
    NObj::CSetup<bool> setting = Switch(m_name);
    if (setting.Get() != m_enabled)
        setting.Set(m_enabled);
    // The finish line must be written while m_open is still set, or CheckOpen would reject it.
    if (m_enabled)
        WriteSessionLine(u" finish session at ");
    m_open = false;
}

void CImageLog::WriteSessionLine(const char16_t* event)
{
    const NObj::CTime now = NObj::CTime::GetTickCount();
    Write(u"\r\n" + m_name + event + now.Format(u"%m/%d/%y") + u"\t" + now.Format(u"%H:%M:%S") + u"\r\n\r\n");
}

bool CImageLog::CheckOpen() const
{
    return NOBJ_ASSERT(m_open);
}

CImageLog& CImageLog::Write(const char16_t* text)
{
    if (NOBJ_ASSERT(text != nullptr))
        Write(CUnicodeString(text));
    return *this;
}

CImageLog& CImageLog::Write(const CUnicodeString& text)
{
    // CheckOpen comes first, so a write to a log that is not open is reported even when the log is
    // disabled.
    if (!CheckOpen() || !m_enabled || !m_writesToFile || m_fileName.IsEmpty())
        return *this;
    try {
        AppendToFile(text);
    } catch (NObj::CException* e) {
        e->Delete();
    }
    return *this;
}

void CImageLog::AppendToFile(const CUnicodeString& text)
{
    MakePrivateFolder(GetFolder());
    const CUnicodeString path = GetFilePath();
    constexpr unsigned int flags = NObj::ofWrite | NObj::ofCreate | NObj::ofNoTruncate | NObj::ofShareExclusive;
    NObj::CFile file(path, flags);
    // The length is tested before the write, so a file one byte short of its limit still takes a
    // whole text and grows past it. At 262144 bytes ImageLog.txt becomes ImageLog.txt.1 and a new
    // file is opened in its place.
    if (file.GetLength() >= m_sizeLimit) {
        file.Close();
        FS::Move(path + kOldLogSuffix, path);
        file.Open(path, flags);
    }
    file.Seek(0, NObj::CBaseFile::end);
    NObj::CTextStream stream(&file, NObj::CTextStream::unicode);
    stream << text;
    stream.Flush();
    file.Close();
}
