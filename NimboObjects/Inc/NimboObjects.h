#pragma once
// Library start-up: the registered code modules, the library's own settings,
// the application title and main window, the application registry keys, and
// Initialize/Clean, which bracket an application's use of the library.

#include "RegistryKey.h"
#include "UnicodeString.h"

namespace NObj {

// A loaded module: its dlopen handle (the program's is dlopen(nullptr)'s).
using TModuleHandle = void*;
using TModuleFunction = void (*)();

// Module protocol. A module is listed once; registering it again with other
// functions is an internal error and keeps the first pair.
void RegisterModule(TModuleHandle module, TModuleFunction initialize, TModuleFunction terminate);
void UnregisterModule(TModuleHandle module);
// How many modules are listed now.
int RegisteredModuleCount();
// Loads a code module by file name (a name ending in ".dll" is looked up with
// ".so"); a module whose static construction reported an error is unloaded
// again and ERR_CANT_LOAD_DLL raised.
TModuleHandle LoadModule(const char16_t* fileName);
// The module that holds the given address; null when none does.
TModuleHandle ModuleOfAddress(const void* address);
TModuleHandle ProgramModule();
TModuleHandle LibraryModule();

// The caption of library message boxes: the title set, or "Nimbo Objects".
void SetAppTitle(const CUnicodeString& title);
CUnicodeString GetAppTitle();
// The owner of library message boxes; null until the window library sets it.
void SetMainWindow(void* window);
void* GetMainWindow();

// Library settings: string values under the user's "Software\Quorvel\Nimbo
// Objects"; a missing key or value gives the default.
CUnicodeString ReadLibrarySetting(const char16_t* name, const char16_t* defaultValue);
// The same key path in the machine root (for "Temp").
CUnicodeString ReadMachineLibrarySetting(const char16_t* name, const char16_t* defaultValue);
// "YES", "ON", "1", "TRUE" in any case are true, any other non-empty text false.
bool ParseSettingBool(const CUnicodeString& text, bool defaultValue);
bool ReadLibraryBoolSetting(const char16_t* name, bool defaultValue);
int ReadLibraryHexSetting(const char16_t* name, int defaultValue);

// The application keys given to Initialize (paths below the user and machine
// roots). Reading them before the library is initialised is an internal error.
CUnicodeString GetUserAppKey();
CUnicodeString GetMachineAppKey();
// Opens key at path below the held application key of the user (machine
// false) or machine root: its read-only key for a read-only key, else its
// writable one (opened again first when it is closed). Leaves key closed when
// the application key is.
void OpenBelowApplicationKey(CRegistryKey& key, bool machine, const char16_t* path);

// The Windows system this one stands for: the NT line, 10.0, service pack
// 0, unless PAPERLY_WINDOWS_VERSION names another ("nt 5.1.2", "9x 4.10")
// for tests of older systems. Read at every call, so tests can change it.
struct CWindowsVersion {
    bool nt = true;
    unsigned major = 10, minor = 0, servicePack = 0;
};
CWindowsVersion GetWindowsVersion();
// The version the text names; false, leaving version as it is, when the
// text is not of that form.
bool ParseWindowsVersion(const char* text, CWindowsVersion& version);
bool IsWindows95(); // the 9x line
bool IsWindows9x();
bool IsWindowsNT();
bool IsWindows2000(); // the NT line from 5.0 on
bool IsWindowsXP();   // the NT line from 5.1 on

// What the library keeps of its memory settings; nothing else reads them.
struct CMemorySwitches {
    bool breakOnMemoryException = false;
    bool traceSystemMemoryBlocks = false;
    bool heapSwitching = true;
    int systemMemoryBlockOffset = 0x68C;
};
CMemorySwitches GetMemorySwitches();

enum TLibraryState { lsNotInitialized = 0, lsInitializing = 1, lsInitialized = 2, lsFailed = 3, lsCleaned = 4 };
TLibraryState GetLibraryState();

// Counted: every Initialize is matched by one Clean, and only when it
// returned true. Null keys give "Software\Quorvel\" + program name.
bool Initialize(const char16_t* userKey, const char16_t* machineKey);
void Clean();

// The resource system that Initialize starts and Clean stops; the resource
// registry installs itself. Without one, messages keep their built-in texts.
class IResourceSystem {
public:
    virtual ~IResourceSystem() = default;
    // Registers the program and library modules, scans the prefixes, selects
    // the default language.
    virtual void Start() = 0;
    // Frees the language modules.
    virtual void Stop() = 0;
    // Every message name the modules list, duplicates included.
    virtual void ListModuleMessageNames(CArray<CUnicodeString>& names) = 0;
    // Whether any module holds a text for the name.
    virtual bool HasText(const char16_t* name) = 0;
};
void SetResourceSystem(IResourceSystem* system);

} // namespace NObj
