// Start and stop of the library, its state, and the two registry caches of
// the application's keys.

#include "Library.h"

#include "Errors.h"
#include "FileSystem.h"
#include "LibraryState.h"
#include "MessageHandlers.h"
#include "NimboObjApp.h"
#include "Messages.h"
#include "RegistryKey.h"
#include "ResourceModules.h"
#include "TempFile.h"
#include "UnicodeFileSystem.h"

#include "Unicode/CodePage.h"

#include <QString>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace NimboObjects {

namespace {

// The one shared state of the library. The lock is recursive because functions that hold it call
// others that take it again, as Initialize does with SetUserKeyPath. The counter counts unmatched
// starts, and current is -1 while no language is chosen.
struct CLibrary {
    std::recursive_mutex lock;
    int counter = 0;
    TLibraryState state = LS_NotInitialized;
    bool noFlush = false;
    CRegistryCache user{true, 53};
    CRegistryCache machine{true, 53};
    TYearSource year;
    std::vector<std::pair<int, CStringExt>> languages;
    int current = -1;
};

// The code page each language code needs; 0: any.
const unsigned int g_codePages[48] = {
    0,    1251, 1252, 1252, 1251, 1252, 1252, 1252, 1252, 1252, 1252, 1252, 0,    1252, 1250, 1250,
    1250, 1250, 1257, 1257, 1257, 1252, 1253, 1251, 1254, 0,    0,    1252, 1252, 1255, 0,    0,
    0,    0,    0,    1251, 1250, 1250, 1250, 1252, 1251, 0,    0,    0,    0,    0,    0,    0};

// Built on first use, so it is ready even for calls made from other static constructors.
CLibrary& Library()
{
    static CLibrary library;
    return library;
}

int SystemYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // tm_year counts from 1900, so 124 means 2024.
    return utc.tm_year + 1900;
}

// Installed as the terminate handler, which must not return; hence the abort after the message.
[[noreturn]] void Unhandled()
{
    ShowMessageByCurrentHandler(nullptr, GetMessageTextOr(MSG_UNHANDLED_ERROR, "Unhandled Internal Error"), CStringExt("Nimbo Objects"),
                                Mfc::MB_SYSTEMMODAL | Mfc::MB_ICONHAND);
    std::abort();
}

// A library exception is shown and the start or stop goes on.
template <class F>
bool Guarded(F&& step)
{
    // Only Mfc exceptions are caught, others pass on. The exception is freed here, because Warning
    // merely shows it.
    try {
        step();
        return true;
    } catch (Mfc::CException* e) {
        Warning(e);
        e->Delete();
        return false;
    }
}

// Reports an internal error unless the state is LS_Initialized. Functions that Initialize itself
// uses before that point must not call this.
void NeedsStart()
{
    if (!IsInitialized())
        GenerateInternalError(__FILE__, __LINE__);
}

// Declared early for Initialize; the body stands with the other language functions.
void CollectLanguages(int language);

// The window layer's own texts come from the resource modules too.
void InstallWindowLayerStrings()
{
    Wnd::SetStringSource([](int id) {
        std::u16string_view text;
        const auto number = static_cast<unsigned int>(id);
        HINSTANCE module = FindResourceHandle(number, RT_STRING);
        // A missing text gives an empty QString. The size is passed on because a view need not end
        // in a zero.
        if (!module || !ModuleString(module, number, text))
            return QString();
        return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    });
}

// The last part is the executable's own name, so each program gets its own key by default.
CStringExt DefaultKeyPath()
{
    return "Software\\Quorvel\\" + FileSystem::GetName(FileSystem::GetEXEName());
}

} // namespace

// Each call counts, and only the first does the work. Later ones run InitRegisteredApps again and
// return false if the first start did not succeed. Each call needs its own Clean.
bool Initialize(HINSTANCE module, const char* userKey, const char* machineKey, int language)
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    if (++l.counter > 1)
        return l.state == LS_Initialized && InitRegisteredApps();
    // Set before the steps below, which ask for the program's module and its settings.
    SetExeInstance(module);
    if (l.state != LS_NotInitialized && l.state != LS_Cleaned)
        GenerateInternalError(__FILE__, __LINE__);
    l.state = LS_Initializing;
    std::set_terminate(Unhandled);

    // The switch is 1 during the start and gets its old value back afterwards, as in Clean.
    const int throwSwitch = GetThrowSwitch();
    SetThrowSwitch(1);
    const bool started = Guarded([&] {
        SetBreakOnMemoryException(ReadLibraryBool("BreakOnMemoryException", false));
        SetTraceSystemMemoryBlocks(ReadLibraryBool("TraceSystemMemoryBlocks", false));
        SetSystemMemoryBlockOffset(ReadLibraryInt("SystemMemoryBlockOffset", GetSystemMemoryBlockOffset()));
        if (ReadLibraryBool("SetLocale", true))
            std::setlocale(LC_ALL, "");

        // The keys must be open before CollectLanguages, which reads the stored language through
        // these caches. The temporary default path lives until the call returns, so its pointer is
        // valid there.
        SetUserKeyPath(userKey ? userKey : DefaultKeyPath().Ptr());
        SetMachineKeyPath(machineKey ? machineKey : DefaultKeyPath().Ptr());
        SetRegistryCaching(ReadLibraryBool("UseRegistryCaching", false));

        // The program's own resources are used only if it exports this marker symbol.
        if (dlsym(ProgramModule(), "__NimboObjUsed"))
            AddResourceModule(ProgramModule());
        InstallWindowLayerStrings();
        CollectLanguages(language);

        const CStringExt temp = ReadLibrarySetting("Temp", "");
        if (!temp.IsEmpty())
            SetTempDir(temp);

        if (CheckSystemTime()) {
            // Set before the applications start, so that the settings functions they may call pass
            // NeedsStart.
            l.state = LS_Initialized;
            if (!InitRegisteredApps())
                l.state = LS_Failed;
        }
    });
    if (!started)
        l.state = LS_Failed;
    SetThrowSwitch(throwSwitch);
    return l.state == LS_Initialized;
}

// Works only for the last of the nested starts: after two Initialize calls the first Clean just
// lowers the counter. Each step has its own guard, so that one failure does not keep the others
// from running.
void Clean()
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    if (--l.counter > 0 || l.state != LS_Initialized)
        return;
    const int throwSwitch = GetThrowSwitch();
    SetThrowSwitch(1);
    Guarded([] {
        if (ReadLibraryBool("SaveUndefinedMessages", false))
            WriteMessageReport(FileSystem::ReplaceExt(FileSystem::GetEXEName(), ".txt"));
    });
    Guarded(ExitRegisteredApps);
    Guarded(CleanTempFiles);
    Guarded(UnicodeFileSystem::ReleaseShellFolderFunctions);
    // Comes after the applications have ended, so that settings they store on the way out are
    // written too.
    Guarded(FlushRegistryCaches);
    SetThrowSwitch(throwSwitch);
    // From this state Initialize may run again. The list of languages is kept, and a new start
    // adds to it.
    l.state = LS_Cleaned;
    SwitchLanguageModules(-1);
    l.current = -1;
    // Reset only after the flush above, so DisableCacheFlush holds through this stop and not into
    // the next start.
    l.noFlush = false;
}

// Does not free the exception; that stays with the caller.
void Warning(Mfc::CException* e)
{
    ShowExceptionByCurrentHandler(e);
}

bool IsInitialized()
{
    return GetLibraryState() == LS_Initialized;
}

TLibraryState GetLibraryState()
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    return l.state;
}

// An empty source brings back the system clock.
void SetYearSource(TYearSource source)
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    l.year = std::move(source);
}

bool CheckSystemTime()
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    // Only a clock before the epoch is wrong; years after 2037 are good ones.
    if ((l.year ? l.year() : SystemYear()) >= 1970)
        return true;
    LibraryMessageBox(GetMessageTextOr(MSG_BAD_TIME, "The program can't work since the system time is set incorrectly."), 0);
    return false;
}

// ---- the registry caches

CStringExt GetUserSetting(const char* section, const char* name, const char* fallback)
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    // NeedsStart takes the same lock once more through GetLibraryState, which works only because
    // it is recursive.
    NeedsStart();
    return l.user.GetString(section, name, fallback);
}

bool SetUserSetting(const char* section, const char* name, const char* value)
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    NeedsStart();
    return l.user.SetString(section, name, value);
}

CStringExt GetMachineSetting(const char* section, const char* name, const char* fallback)
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    NeedsStart();
    return l.machine.GetString(section, name, fallback);
}

bool SetMachineSetting(const char* section, const char* name, const char* value)
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    NeedsStart();
    return l.machine.SetString(section, name, value);
}

CStringExt GetUserKeyPath()
{
    NeedsStart();
    return Library().user.KeyPath();
}

CStringExt GetMachineKeyPath()
{
    NeedsStart();
    return Library().machine.KeyPath();
}

// Has no NeedsStart, since Initialize calls it while the start is still under way.
// SetMachineKeyPath is the same for the other root.
void SetUserKeyPath(const char* path)
{
    if (!NIMBO_ASSERT(path))
        return;
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    l.user.Open(ERoot::CurrentUser, path);
}

void SetMachineKeyPath(const char* path)
{
    if (!NIMBO_ASSERT(path))
        return;
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    l.machine.Open(ERoot::LocalMachine, path);
}

void SetRegistryCaching(bool on)
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    l.user.SetCaching(on);
    l.machine.SetCaching(on);
}

void FlushRegistryCaches()
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    if (l.noFlush)
        return;
    l.user.Flush();
    l.machine.Flush();
}

// From now until the library is cleaned, FlushRegistryCaches does nothing, also when called by
// Clean.
void DisableCacheFlush()
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    l.noFlush = true;
}

// ---- languages

namespace {

void CollectLanguages(int language)
{
    CLibrary& l = Library();
    ForEachResourcePrefix([&](const char* dir, const char* prefix) {
        std::vector<std::pair<int, CStringExt>> found;
        ScanLanguageModules(dir, prefix, found);
        for (const auto& [code, name] : found) {
            // Several modules may offer the same code. It is listed once, with the first non-empty
            // name found.
            auto known = std::find_if(l.languages.begin(), l.languages.end(), [&](const auto& e) { return e.first == code; });
            if (known == l.languages.end())
                l.languages.emplace_back(code, name);
            else if (known->second.IsEmpty())
                known->second = name;
        }
    });
    // Without a module, language 0 stands alone; an empty name shows as "0"
    // and lets a module found later name it.
    if (l.languages.empty())
        l.languages.emplace_back(0, CStringExt());
    // -1 asks for the stored choice: the user's first, then the machine's, and 0 if neither is a
    // number. The caches are read directly, because GetUserSetting would refuse during the start.
    if (language == -1) {
        CStringExt stored = l.user.GetString("Nimbo Objects", "InterfaceLanguage", "");
        if (stored.IsEmpty())
            stored = l.machine.GetString("Nimbo Objects", "InterfaceLanguage", "");
        if (!stored.Value(language, 10))
            language = 0;
    }
    // A language that was not found gives way to the first known one: with 2 and 5 in the list, a
    // stored 7 becomes 2.
    if (FindLanguageIndex(language) < 0)
        language = l.languages.front().first;
    SetCurrentLanguageCode(language);
}

} // namespace

int NumberOfLanguages()
{
    NeedsStart();
    return static_cast<int>(Library().languages.size());
}

// Turns a position in the list into a code. The two differ: codes may have gaps, positions run
// from 0 to NumberOfLanguages() - 1.
int GetLanguageCode(int index)
{
    NeedsStart();
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    if (index < 0 || index >= static_cast<int>(l.languages.size())) {
        GenerateInternalError(__FILE__, __LINE__);
        return -1;
    }
    return l.languages[static_cast<std::size_t>(index)].first;
}

// Returns -1 for an unknown code. Usable during the start, as it does not ask for a finished one.
int FindLanguageIndex(int code)
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    for (std::size_t i = 0; i < l.languages.size(); ++i)
        if (l.languages[i].first == code)
            return static_cast<int>(i);
    return -1;
}

CStringExt GetLanguageDisplayName(int code)
{
    const int index = FindLanguageIndex(code);
    if (index < 0) {
        GenerateInternalError(__FILE__, __LINE__);
        return CStringExt();
    }
    const CStringExt& name = Library().languages[static_cast<std::size_t>(index)].second;
    // A language without a name is shown by its number.
    return name.IsEmpty() ? CStringExt::Str(code) : name;
}

bool CanDisplayLanguage(int code)
{
    // The range test comes first and guards the table index. Codes outside the table, and those
    // with page 0, count as displayable.
    if (code < 0 || code > 47 || g_codePages[code] == 0)
        return true;
    // A UTF-8 system shows every language.
    const unsigned int acp = Unicode::AnsiCodePage();
    // Code 1 needs page 1251, for example, so it passes under 1251 and 65001 but not under 1252.
    return acp == 65001 || acp == g_codePages[code];
}

int GetCurrentLanguageCode()
{
    NeedsStart();
    return Library().current;
}

// Language 0 if it is there, otherwise the first in the list.
int GetDefaultLanguageCode()
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    if (l.languages.empty()) {
        GenerateInternalError(__FILE__, __LINE__);
        return 0;
    }
    return FindLanguageIndex(0) >= 0 ? 0 : l.languages.front().first;
}

void SetCurrentLanguageCode(int code)
{
    CLibrary& l = Library();
    std::lock_guard<std::recursive_mutex> lock(l.lock);
    if (FindLanguageIndex(code) < 0) {
        GenerateInternalError(__FILE__, __LINE__);
        return;
    }
    if (!CanDisplayLanguage(code)) {
        LibraryMessageBox(GetMessageTextOr(MSG_LANGUAGE_NOT_SUPPORTED,
                                           "The selected interface language is not supported in current code page of the system."),
                          0);
        // With a language already in use, the refused change leaves it in place. At the start
        // there is none, so the default is taken without a second test.
        if (l.current != -1)
            return;
        code = GetDefaultLanguageCode();
    }
    // Choosing the current language again neither reloads modules nor writes the setting.
    if (code == l.current)
        return;
    SwitchLanguageModules(code);
    l.current = code;
    // The choice is stored only if a language module is loaded, so a run without modules does not
    // overwrite what the user picked earlier.
    if (AnyLanguageModuleLoaded())
        l.user.SetString("Nimbo Objects", "InterfaceLanguage", CStringExt::Str(code).Ptr());
}

} // namespace NimboObjects
