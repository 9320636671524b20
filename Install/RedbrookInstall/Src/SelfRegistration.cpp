// Registration of the product's servers: modules through their entry
// points, programs with their registration switch.
#include "Frame.h"
#include "Msi.h"
#include "MsiLog.h"
#include "SetupHelper.h"

#include <Exceptions.h>
#include <FileSystem.h>
#include <Messages.h>
#include <NimboObjects.h>

#include <cstdint>
#include <dlfcn.h>

namespace {

using U = NObj::CUnicodeString;

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

enum class EKind { Module, Program };

Msi::CMsiLogFile& Log()
{
    return Msi::GetMsiLogFile();
}

EKind KindOf(const U& name)
{
    U ext = NObj::FileSystem::GetExt(name);
    if (ext.CompareNoCase(u".dll") == 0 || ext.CompareNoCase(u".ocx") == 0)
        return EKind::Module;
    if (ext.CompareNoCase(u".exe") != 0)
        Fail();
    return EKind::Program;
}

struct CArguments {
    U directory, files;
};

CArguments ReadArguments(Installer::Handle install)
{
    CArguments arguments{Msi::GetProperty(install, U(u"Directory")), Msi::GetProperty(install, U(u"Files"))};
    if (arguments.directory.IsEmpty() || arguments.files.IsEmpty())
        Fail();
    return arguments;
}

bool Refuse(const char* entry, const char16_t* failure, const U& path)
{
    U text(entry, 65001);
    text.Append(failure).Append(u"\"").Append(path).Append(u"\"");
    NObj::MessageBoxW(static_cast<const char16_t*>(text), 0);
    return false;
}

// A module here has ".so" where its name has ".dll" or ".ocx".
bool callRegistrationProcess(const U& path, const char* entry)
{
    Log().Write("callRegistrationProcess - ").Write(path).Write("\r\n\r\n");
    U module = path;
    NObj::FileSystem::ReplaceExt(module, U(u".so"));
    if (!NObj::FileSystem::AccessFile(module, NObj::FileSystem::kExists))
        return Refuse(entry, u" failed on AccessFile\nfile ", path);
    void* loaded = nullptr;
    try {
        loaded = NObj::LoadModule(static_cast<const char16_t*>(module));
    } catch (NObj::CException* e) {
        e->Delete();
    }
    Log().Write("callRegistrationProcess 1 - ").Write(path).Write("\r\n\r\n");
    using TEntry = std::int32_t();
    auto* proc = loaded ? reinterpret_cast<TEntry*>(dlsym(loaded, entry)) : nullptr;
    if (!proc)
        return Refuse(entry, u" failed on GetProcAddress\nfile ", path);
    if (proc() != 0)
        return Refuse(entry, u" failed on (proc() != S_OK)\nfile ", path);
    Log().Write("callRegistrationProcess 2 - ").Write(path).Write("\r\n\r\n");
    return true;
}

} // namespace

REDBROOK_ACTION(SelfRegistration, Msi::ENameLine::Paragraph)
{
    CArguments arguments = ReadArguments(install);
    U rest = arguments.files;
    for (U name = Setup::SplitFirst(rest, u','); !name.IsEmpty(); name = Setup::SplitFirst(rest, u',')) {
        Log().Write("SelfRegistration - ").Write(rest).Write("\r\n\r\n");
        Log().Write("SelfRegistration - ").Write(name).Write("\r\n\r\n");
        U path = NObj::FileSystem::Merge(arguments.directory, name);
        if (KindOf(name) == EKind::Module) {
            if (!callRegistrationProcess(path, "DllRegisterServer"))
                return 1603;
        } else if (Setup::RunCommand({path, U(u"/regserver"), {}}, true)) { // true: not started
            return 1603;
        }
    }
    return 0;
}

REDBROOK_ACTION(SelfUnregistration, Msi::ENameLine::Paragraph)
{
    CArguments arguments = ReadArguments(install);
    U rest = arguments.files;
    for (U name = Setup::SplitFirst(rest, u','); !name.IsEmpty(); name = Setup::SplitFirst(rest, u',')) {
        U path = NObj::FileSystem::Merge(arguments.directory, name);
        if (KindOf(name) == EKind::Module) {
            if (!callRegistrationProcess(path, "DllUnregisterServer"))
                return 1603;
        } else if (Setup::RunProgram(U(u"\"").Append(path).Append(u"\" /unregserver"), false)) {
            return 1603;
        }
    }
    return 0;
}
