#include "ScanRpcClient.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "MessageHandlers.h"
#include "ResourceInfo.h"
#include "Setup.h"
#include "Unicode/Utf.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

using NObj::CArray;
using NObj::CUnicodeString;
using namespace ScanManager;

NObj::CError ERR_SMC_RPC_ERROR(u"ERR_SMC_RPC_ERROR", 1);
NObj::CError ERR_SMC_NO_RPC_INTERFACE(u"ERR_SMC_NO_RPC_INTERFACE", 0);
NObj::CError ERR_SMC_CANT_OPEN_SESSION(u"ERR_SMC_CANT_OPEN_SESSION", 0);
NObj::CError ERR_SMC_NO_RPC_CONNECTION(u"ERR_SMC_NO_RPC_CONNECTION", 0);
NObj::CError ERR_SMC_NO_DEDAVOZIZOV_MODULE(u"ERR_SMC_NO_DEDAVOZIZOV_MODULE", 1);
NObj::CError ERR_SMC_CANT_RUN_SCAN_MANAGER(u"ERR_SMC_CANT_RUN_SCAN_MANAGER", 0);
NObj::CError ERR_SMC_DEDAVOZIZOV_ALREADY_IN_USE(u"ERR_SMC_DEDAVOZIZOV_ALREADY_IN_USE", 0);
NObj::CMessage MSG_SMC_WAIT_TWAIN_MORE(u"MSG_SMC_WAIT_TWAIN_MORE", 0);
NObj::CMessage MSG_SMC_WAIT_TWAIN_MORE_REPEAT(u"MSG_SMC_WAIT_TWAIN_MORE_REPEAT", 0);

namespace {

constexpr const char16_t* kSection = u"DedaVozizov";

struct CClient {
    int socket = -1;
    bool connected = false;
    uint32_t context = 0;
    int32_t window = 0;
    pid_t manager = 0;
    int lock = -1;
    int startCounter = 0;
    int answeredQuestions = 0;
    // The first question of the process is the short one.
    int askedQuestions = 0;
    CScanRpcTimings timings;

    ~CClient()
    {
        if (socket >= 0)
            close(socket);
        // Closing the lock file releases the lock.
        if (lock >= 0)
            close(lock);
    }
};

CClient& Client()
{
    static CClient client;
    return client;
}

std::string Narrow(const CUnicodeString& text)
{
    return Unicode::Utf16ToUtf8Lenient(std::u16string_view(text.Ptr(), static_cast<size_t>(text.Length())));
}

CUnicodeString Wide(const std::u16string& text)
{
    return CUnicodeString(text.c_str());
}

std::u16string Units(const CUnicodeString& text)
{
    return std::u16string(text.Ptr(), static_cast<size_t>(text.Length()));
}

// One call and its answer; a broken connection or a frame the client
// refuses becomes a status of its own.
uint32_t Call(uint32_t procedure, const CWriter& in, std::vector<uint8_t>& out)
{
    CClient& client = Client();
    uint32_t status = 0;
    if (client.socket < 0 || !SendFrame(client.socket, procedure, in) ||
        !ReceiveFrame(client.socket, client.timings.answerMs, status, out))
        return kStatusConnectionBroken;
    return status;
}

// A call whose answer is read by read; an answer shorter or longer than
// read expects is bad data.
template <class F>
uint32_t CallAndRead(uint32_t procedure, const CWriter& in, F&& read)
{
    std::vector<uint8_t> out;
    const uint32_t status = Call(procedure, in, out);
    if (status != 0)
        return status;
    CReader reader(out);
    read(reader);
    return reader.Done() ? 0 : kStatusBadData;
}

uint32_t CallWithoutResults(uint32_t procedure, const CWriter& in)
{
    return CallAndRead(procedure, in, [](CReader&) {});
}

CWriter StringArgument(const CUnicodeString& text)
{
    CWriter in;
    if (!in.String(Units(text)))
        NObj::GenerateCheck(ERR_SMC_RPC_ERROR, CUnicodeString::Sprintf(u"%u", kStatusBadData).Ptr());
    return in;
}

void ReleaseBinding()
{
    CClient& client = Client();
    if (client.socket >= 0)
        close(client.socket);
    client.socket = -1;
    client.context = 0;
    client.window = 0;
    if (client.lock >= 0) {
        flock(client.lock, LOCK_UN);
        close(client.lock);
        client.lock = -1;
    }
}

bool TakeLock()
{
    CClient& client = Client();
    const std::string path = LockPath();
    if (path.empty())
        return false;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    client.lock = fd;
    return true;
}

int Bind(const std::string& suffix, bool takeMutex)
{
    CClient& client = Client();
    if (takeMutex && !TakeLock())
        return 1;
    const std::string endpoint = EndpointPath(suffix);
    if (endpoint.empty())
        return 2;
    client.socket = Connect(endpoint);
    if (client.socket < 0)
        return 3;
    // Whoever serves the endpoint must be this user's manager.
    if (!IsPeerSameUser(client.socket))
        return 3;
    CWriter open;
    open.U32(0);
    uint32_t context = 0;
    int32_t window = 0;
    if (CallAndRead(procOpenSession, open, [&](CReader& out) {
            context = out.U32();
            window = out.I32();
        }) != 0)
        return 4;
    client.context = context;
    client.window = window;
    CWriter language;
    language.U32(static_cast<uint32_t>(NObj::GetCurrentLanguageCode()));
    if (CallWithoutResults(procSetLanguage, language) != 0)
        return 5;
    return 0;
}

void CloseSession()
{
    CClient& client = Client();
    if (client.socket < 0)
        return;
    CWriter in;
    in.U32(client.context);
    std::vector<uint8_t> out;
    Call(procCloseSession, in, out);
}

// Waits for the manager to end; true when it did (it is then collected).
bool WaitForManager(int timeoutMs)
{
    CClient& client = Client();
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, client.manager, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        const int64_t until = ScanTickCount() + timeoutMs;
        while (poll(&ended, 1, static_cast<int>(std::max<int64_t>(0, until - ScanTickCount()))) < 0 && errno == EINTR) {
        }
        close(pidfd);
    }
    int status = 0;
    return waitpid(client.manager, &status, WNOHANG) == client.manager;
}

// Stops the manager this process started: given time to end by itself when
// asked, then told to quit, and collected in any case.
void StopManager(bool wait)
{
    CClient& client = Client();
    if (client.manager <= 0)
        return;
    if (!wait || !WaitForManager(client.timings.stopWaitMs)) {
        kill(client.manager, SIGTERM);
        if (!WaitForManager(client.timings.stopWaitMs)) {
            kill(client.manager, SIGKILL);
            int status = 0;
            waitpid(client.manager, &status, 0);
        }
    }
    client.manager = 0;
}

CUnicodeString ManagerPath()
{
    CUnicodeString name =
        NObj::CSetup<CUnicodeString>(kSection, u"ScanModuleName", u"ScanManager", NObj::stUserApplication).Get();
    NObj::FileSystem::UnifySeparators(name);
    CUnicodeString path = name.Length() > 0 && name[0] == u'/' ? name : NObj::FileSystem::JoinPath(NObj::FileSystem::GetEXEDir(), name);
    NObj::FileSystem::MakeFullPath(path);
    return path;
}

// Starts the manager with the suffix; the read end of its ready pipe.
int StartManager(const std::string& suffix)
{
    CClient& client = Client();
    const CUnicodeString path = ManagerPath();
    const std::string program = Narrow(path);
    struct stat st {};
    if (stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        NObj::GenerateCheck(ERR_SMC_NO_DEDAVOZIZOV_MODULE, path.Ptr());
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        NObj::GenerateCheck(ERR_SMC_CANT_RUN_SCAN_MANAGER);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(suffix.c_str()), nullptr};
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    if (error != 0) {
        close(ready[0]);
        NObj::GenerateCheck(ERR_SMC_CANT_RUN_SCAN_MANAGER);
    }
    client.manager = child;
    return ready[0];
}

// Whether the manager said it listens within timeoutMs; ended is set when it
// ended (or closed the pipe) without saying so.
bool Signalled(int ready, int timeoutMs, bool& ended)
{
    pollfd readable{ready, POLLIN, 0};
    int polled;
    while ((polled = poll(&readable, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (polled <= 0)
        return false;
    char byte = 0;
    ssize_t n;
    while ((n = read(ready, &byte, 1)) < 0 && errno == EINTR) {
    }
    ended = n != 1;
    return n == 1;
}

bool AskToWaitMore()
{
    CClient& client = Client();
    int answer;
    if (client.askedQuestions++ == 0) {
        answer = NObj::MessageBoxW(MSG_SMC_WAIT_TWAIN_MORE, NObj::mbYesNo | NObj::mbIconQuestion);
    } else {
        // A module without the longer text repeats the short one.
        const NObj::CMessage& text =
            MSG_SMC_WAIT_TWAIN_MORE_REPEAT.MessageID() != 0 ? MSG_SMC_WAIT_TWAIN_MORE_REPEAT : MSG_SMC_WAIT_TWAIN_MORE;
        answer = NObj::MessageBoxW(text, NObj::mbYesNo | NObj::mbIconQuestion | NObj::mbDefaultButton2);
    }
    if (answer == NObj::idYes)
        ++client.answeredQuestions;
    return answer == NObj::idYes;
}

// Waits for the manager's word: first a short while, then in steps until
// the load time-out, then as long as the user wants to.
bool WaitUntilReady(int ready)
{
    CClient& client = Client();
    bool ended = false;
    if (Signalled(ready, client.timings.firstWaitMs, ended))
        return true;
    const int loadTimeout =
        NObj::CSetup<int>(kSection, u"LoadTimeout", 60000, NObj::stUserApplication).Get();
    int64_t until = ScanTickCount() + loadTimeout;
    while (!ended) {
        const int64_t left = until - ScanTickCount();
        if (left > 0) {
            if (Signalled(ready, static_cast<int>(std::min<int64_t>(left, client.timings.stepMs)), ended))
                return true;
            continue;
        }
        if (!AskToWaitMore())
            return false;
        until = ScanTickCount() + loadTimeout;
    }
    return false;
}

} // namespace

int64_t ScanTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void ScanRpcCheck(uint32_t status)
{
    if (status != 0)
        NObj::GenerateCheck(ERR_SMC_RPC_ERROR, CUnicodeString::Sprintf(u"%u", status).Ptr());
}

int TryBind(const std::string& suffix, bool takeMutex)
{
    int code = 6;
    try {
        code = Bind(suffix, takeMutex);
    } catch (NObj::CException* e) {
        NObj::Warning(e);
        e->Delete();
    }
    if (code != 0)
        ReleaseBinding();
    return code;
}

void ScanRpcConnect()
{
    CClient& client = Client();
    if (!NOBJ_ASSERT(!client.connected))
        return;
    const bool reuse = NObj::CSetup<int>(kSection, u"ReuseServer", 0, NObj::stUserApplication).Get() != 0;
    if (TryBind("", true) == 0) {
        if (reuse) {
            client.connected = true;
            return;
        }
        CloseSession();
        ReleaseBinding();
    }
    const std::string suffix = std::to_string(getpid()) + std::to_string(client.startCounter++);
    const int ready = StartManager(suffix);
    const bool signalled = WaitUntilReady(ready);
    close(ready);
    if (!signalled) {
        StopManager(false);
        NObj::GenerateCheck(ERR_SMC_NO_RPC_INTERFACE);
    }
    const int code = TryBind(suffix, false);
    if (code == 0) {
        client.connected = true;
        return;
    }
    StopManager(false);
    if (code == 1)
        NObj::GenerateCheck(ERR_SMC_DEDAVOZIZOV_ALREADY_IN_USE);
    if (code == 2 || code == 3)
        NObj::GenerateCheck(ERR_SMC_NO_RPC_CONNECTION);
    NObj::GenerateCheck(ERR_SMC_CANT_OPEN_SESSION);
}

void ScanRpcDisconnect()
{
    CClient& client = Client();
    if (client.connected) {
        CloseSession();
        ReleaseBinding();
        client.connected = false;
    }
    StopManager(true);
}

bool ScanRpcIsConnected()
{
    return Client().connected;
}

namespace {

void RequireBinding()
{
    NOBJ_ASSERT(Client().socket >= 0);
}

} // namespace

void ScanRpcSetClientName(const CUnicodeString& name)
{
    RequireBinding();
    ScanRpcCheck(CallWithoutResults(procSetClientName, StringArgument(name)));
}

void ScanRpcSetSettingsFile(const CUnicodeString& path)
{
    RequireBinding();
    ScanRpcCheck(CallWithoutResults(procSetSettingsFile, StringArgument(path)));
}

CUnicodeString ScanRpcGetDefaultSource()
{
    RequireBinding();
    std::u16string name;
    ScanRpcCheck(CallAndRead(procGetDefaultSource, CWriter(), [&](CReader& out) { name = out.Name(); }));
    return Wide(name);
}

void ScanRpcGetSourceList(CArray<CUnicodeString>& sources)
{
    RequireBinding();
    int32_t size = kFirstSourceListSize;
    std::u16string list;
    // A list longer than the buffer comes back as its size, negative; the
    // second question offers that much.
    for (int round = 0; round < 2; ++round) {
        CWriter in;
        in.I32(size);
        int32_t answered = 0;
        ScanRpcCheck(CallAndRead(procGetSourceList, in, [&](CReader& out) {
            answered = out.I32();
            list = out.Units();
        }));
        if (answered >= 0 || round == 1)
            break;
        size = -answered;
    }
    sources = CArray<CUnicodeString>();
    size_t start = 0;
    while (start < list.size() && list[start] != 0) {
        size_t end = list.find(u'\0', start);
        if (end == std::u16string::npos)
            end = list.size();
        sources.Add(Wide(list.substr(start, end - start)));
        start = end + 1;
    }
}

void ScanRpcGetScanState(const CUnicodeString& source, TScanState& state)
{
    RequireBinding();
    ScanRpcCheck(CallAndRead(procGetScanState, StringArgument(source), [&](CReader& out) {
        for (int32_t& member : state.members)
            member = out.I32();
    }));
}

void ScanRpcGetSourceInfo(const CUnicodeString& source, TSourceInfo& info)
{
    RequireBinding();
    ScanRpcCheck(CallAndRead(procGetSourceInfo, StringArgument(source), [&](CReader& out) {
        info.hasFeeder = out.I32();
        info.second = out.I32();
        info.kind = out.I32();
    }));
}

void ScanRpcScan(const CUnicodeString& source, const CUnicodeString& folder, const TScanParams* params)
{
    RequireBinding();
    if (!NOBJ_ASSERT(source.Length() > 0) || !NOBJ_ASSERT(folder.Length() > 0) || !NOBJ_ASSERT(params))
        return;
    // The manager has no window of its own to bring forward here.
    CWriter in = StringArgument(source);
    if (!in.String(Units(folder)))
        ScanRpcCheck(kStatusBadData);
    in.Params(*params);
    ScanRpcCheck(CallWithoutResults(procScan, in));
}

void ScanRpcEndScan(const CUnicodeString& source)
{
    RequireBinding();
    ScanRpcCheck(CallWithoutResults(procEndScan, StringArgument(source)));
}

CUnicodeString ScanRpcGetNextImageFile(const CUnicodeString& source)
{
    RequireBinding();
    std::u16string name;
    ScanRpcCheck(CallAndRead(procGetNextImageFile, StringArgument(source), [&](CReader& out) { name = out.Name(); }));
    return Wide(name);
}

void SetScanRpcTimings(const CScanRpcTimings& timings)
{
    Client().timings = timings;
}

const CScanRpcTimings& ScanRpcTimings()
{
    return Client().timings;
}

int ScanRpcManagerProcess()
{
    return Client().manager;
}
