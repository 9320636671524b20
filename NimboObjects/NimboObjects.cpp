// Library start-up and settings: the module list, the library's own settings,
// the application title, main window and registry keys, Initialize and Clean.

#include "NimboObjects.h"
#include "Exceptions.h"
#include "File.h"
#include "FileSystem.h"
#include "Lasting.h"
#include "LibraryMessages.h"
#include "MemoryFile.h"
#include "MessageHandlers.h"
#include "Messages.h"
#include "ModuleStartup.h"
#include "String.h"
#include "TempFile.h"
#include "ThreadData.h"
#include "VersionInfo.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>
#include <link.h>
#include <string>
#include <vector>

namespace NObj {

namespace {

constexpr const char16_t* kLibraryKey = u"Software\\Quorvel\\Nimbo Objects";
constexpr const char16_t* kCompanyKey = u"Software\\Quorvel";
constexpr const char16_t* kLibraryDisplayName = u"Nimbo Objects";

struct CModuleEntry {
    TModuleHandle module;
    int32_t loadCount;
    TModuleFunction initialize;
    TModuleFunction terminate;
    uint8_t initialized;
};

// One application key: its path and the two keys held open on it.
struct CApplicationKey {
    CUnicodeString path;
    CRegistryKey readOnly{true};
    CRegistryKey writable{false};
};

struct CLibrary {
    CCriticalSection lock;
    CArray<CModuleEntry, ProcessHeapMemoryManager> modules;
    CUnicodeString title;
    void* mainWindow = nullptr;
    CApplicationKey userKey, machineKey;
    TLibraryState state = lsNotInitialized;
    int32_t references = 0;
    CMemorySwitches memory;
    IResourceSystem* resources = nullptr;
};

CLibrary& library()
{
    static CLasting<CLibrary> instance;
    return instance.object;
}

// A module that the calling thread is loading, and whether its static
// construction failed.
struct CLoading {
    int depth = 0;
    TModuleHandle failed = nullptr;
};
constinit thread_local CLoading t_loading{};

int findModule(const CLibrary& lib, TModuleHandle module)
{
    for (int i = 0; i < lib.modules.Size(); ++i)
        if (lib.modules[i].module == module)
            return i;
    return -1;
}

CUnicodeString programName()
{
    return FileSystem::GetName(FileSystem::GetProgramFileName());
}

// Closes both keys, stores the path and opens them again on it.
void setApplicationKey(CApplicationKey& key, ERoot root, const char16_t* path)
{
    CCriticalSectionLock lock(&library().lock);
    if (!NOBJ_ASSERT(path))
        return;
    key.readOnly.Close();
    key.writable.Close();
    key.path = CUnicodeString(path);
    key.readOnly.Open(root, path);
    key.writable.Open(root, path);
}

CUnicodeString applicationKeyPath(const CApplicationKey& key)
{
    CCriticalSectionLock lock(&library().lock);
    NOBJ_ASSERT(library().state != lsNotInitialized);
    return key.path;
}

[[noreturn]] void lastResortHandler()
{
    ShowSystemMessage(nullptr, u"Unhandled Internal Error", kLibraryDisplayName, mbSystemModal | mbIconStop);
    std::abort();
}

// Runs the initialise functions of the modules not yet initialised; false
// when one of them failed.
bool initializeModules(CLibrary& lib)
{
    for (int i = 0; i < lib.modules.Size(); ++i) {
        CModuleEntry& entry = lib.modules[i];
        if (entry.initialized)
            continue;
        entry.initialized = 1;
        if (!entry.initialize)
            continue;
        try {
            entry.initialize();
        } catch (CException* e) {
            Warning(e);
            e->Delete();
            lib.state = lsFailed;
            return false;
        }
    }
    return true;
}

void terminateModules(CLibrary& lib)
{
    for (int i = lib.modules.Size() - 1; i >= 0; --i) {
        CModuleEntry& entry = lib.modules[i];
        if (!entry.initialized)
            continue;
        entry.initialized = 0;
        if (!entry.terminate)
            continue;
        try {
            entry.terminate();
        } catch (CException* e) {
            Warning(e);
            e->Delete();
        }
    }
    for (int i = lib.modules.Size() - 1; i >= 0; --i)
        for (int n = lib.modules[i].loadCount; n > 0; --n)
            dlclose(lib.modules[i].module);
}

// Runs one step of the clean-up; a failure is shown and the next step runs.
template <class F>
void cleanStep(F&& step)
{
    try {
        step();
    } catch (CException* e) {
        Warning(e);
        e->Delete();
    }
}

// The program's data folders: below the user's, the local and the common
// application-data folders, or the library's own folder when those are
// not to be had.
void setApplicationDataFolders()
{
    try {
        FileSystem::SetRelativeApplicationDataPath(CUnicodeString(u"Quorvel/") + programName());
    } catch (CException* e) {
        e->Delete();
        const CUnicodeString folder = FileSystem::GetDrivePath(FileSystem::GetModuleFileName(LibraryModule()));
        for (int which = 0; which < 3; ++which)
            FileSystem::SetApplicationDataPath(which, folder);
    }
}

// Sorted by byte value, each name once.
void sortUnique(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

// The names of the message constants that no module holds a text for, then
// the names the modules list that no constant uses. Written to the program's
// data folder, named after the program.
void writeMessageReport(IResourceSystem* resources)
{
    std::vector<std::string> withoutText;
    std::vector<std::u16string> constants;
    CMessage::ForEach([&](const CMessage& message) {
        constants.push_back(message.Name());
        if (!resources || !resources->HasText(message.Name()))
            withoutText.push_back(CString(message.Name(), 0).Ptr());
    });
    sortUnique(withoutText);

    CArray<CUnicodeString> listed;
    if (resources)
        resources->ListModuleMessageNames(listed);
    // Every language module lists the same names: a name is unused only when
    // no constant has it, however many modules list it.
    std::sort(constants.begin(), constants.end());
    std::vector<std::string> unused;
    for (const CUnicodeString& name : listed)
        if (!std::binary_search(constants.begin(), constants.end(), std::u16string(name.Ptr())))
            unused.push_back(CString(name, 0).Ptr());
    sortUnique(unused);

    CString text;
    for (const std::string& name : withoutText)
        text += CString(name.c_str()) + "\r\n";
    if (!unused.empty()) {
        text += "********** Unused messages ********\r\n";
        for (const std::string& name : unused)
            text += CString(name.c_str()) + "\r\n";
    }

    const CUnicodeString folder = FileSystem::GetApplicationDataPath(0);
    if (!folder.IsEmpty() && !FileSystem::AccessDir(folder))
        FileSystem::MakeDir(folder);
    CFile report(FileSystem::JoinPath(folder, programName() + u".txt"),
                 ofWrite | ofShareReadWrite | ofCreate);
    report.Write(text.Ptr(), text.Length());
    report.Close();
}

CUnicodeString settingReader(const char16_t* name, const char16_t* defaultValue)
{
    return ReadLibrarySetting(name, defaultValue);
}

// Stop modes and the other library settings come from the registry from the
// moment the library is loaded.
struct CInstallSettingReader {
    CInstallSettingReader() { SetLibrarySettingReader(settingReader); }
} g_installSettingReader;

} // namespace

// Modules

void RegisterModule(TModuleHandle module, TModuleFunction initialize, TModuleFunction terminate)
{
    CLibrary& lib = library();
    CCriticalSectionLock lock(&lib.lock);
    const int i = findModule(lib, module);
    if (i >= 0) {
        NOBJ_ASSERT(lib.modules[i].initialize == initialize && lib.modules[i].terminate == terminate);
        return;
    }
    lib.modules.Add(CModuleEntry{module, 0, initialize, terminate, 0});
}

void UnregisterModule(TModuleHandle module)
{
    CLibrary& lib = library();
    CCriticalSectionLock lock(&lib.lock);
    const int i = findModule(lib, module);
    if (NOBJ_ASSERT(i >= 0))
        lib.modules.DeleteAt(i);
}

int RegisteredModuleCount()
{
    CCriticalSectionLock lock(&library().lock);
    return library().modules.Size();
}

TModuleHandle ModuleOfAddress(const void* address)
{
    Dl_info info;
    link_map* map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP))
        return nullptr;
    return map;
}

TModuleHandle ProgramModule()
{
    static TModuleHandle program = dlopen(nullptr, RTLD_LAZY);
    return program;
}

TModuleHandle LibraryModule()
{
    return ModuleOfAddress(reinterpret_cast<const void*>(&RegisterModule));
}

namespace Detail {

TModuleHandle OpenModule(const CUnicodeString& path, int mode, bool& failed)
{
    const CString bytes(path, 65001);
    // The error flag tells of the module's static construction, not of the caller.
    const bool errorFlag = ThisThread().errorFlag;
    ++t_loading.depth;
    t_loading.failed = nullptr;
    void* handle = dlopen(bytes.Ptr(), mode);
    failed = handle && t_loading.failed == handle;
    t_loading.failed = nullptr;
    --t_loading.depth;
    ThisThread().errorFlag = errorFlag;
    if (failed) {
        dlclose(handle);
        handle = nullptr;
    }
    return handle;
}

void BeginModuleStaticPart()
{
    BeginStaticPart();
    ThisThread().errorFlag = false;
}

void EndModuleStaticPart()
{
    EndStaticPart();
}

CModuleStartup::CModuleStartup(const void* anchor, TModuleFunction initialize, TModuleFunction terminate,
                               int builtVersion)
    : m_module(ModuleOfAddress(anchor))
{
    NOBJ_ASSERT(GetNimboObjectsVersion() == builtVersion);
    RegisterModule(m_module, initialize, terminate);
    EndStaticPart();
    if (!GetErrorFlag())
        return;
    // A module the program was linked with cannot be refused: the program
    // cannot run without it.
#ifndef NOBJ_HOSTED_MODULE
    if (t_loading.depth == 0)
        AbortProgram();
#endif
    // A host that knows nothing of the library asks the module's own start export.
    t_loading.failed = m_module;
}

CModuleStartup::~CModuleStartup()
{
    BeginStaticPart();
    CLibrary& lib = library();
    CCriticalSectionLock lock(&lib.lock);
    if (findModule(lib, m_module) >= 0)
        UnregisterModule(m_module);
}

} // namespace Detail

namespace {

// The path a module name stands for: ".dll" is looked up as ".so"; a bare
// name is looked for in the program folder first.
CUnicodeString modulePath(const char16_t* fileName)
{
    CUnicodeString name(fileName);
    if (FileSystem::GetExt(name).CompareNoCase(u".dll") == 0)
        FileSystem::ReplaceExt(name, CUnicodeString(u".so"));
    FileSystem::UnifySeparators(name);
    if (name.CharPos(u'/') >= 0)
        return name;
    const CUnicodeString beside = FileSystem::GetEXEDir() + name;
    return FileSystem::AccessFile(beside, FileSystem::kExists) ? beside : name;
}

} // namespace

TModuleHandle LoadModule(const char16_t* fileName)
{
    if (!NOBJ_ASSERT(fileName))
        return nullptr;
    bool failed = false;
    TModuleHandle module = Detail::OpenModule(modulePath(fileName), RTLD_NOW | RTLD_LOCAL, failed);
    if (!module)
        GenerateCheck(ERR_CANT_LOAD_DLL, fileName);
    // A module loaded into a running library starts at once: its callers
    // reach it through the object factory right after loading it.
    CLibrary& lib = library();
    CCriticalSectionLock lock(&lib.lock);
    if (lib.state == lsInitialized)
        initializeModules(lib);
    return module;
}

// Title and main window

void SetAppTitle(const CUnicodeString& title)
{
    CMemoryManagerSwitcher defaultManager(nullptr);
    CCriticalSectionLock lock(&library().lock);
    library().title = title;
}

CUnicodeString GetAppTitle()
{
    CCriticalSectionLock lock(&library().lock);
    const CUnicodeString& title = library().title;
    return title.IsEmpty() ? CUnicodeString(kLibraryDisplayName) : title;
}

void SetMainWindow(void* window)
{
    CCriticalSectionLock lock(&library().lock);
    library().mainWindow = window;
}

void* GetMainWindow()
{
    CCriticalSectionLock lock(&library().lock);
    return library().mainWindow;
}

// Settings

CUnicodeString ReadLibrarySetting(const char16_t* name, const char16_t* defaultValue)
{
    CRegistryKey key(true);
    key.Open(ERoot::CurrentUser, kLibraryKey);
    return key.QueryStringValue(name, defaultValue);
}

CUnicodeString ReadMachineLibrarySetting(const char16_t* name, const char16_t* defaultValue)
{
    CRegistryKey key(true);
    key.Open(ERoot::LocalMachine, kLibraryKey);
    return key.QueryStringValue(name, defaultValue);
}

bool ParseSettingBool(const CUnicodeString& text, bool defaultValue)
{
    if (text.IsEmpty())
        return defaultValue;
    for (const char16_t* yes : {u"YES", u"ON", u"1", u"TRUE"})
        if (text.CompareNoCase(yes) == 0)
            return true;
    return false;
}

bool ReadLibraryBoolSetting(const char16_t* name, bool defaultValue)
{
    return ParseSettingBool(ReadLibrarySetting(name, u""), defaultValue);
}

int ReadLibraryHexSetting(const char16_t* name, int defaultValue)
{
    unsigned long value = 0;
    const CUnicodeString text = ReadLibrarySetting(name, u"");
    return text.Value(value, 16) && value <= 0xFFFFFFFFul ? static_cast<int>(static_cast<uint32_t>(value))
                                                          : defaultValue;
}

CUnicodeString GetUserAppKey()
{
    return applicationKeyPath(library().userKey);
}

CUnicodeString GetMachineAppKey()
{
    return applicationKeyPath(library().machineKey);
}

void OpenBelowApplicationKey(CRegistryKey& key, bool machine, const char16_t* path)
{
    CLibrary& lib = library();
    CCriticalSectionLock lock(&lib.lock);
    if (!NOBJ_ASSERT(lib.state != lsNotInitialized))
        return;
    CApplicationKey& held = machine ? lib.machineKey : lib.userKey;
    // A key absent at initialisation may have been created since, by a
    // write of this process or by another one.
    CRegistryKey& parent = key.IsReadOnly() ? held.readOnly : held.writable;
    const ERoot root = machine ? ERoot::LocalMachine : ERoot::CurrentUser;
    if (!parent.IsOpen())
        parent.Open(root, held.path);
    if (parent.IsOpen())
        key.Open(parent, path);
    // So may a key deleted since, and made again.
    if (!key.IsOpen() && key.LastStatus() == NRegistry::EStatus::KeyDeleted) {
        parent.Close();
        parent.Open(root, held.path);
        if (parent.IsOpen())
            key.Open(parent, path);
    }
}

CMemorySwitches GetMemorySwitches()
{
    CCriticalSectionLock lock(&library().lock);
    return library().memory;
}

TLibraryState GetLibraryState()
{
    CCriticalSectionLock lock(&library().lock);
    return library().state;
}

void SetResourceSystem(IResourceSystem* system)
{
    CCriticalSectionLock lock(&library().lock);
    library().resources = system;
}

// Initialisation and clean-up

bool Initialize(const char16_t* userKey, const char16_t* machineKey)
{
    CLibrary& lib = library();
    CCriticalSectionLock lock(&lib.lock);
    if (++lib.references > 1) {
        if (lib.state != lsInitialized)
            return false;
        return initializeModules(lib);
    }
    if (!NOBJ_ASSERT(lib.state == lsNotInitialized || lib.state == lsCleaned))
        return false;
    lib.state = lsInitializing;
    std::set_terminate(lastResortHandler);

    try {
        lib.memory.breakOnMemoryException = ReadLibraryBoolSetting(u"BreakOnMemoryException", false);
        lib.memory.traceSystemMemoryBlocks = ReadLibraryBoolSetting(u"TraceSystemMemoryBlocks", false);
        lib.memory.heapSwitching = ReadLibraryBoolSetting(u"EnableHeapSwitching", true);
        lib.memory.systemMemoryBlockOffset = ReadLibraryHexSetting(u"SystemMemoryBlockOffset", 0x68C);
        const unsigned long flags = GetDebugFlags() & ~static_cast<unsigned long>(dfBreakOnMemoryException);
        SetDebugFlags(lib.memory.breakOnMemoryException ? flags | dfBreakOnMemoryException : flags);
        if (ReadLibraryBoolSetting(u"SetLocale", true))
            std::setlocale(LC_ALL, "");

        setApplicationDataFolders();

        const CUnicodeString defaultKey = CUnicodeString(kCompanyKey) + u"\\" + programName();
        setApplicationKey(lib.userKey, ERoot::CurrentUser, userKey ? userKey : defaultKey.Ptr());
        setApplicationKey(lib.machineKey, ERoot::LocalMachine, machineKey ? machineKey : defaultKey.Ptr());

        if (lib.resources)
            lib.resources->Start();

        const CUnicodeString temp = ReadMachineLibrarySetting(u"Temp", u"");
        if (!temp.IsEmpty())
            TempFile::SetTemporaryDirOverride(temp);

        lib.state = lsInitialized;
        SetLibraryInitialized(true);
        initializeModules(lib);
    } catch (CException* e) {
        Warning(e);
        e->Delete();
        lib.state = lsFailed;
    }
    if (lib.state != lsInitialized)
        SetLibraryInitialized(false);
    return lib.state == lsInitialized;
}

void Clean()
{
    CLibrary& lib = library();
    CCriticalSectionLock lock(&lib.lock);
    if (--lib.references > 0 || lib.state != lsInitialized)
        return;
    cleanStep([&] {
        if (ReadLibraryBoolSetting(u"SaveUndefinedMessages", false))
            writeMessageReport(lib.resources);
    });
    cleanStep([&] { terminateModules(lib); });
    cleanStep([] {
        TempFile::CleanUp(ReadLibraryBoolSetting(u"KeepTempFiles", false));
        CMemoryFilesTable::Instance().ReportNotClosedFiles(ReadLibraryBoolSetting(u"DumpMemoryFiles", false));
    });
    lib.state = lsCleaned;
    SetLibraryInitialized(false);
    if (lib.resources)
        lib.resources->Stop();
}

} // namespace NObj
