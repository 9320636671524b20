#include "Startup.h"

#include "Collector.h"
#include "Delivery.h"
#include "RegClean.h"
#include "ReportState.h"
#include "SysnoteMessages.h"

#include "Errors.h"
#include "FileSystem.h"
#include "Library.h"
#include "MessageHandlers.h"
#include "ResourceModules.h"

#include "Folders/Folders.h"
#include "MfcCore/Exceptions.h"
#include "MfcCore/Path.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sysnote {

namespace FileSystem = NimboObjects::FileSystem;

namespace {

constexpr int kSecondCopyWaitMs = 10000;
constexpr unsigned int kDialogResource = 5;

std::string MarkerPath(const char* suffix)
{
    const Folders::CFolder folder = Folders::PrivateUserFolder();
    return folder.path.empty() || folder.error ? std::string() : folder.path + "/" + kInstanceName + suffix;
}

// Without a window a question gets its default answer on stderr, so a
// question that repeats on Yes cannot loop.
int AnswerOnStderr(std::string_view text, unsigned int style, unsigned int)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return NimboObjects::DefaultMessageResult(style);
}

// The usage and the clean-up run with the library started; it stops after.
class CLibraryRun {
public:
    explicit CLibraryRun(const CStringExt& programFolder)
    {
        NimboObjects::AddResourcePrefix(programFolder.Ptr(), "Sysnote");
        m_started = NimboObjects::Initialize(nullptr, nullptr, nullptr, -1);
    }
    ~CLibraryRun()
    {
        if (m_started)
            NimboObjects::Clean();
    }
    CLibraryRun(const CLibraryRun&) = delete;
    CLibraryRun& operator=(const CLibraryRun&) = delete;
    bool Started() const { return m_started; }

private:
    bool m_started = false;
};

// Shown when no module may be there to give the text: then the tool's own.
NimboObjects::CUnicodeString NoModuleText(const CStringExt& programFolder)
{
    if (NimboObjects::MessageID(MSG_NO_RESOURCE_MODULE) != 0)
        return MSG_NO_RESOURCE_MODULE.SubstParam(programFolder.UnicodeStrLenient());
    return (CStringExt("Cannot open resource module Sysnote*.so in folder:\n") + programFolder).UnicodeStrLenient();
}

void ShowError(const NimboObjects::CUnicodeString& text)
{
    NimboObjects::MessageBox(text.Ptr(), Mfc::MB_OK | Mfc::MB_ICONHAND);
}

} // namespace

// The marker is a lock on the file, not the file: the system lets it go
// when its holder ends, however it ends, so a crash leaves no delay.
CInstanceMarker::CInstanceMarker()
{
    const std::string path = MarkerPath(".atom");
    if (path.empty())
        return;
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return;
    m_other = errno == EWOULDBLOCK;
    close(m_fd);
    m_fd = -1;
}

CInstanceMarker::~CInstanceMarker()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CInstanceMarker::IsDialogUp()
{
    const std::string path = MarkerPath(".window");
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

CInstanceMarker::CDialogLock::CDialogLock()
{
    const std::string path = MarkerPath(".window");
    m_fd = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

CInstanceMarker::CDialogLock::~CDialogLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

int SaveWithoutWindow(const CStringExt& path, const CStringExt& programFolder)
{
    Mfc::SetReportHook(AnswerOnStderr);
    CLibraryRun library(programFolder);
    if (!library.Started())
        return 1;
    CStringExt target = path;
    if (FileSystem::AccessDir(target))
        target = FileSystem::Merge(target, "SYSNOTE.~S~");
    try {
        CReportState state;
        state.ReadSettings(programFolder);
        const CStringExt archive = CollectAndPack(state);
        RemovePackedFiles(state);
        return SaveReportAs(archive, target) ? 0 : 1;
    } catch (Mfc::CException* e) {
        std::fprintf(stderr, "%s\n", NimboObjects::GetExceptionText(e).Ptr());
        e->Delete();
        return 1;
    }
}

int RunStartup(const std::vector<std::string>& arguments, const CStartupHooks& hooks)
{
    // Asked before the count, and without the wait of a second copy.
    if (arguments.size() >= 2 && arguments[1] == "--save") {
        if (arguments.size() == 3)
            return SaveWithoutWindow(CStringExt(std::string_view(Mfc::FromNativePath(arguments[2]))),
                                     hooks.programFolder);
        Mfc::SetReportHook(AnswerOnStderr);
    }
    CInstanceMarker marker;
    if (marker.OtherExists() && hooks.wait)
        hooks.wait(kSecondCopyWaitMs);
    if (CInstanceMarker::IsDialogUp())
        return 0;
    CLibraryRun library(hooks.programFolder);
    if (!library.Started())
        return 0;
    // An option is never a product code.
    const bool option = arguments.size() == 2 && arguments[1].rfind("--", 0) == 0;
    if (arguments.size() > 2 || option) {
        ShowError(MSG_ILLEGAL_SYNTAX.UnicodeStr());
        return 0;
    }
    if (arguments.size() == 2) {
        CleanInstallerRegistration(CStringExt(std::string_view(Mfc::FromNativePath(arguments[1]))));
        return 0;
    }
    if (!NimboObjects::FindResourceHandle(100, kDialogResource)) {
        ShowError(NoModuleText(hooks.programFolder));
        return 0;
    }
    const CStringExt temp = SystemTempPath();
    if (temp.IsEmpty()) {
        const char* named = std::getenv("TMPDIR");
        ShowError(MSG_NO_TEMP_FOLDER.SubstParam(CStringExt(named ? named : "/tmp").UnicodeStrLenient()));
        return 0;
    }
    CInstanceMarker::CDialogLock up;
    if (hooks.runDialog)
        hooks.runDialog();
    return 0;
}

} // namespace Sysnote
