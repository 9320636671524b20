#include "PixwellModule.h"

#include "DebugOptions.h"
#include "ImageTools.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "NimboObjects.h"

const char* const kPixwellVersionRecord = "Pixwell\r\nFileVersion: 6.5.0.145";

void PixwellModuleStartup(const NObj::CUnicodeString& moduleFolder)
{
    InitializeImageTools(NObj::CUnicodeString(kPixwellSettingsKey), NObj::CString(kPixwellVersionRecord));
    LoadModuleFromFolder(moduleFolder, NObj::CUnicodeString(u"PDF.dll"));
}

void PixwellModuleShutdown()
{
    ShutdownImageTools();
}

void LoadModuleFromFolder(const NObj::CUnicodeString& folder, const NObj::CUnicodeString& fileName)
{
    try {
        NObj::LoadModule(NObj::FileSystem::Merge(folder, fileName).Ptr());
    } catch (NObj::CException* e) {
        // A host without the PDF library switches the PDF path off instead.
        e->Delete();
    }
}
