#include "PDFConverterLibrary.h"

#include "PDFLibraryFolder.h"
#include "PDFMessages.h"
#include "PDFToBmpConverter.h"

#include "FileSystem.h"
#include "LibraryMessages.h"
#include "VersionInfo.h"

#include <cfenv>
#include <dlfcn.h>

using NObj::CUnicodeString;

std::atomic<int> ConverterObjectCount{0};

namespace {

void* g_library = nullptr;

using TEntryPoint = void (*)();

// The entry point; a missing one raises the system's own words for the
// failed look-up, after the library is closed when it is not to be kept.
TEntryPoint FindEntry(void* library, const char* name, bool closeWhenMissing)
{
    dlerror();
    if (auto entry = reinterpret_cast<TEntryPoint>(dlsym(library, name)))
        return entry;
    const char* reason = dlerror();
    const CUnicodeString text(reason ? reason : name, 65001);
    if (closeWhenMissing)
        dlclose(library);
    ThrowPDFCheck(NObj::ERR_SYSTEM_ERROR, text);
}

// The library may change the floating-point environment while it loads.
class CFloatingPointGuard {
public:
    CFloatingPointGuard() { fegetenv(&m_saved); }
    ~CFloatingPointGuard() { fesetenv(&m_saved); }
    CFloatingPointGuard(const CFloatingPointGuard&) = delete;
    CFloatingPointGuard& operator=(const CFloatingPointGuard&) = delete;

private:
    fenv_t m_saved;
};

} // namespace

bool LoadConverterLibrary()
{
    if (g_library)
        return true;
    CUnicodeString name(kConverterLibraryName);
    NObj::FileSystem::ReplaceExt(name, CUnicodeString(u".so"));
    const CUnicodeString path = NObj::FileSystem::JoinPath(GetPDFLibraryFolder(), name);
    CFloatingPointGuard guard;
    if (!NObj::FileSystem::AccessFile(path, NObj::FileSystem::kExists))
        return false;
    bool failed = false;
    void* library = NObj::Detail::OpenModule(path, RTLD_NOW | RTLD_LOCAL, failed);
    if (!library)
        return false;
    // Not kept half-loaded: the next extractor tries again.
    FindEntry(library, kConverterInitializeName, true)();
    g_library = library;
    return true;
}

bool UnloadConverterLibrary()
{
    if (!g_library)
        return false;
    FindEntry(g_library, kConverterDeinitializeName, false)();
    void* library = g_library;
    g_library = nullptr;
    return dlclose(library) == 0;
}

bool IsConverterLibraryLoaded()
{
    return g_library != nullptr;
}

CConverterObjectCount::CConverterObjectCount()
{
    ++ConverterObjectCount;
}

// Made and destroyed in pairs, so the count cannot fall below zero.
CConverterObjectCount::~CConverterObjectCount()
{
    --ConverterObjectCount;
}
