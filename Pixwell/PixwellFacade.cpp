#include "PixwellFacade.h"

#include "FileFormats.h"
#include "ImageHeap.h"
#include "ImageTools.h"
#include "MultipageImageWriter.h"
#include "PixelFormats.h"

#include "ERRORS.h"

using NObj::CArray;
using NObj::CPtr;
using NObj::CUnicodeString;

namespace {

int g_maxMemoryTempFileSize = 0x200000;
int g_pdfDisabled = 0;

// The facade is made outside any heap scope of the library and lives until
// unload, so it comes from the default manager, whoever asks first.
CPtr<CPixwell>& SharedFacade()
{
    static CPtr<CPixwell> facade;
    return facade;
}

NObj::IObject* CreatePixwellObject()
{
    CPtr<CPixwell>& facade = SharedFacade();
    if (!facade) {
        NObj::CMemoryManagerSwitcher defaultManager(nullptr);
        facade = new CPixwell;
    }
    return facade.Get();
}

const NObj::CObjectClassRegistration<CPixwell> g_registerPixwell(u"Pixwell", &CreatePixwellObject);

} // namespace

int GetMaxMemoryTempFileSizeLimit()
{
    return g_maxMemoryTempFileSize;
}

bool IsPdfPathDisabled()
{
    return g_pdfDisabled != 0;
}

int CPixwell::GetImageToolsMode() const
{
    CImageHeapSwitcher scope;
    return ::GetImageToolsMode();
}

void CPixwell::SetMaxMemoryTempFileSize(int bytes)
{
    CImageHeapSwitcher scope;
    g_maxMemoryTempFileSize = bytes;
}

int CPixwell::GetMaxMemoryTempFileSize() const
{
    CImageHeapSwitcher scope;
    return g_maxMemoryTempFileSize;
}

void CPixwell::SetPdfDisabled(int disabled)
{
    CImageHeapSwitcher scope;
    g_pdfDisabled = disabled;
}

CUnicodeString CPixwell::GetImageTypeDescription(int type) const
{
    CImageHeapSwitcher scope;
    return CopyStringForCaller(GetImageTypeDescriptionMessage(type).UnicodeStr());
}

TColorClass CPixwell::GetColorClass(int type) const
{
    CImageHeapSwitcher scope;
    NOBJ_ASSERT(IsValidFileType(type));
    return GetFileTypeColorClass(type);
}

bool CPixwell::IsMultipageType(int type) const
{
    CImageHeapSwitcher scope;
    NOBJ_ASSERT(IsValidFileType(type));
    return IsMultipageFileType(type);
}

int CPixwell::GetOpenFormatCount() const
{
    CImageHeapSwitcher scope;
    return kOpenFormatCount;
}

void CPixwell::GetOpenFormat(int index, CUnicodeString& description, CArray<CUnicodeString>& extensions) const
{
    CImageHeapSwitcher scope;
    const COpenFileFormat format(GetOpenFileFormat(index));
    description = CopyStringForCaller(format.GetDescription());
    for (int i = 0; i < format.GetExtensionCount(); ++i) {
        const CUnicodeString extension = format.GetExtension(i);
        // The array is the caller's: its growth belongs to the caller's heap.
        NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
        extensions.Add(CUnicodeString(extension.Ptr(), extension.Length()));
    }
}

int CPixwell::GetSaveFormatCount() const
{
    CImageHeapSwitcher scope;
    return kSaveFormatCount;
}

void CPixwell::GetSaveFormat(int index, CUnicodeString& description, CUnicodeString& extension, int& type) const
{
    CImageHeapSwitcher scope;
    const CSaveFileFormat format(GetSaveFileFormat(index));
    description = CopyStringForCaller(format.GetDescription());
    extension = CopyStringForCaller(format.GetExtension());
    type = format.GetSaveType();
}

CPtr<IMultipageImageWriter> CPixwell::CreateMultipageWriter(const CUnicodeString& path, int type)
{
    CImageHeapSwitcher scope;
    return CreateMultipageImageWriter(path, type);
}

