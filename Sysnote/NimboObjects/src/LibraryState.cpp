// The switches and per-thread flags of raising, the stop modes, and the
// library's settings read straight from the registry.

#include "LibraryState.h"

#include "MessageBoxExt.h"
#include "MessageHandlers.h"
#include "ResourceModules.h"
#include "UnicodeString.h"

#include "MfcCore/Exceptions.h"
#include "Registry.h"
#include "Unicode/CodePage.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

namespace NimboObjects {

namespace {

// Constant initialisation sets the switches in this group before any constructor of a static
// object runs, so such code can already ask CanThrow.
constinit std::atomic<int> g_throwSwitch{1};
// Kept per thread: a thread inside its static part holds back raising for itself alone, while
// g_throwSwitch works for the whole process.
constinit thread_local bool t_staticPart = false;
constinit thread_local bool t_errorFlag = false;

constinit std::atomic<bool> g_breakOnMemoryException{false};
constinit std::atomic<bool> g_traceSystemMemoryBlocks{false};
constinit std::atomic<int> g_systemMemoryBlockOffset{0x5C4};

// A mode of 0 means "not read yet"; the real modes start at 1, because ReadLibraryStopMode uses
// mode - 1 as its word index.
struct CStopModes {
    std::mutex lock;
    int assertMode = 0;
    int errorMode = 0;
};

CStopModes& StopModes()
{
    static CStopModes modes;
    return modes;
}

// Reads the registry on the first request and keeps the answer in the chosen slot. The fallback is
// smNever, which is not 0, so a missing setting is remembered too and not looked up again until
// ResetStopModes. The lock is held during the read, so two threads can't both fill the slot.
int CachedStopMode(int CStopModes::*slot, const char* name)
{
    CStopModes& modes = StopModes();
    std::lock_guard<std::mutex> lock(modes.lock);
    if (modes.*slot == 0)
        modes.*slot = ReadLibraryStopMode(name, smNever);
    return modes.*slot;
}

// Linux names the tracing process in the TracerPid line, with 0 for none. The label is 10
// characters long, so "TracerPid:\t0" leaves "\t0"; stoi skips the tab and gives 0, hence false.
// Without the file or the line the answer is also false.
bool UnderTracer()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stoi(line.substr(10)) != 0;
    return false;
}

} // namespace

void SetThrowSwitch(int on)
{
    g_throwSwitch.store(on);
}

int GetThrowSwitch()
{
    return g_throwSwitch.load();
}

// Both conditions must hold: the process-wide switch is nonzero and the calling thread is outside
// its static part.
bool CanThrow()
{
    return g_throwSwitch.load() != 0 && !t_staticPart;
}

// A plain flag, not a depth: with nested pairs the first EndStaticPart ends the outer part as
// well.
void BeginStaticPart()
{
    t_staticPart = true;
}

void EndStaticPart()
{
    t_staticPart = false;
}

bool GetErrorFlag()
{
    return t_errorFlag;
}

void SetErrorFlag(bool set)
{
    t_errorFlag = set;
}

int GetAssertStopMode()
{
    return CachedStopMode(&CStopModes::assertMode, "AssertStopMode");
}

int GetErrorStopMode()
{
    return CachedStopMode(&CStopModes::errorMode, "ErrorStopMode");
}

bool StopOnErrors()
{
    return GetErrorStopMode() != smNever;
}

// Puts both slots back to "not read yet", so the next query of each reads the registry again and
// picks up a changed setting.
void ResetStopModes()
{
    CStopModes& modes = StopModes();
    std::lock_guard<std::mutex> lock(modes.lock);
    modes.assertMode = modes.errorMode = 0;
}

// SIGTRAP ends a process that neither handles it nor is being debugged, so smDebug raises it under
// a tracer alone, while smAlways raises it regardless.
void ApplyStopMode(int mode)
{
    if (mode == smAlways || (mode == smDebug && UnderTracer()))
        std::raise(SIGTRAP);
}

namespace {
constinit std::atomic<HINSTANCE> g_exeInstance{nullptr};
}

void SetExeInstance(HINSTANCE instance)
{
    g_exeInstance.store(instance);
}

HINSTANCE GetExeInstance()
{
    return g_exeInstance.load();
}

COsVersion GetVersionEx()
{
    return COsVersion();
}

// The platform numbers are those of Win32: 0 for Win32s, 1 for the Windows 95 family, 2 for NT.
bool IsWindows9x()
{
    return GetVersionEx().platformId == 1;
}

bool IsWindowsNT()
{
    return GetVersionEx().platformId == 2;
}

// Needs the NT platform as well as the version: NT 4 fails on major > 4, and 5 or later passes.
bool IsWindows2000()
{
    return IsWindowsNT() && GetVersionEx().major > 4;
}

bool IsWin32s()
{
    return GetVersionEx().platformId == 0;
}

bool IsWindows95()
{
    return GetVersionEx().platformId == 1;
}

bool IsNewShell()
{
    return GetVersionEx().major > 3;
}

bool GetBreakOnMemoryException()
{
    return g_breakOnMemoryException.load();
}

void SetBreakOnMemoryException(bool on)
{
    g_breakOnMemoryException.store(on);
}

bool GetTraceSystemMemoryBlocks()
{
    return g_traceSystemMemoryBlocks.load();
}

void SetTraceSystemMemoryBlocks(bool on)
{
    g_traceSystemMemoryBlocks.store(on);
}

int GetSystemMemoryBlockOffset()
{
    return g_systemMemoryBlockOffset.load();
}

void SetSystemMemoryBlockOffset(int offset)
{
    g_systemMemoryBlockOffset.store(offset);
}

// The fallback covers both a key that won't open and a value that can't be read as a string. A
// value that exists but is empty comes back empty, not as the fallback.
CStringExt ReadLibrarySetting(const char* name, const char* fallback)
{
    NRegistry::CKey key;
    if (key.Open(NRegistry::ERoot::CurrentUser, u"Software\\Quorvel\\Nimbo Objects", NRegistry::EAccess::Read) !=
        NRegistry::EStatus::Ok)
        return CStringExt(fallback);
    std::u16string text;
    const CUnicodeString wide(name);
    if (key.ReadString(wide.View(), text) != NRegistry::EStatus::Ok)
        return CStringExt(fallback);
    return CStringExt(text.c_str(), static_cast<int>(text.size()));
}

// The fallback counts only for missing or blank text. Other text that is none of the four words
// gives false, even when the fallback is true; case doesn't matter.
bool ReadLibraryBool(const char* name, bool fallback)
{
    CStringExt text = ReadLibrarySetting(name, "");
    text.Trim();
    if (text.IsEmpty())
        return fallback;
    for (const char* word : {"true", "on", "yes", "1"})
        if (text.CompareNoCase(word) == 0)
            return true;
    return false;
}

// The text is taken as hexadecimal, so "10" gives 16. Text that doesn't convert gives the
// fallback, and FFFFFFFF turns into -1 in the cast.
int ReadLibraryInt(const char* name, int fallback)
{
    const CStringExt text = ReadLibrarySetting(name, "");
    unsigned int value = 0;
    return text.Value(value, 16) ? static_cast<int>(value) : fallback;
}

int ReadLibraryStopMode(const char* name, int fallback)
{
    CStringExt text = ReadLibrarySetting(name, "");
    text.Trim();
    // The order must follow the values from smNever to smAlways, as the loop turns a mode into an
    // index here.
    const char* words[] = {"NEVER", "DEBUG", "ALWAYS"};
    for (int mode = smNever; mode <= smAlways; ++mode)
        if (text.CompareNoCase(words[mode - 1]) == 0)
            return mode;
    return fallback;
}

// Prefers the string resource 0xE000 and falls back to the fixed name when no module has it or its
// text can't be fetched.
CStringExt GetAppTitle()
{
    constexpr unsigned int appTitle = 0xE000;
    std::u16string_view text;
    if (HINSTANCE module = FindResourceHandle(appTitle, RT_STRING); module && ModuleString(module, appTitle, text))
        return CStringExt(text.data(), static_cast<int>(text.size()));
    return CStringExt("Nimbo Objects");
}

int LibraryMessageBox(const CStringExt& text, unsigned int style)
{
    return ShowMessageByCurrentHandler(nullptr, text, GetAppTitle(), style | Mfc::MB_SYSTEMMODAL | Mfc::MB_ICONHAND);
}

// Calls MessageBoxExt directly, so the current message handler that LibraryMessageBox goes through
// has no part in it.
int ErrorMessageBox(const CStringExt& text)
{
    return MessageBoxExt(nullptr, text, GetAppTitle(), Mfc::MB_TASKMODAL | Mfc::MB_ICONHAND);
}

void WriteConsoleLine(const CStringExt& text)
{
    CErrorReportGuard guard(2);
    const CStringExt line = text + "\n";
    // Writes to the descriptor itself, past stdio's buffer, so the line can appear ahead of printf
    // text still waiting there.
    if (::write(STDOUT_FILENO, line.Ptr(), static_cast<std::size_t>(line.GetLength())) < 0)
        return; // no standard output: nothing to write to
}

} // namespace NimboObjects
