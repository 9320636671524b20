#include "SuspendGuard.h"

#include "PaperlyDoc.h"
#include "ShellSettings.h"

#include "Exceptions.h"
#include "FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/statfs.h>
#include <unistd.h>

NObj::CMessage MSG_QW_CANT_CLOSE_BEFORE_SLEEP(u"MSG_QW_CANT_CLOSE_BEFORE_SLEEP", 0);

using NObj::CUnicodeString;

namespace {

std::string Native(const CUnicodeString& path)
{
    const NObj::CString bytes(path.Ptr(), 65001);
    return std::string(bytes.Ptr(), size_t(bytes.Length()));
}

// Written beside the target and renamed over it, readable by the user alone.
bool WritePrivateFile(const std::string& path, const NObj::CString& bytes)
{
    const std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char* data = bytes.Ptr();
    size_t left = size_t(bytes.Length());
    bool written = true;
    while (left > 0 && written) {
        const ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written) {
            data += n;
            left -= size_t(n);
        }
    }
    written = written && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

long StatFileSystemType(const CUnicodeString& path)
{
    struct statfs info = {};
    return statfs(Native(path).c_str(), &info) == 0 ? long(info.f_type) : 0;
}

bool IsNetworkFileSystemType(long type)
{
    // The kernel's magic numbers: NFS, SMB, SMB2, CIFS, AFS, kAFS, FUSE.
    static const unsigned long network[] = {0x6969,     0x517B,     0xFE534D42, 0xFF534D42,
                                            0x5346414F, 0x6B414653, 0x65735546};
    for (unsigned long magic : network)
        if ((unsigned long)type == magic)
            return true;
    return false;
}

CSuspendGuard::CSuspendGuard(ISuspendHost& host, FileSystemTypeOf typeOf) : m_host(host), m_typeOf(std::move(typeOf))
{
}

CUnicodeString CSuspendGuard::RecoveryFilePath()
{
    return GetUserDataFolder() + u"SleepRecovery.qwdata";
}

bool CSuspendGuard::isFormShown()
{
    CPaperlyDoc* document = m_host.SuspendDocument();
    const int mode = document ? document->GetFormFile().GetMode() : CFormFile::modeNone;
    return mode == CFormFile::modeDefinition || mode == CFormFile::modeFilling;
}

bool CSuspendGuard::isNetworkPath(const CUnicodeString& path)
{
    if (path != m_testedPath || m_testedPath.IsEmpty()) {
        m_testedPath = path;
        m_testedNetwork = IsNetworkFileSystemType(m_typeOf(path));
    }
    return m_testedNetwork;
}

bool CSuspendGuard::GuardsShownForm()
{
    if (!isFormShown())
        return false;
    const CUnicodeString path = m_host.SuspendDocument()->GetFormFile().GetPath();
    return !path.IsEmpty() && isNetworkPath(path);
}

void CSuspendGuard::clear()
{
    m_prepared = false;
    m_emptied = false;
    m_formPath = CUnicodeString();
    m_dataPath = CUnicodeString();
    m_dataModified = false;
}

bool CSuspendGuard::Query(bool uiAllowed)
{
    if (!isFormShown()) {
        clear();
        return true;
    }
    CPaperlyDoc& document = *m_host.SuspendDocument();
    m_prepared = true;
    m_formPath = document.GetFormFile().GetPath();
    if (m_formPath.IsEmpty()) {
        clear();
        return true;
    }
    if (!isNetworkPath(m_formPath))
        return true;
    bool allowed = false;
    try {
        allowed = prepare(document);
    } catch (NObj::CException* e) {
        e->Delete();
    }
    if (allowed)
        return true;
    if (uiAllowed && !m_refusalPending) {
        m_refusalPending = true;
        m_host.StartRefusalTimer();
    }
    return false;
}

bool CSuspendGuard::prepare(CPaperlyDoc& document)
{
    // Design mode would need the form's own file written: refused.
    if (m_host.IsBusy() || document.GetFormFile().GetMode() != CFormFile::modeFilling ||
        document.GetPathName().isEmpty())
        return false;
    const CUnicodeString recovery = RecoveryFilePath();
    const CUnicodeString folder = GetUserDataFolder();
    if (!NObj::FileSystem::AccessFile(folder, NObj::FileSystem::kExists))
        NObj::FileSystem::MakeDir(folder);
    if (!WritePrivateFile(Native(recovery), document.DataFileBytes()))
        return false;
    m_dataPath = document.GetFormFile().GetDataFilePath();
    m_dataModified = document.IsModified();
    document.DeleteContents();
    m_emptied = true;
    return true;
}

void CSuspendGuard::Resume()
{
    if (m_prepared && m_emptied && !isFormShown()) {
        const CUnicodeString recovery = RecoveryFilePath();
        try {
            if (CPaperlyDoc* document = m_host.ReopenForm(m_formPath)) {
                if (document->ImportData(recovery)) {
                    document->SetDataFileName(m_dataPath);
                    if (m_dataModified)
                        document->GetFormFile().SetModified();
                    else
                        document->GetFormFile().ClearModified();
                    document->SetModifiedFlag(m_dataModified);
                    unlink(Native(recovery).c_str());
                }
            }
        } catch (NObj::CException* e) {
            e->Warning();
            e->Delete();
        }
    }
    clear();
}

void CSuspendGuard::OnRefusalTick()
{
    if (!m_refusalPending)
        return;
    m_refusalPending = false;
    m_host.ShowRefusal();
}
