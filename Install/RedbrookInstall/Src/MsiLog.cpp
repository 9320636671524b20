#include "MsiLog.h"

#include "Installer/UserInterface.h"

#include <FileSystem.h>
#include <Exceptions.h>
#include <Setup.h>
#include <String.h>
#include <TempFile.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Msi {

namespace {

NObj::CCacheSetup<bool>& LogSwitch()
{
    static NObj::CCacheSetup<bool> setting(u"Software\\Quorvel\\Debug", u"EnableMsiLog", true, NObj::stUser);
    return setting;
}

std::string Now()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d-%m-%Y, %H:%M:%S", &local);
    return text;
}

// Appends to the log; false when it may not be written.
bool Append(const NObj::CUnicodeString& path, const void* bytes, std::size_t count)
{
    NObj::CString name = path.CreateString(65001);
    int descriptor = open(static_cast<const char*>(name), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    struct stat status {};
    bool ours = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid();
    bool written = ours;
    for (std::size_t done = 0; written && done < count;) {
        ssize_t got = write(descriptor, static_cast<const char*>(bytes) + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        written = got > 0;
        done += written ? std::size_t(got) : 0;
    }
    close(descriptor);
    return ours;
}

} // namespace

bool IsMsiLogEnabled()
{
    try {
        return LogSwitch().Get();
    } catch (NObj::CException* e) {
        // An unreadable switch counts as on.
        e->Delete();
        return true;
    }
}

CMsiLogFile::CMsiLogFile()
{
    if (!IsMsiLogEnabled())
        return;
    m_path = NObj::FileSystem::Merge(NObj::TempFile::GetTemporaryDir(), NObj::CUnicodeString(u"QuorvelMsiLog.txt"));
    Write("=================================================\r\nLOGGING started at ");
    Write(Now());
    Write("\r\n\r\n");
}

CMsiLogFile::~CMsiLogFile()
{
    if (m_path.IsEmpty())
        return;
    Write("\r\nLOGGING finished at ");
    Write(Now());
    Write("\r\n-------------------------------------------------\r\n");
}

CMsiLogFile& CMsiLogFile::Write(const void* bytes, std::size_t count)
{
    if (!m_path.IsEmpty() && IsMsiLogEnabled() && !Append(m_path, bytes, count))
        m_path = NObj::CUnicodeString(); // another owner's file: the log is off
    return *this;
}

CMsiLogFile& CMsiLogFile::Write(std::string_view text)
{
    return Write(text.data(), text.size());
}

CMsiLogFile& CMsiLogFile::Write(const NObj::CUnicodeString& text)
{
    NObj::CString bytes = text.CreateString(0);
    return Write(std::string_view(static_cast<const char*>(bytes)));
}

CMsiLogFile& CMsiLogFile::Write(int number)
{
    return Write(std::to_string(number));
}

CMsiLogFile& CMsiLogFile::Write(unsigned number)
{
    return Write(std::to_string(number));
}

CMsiLogFile& CMsiLogFile::WriteHandle(Installer::Handle handle)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", handle);
    return Write(std::string_view(text));
}

CMsiLogFile& GetMsiLogFile()
{
    static CMsiLogFile file;
    return file;
}

CMsiLogMessageHandler::CMsiLogMessageHandler() : m_previous(NObj::GetCurrentMessageHandler()) {}

int CMsiLogMessageHandler::ShowMessage(void* owner, const char16_t* text, const char16_t* caption, int flags)
{
    int answer = 0;
    if (m_previous) {
        answer = m_previous->ShowMessage(owner, text, caption, flags);
    } else {
        auto port = Installer::UserInterface();
        answer = port->MessageBox(reinterpret_cast<Installer::WindowId>(owner), text ? text : u"",
                                  caption ? caption : u"", std::uint32_t(flags));
    }
    // A failure of the log never reaches the caller.
    try {
        CMsiLogFile& log = GetMsiLogFile();
        log.Write("============================================================\r\n");
        log.Write(m_warning ? "WARNING: " : "MESSAGE: ").Write(NObj::CUnicodeString(caption ? caption : u"")).Write("\r\n");
        log.Write("\t").Write(NObj::CUnicodeString(text ? text : u"")).Write("\r\n");
        if (!m_warning) {
            log.Write("------------------------------------------------------------\r\n");
            log.Write("MSGRET (default): ").Write(MessageBoxResultName(answer)).Write("\r\n");
        }
        log.Write("============================================================\r\n");
    } catch (NObj::CException* e) {
        e->Delete();
    } catch (...) {
    }
    return answer;
}

void CMsiLogMessageHandler::ShowException(NObj::CException* e)
{
    m_warning = true;
    try {
        NObj::CMessageHandler::ShowException(e);
    } catch (...) {
        m_warning = false;
        throw;
    }
    m_warning = false;
}

CMsiLogMessageHandler& GetMsiLogMessageHandler()
{
    static CMsiLogMessageHandler handler;
    return handler;
}

const char* MessageBoxResultName(int result)
{
    static const char* const names[] = {"IDOK", "IDCANCEL", "IDABORT", "IDRETRY", "IDIGNORE",
                                        "IDYES", "IDNO", "IDCLOSE", "IDHELP"};
    return result >= 1 && result <= 9 ? names[result - 1] : "(Unknown)";
}

} // namespace Msi
