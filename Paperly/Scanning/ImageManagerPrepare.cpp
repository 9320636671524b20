#include "ImageManager.h"

#include "ImageServices.h"
#include "LongOperation.h"
#include "ShellSettings.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "MessageHandlers.h"
#include "TempFile.h"
#include "UserException.h"

using NObj::CPtr;
using NObj::CUnicodeString;

NObj::CMessage MSG_QW_PREPARE_IMAGE(u"MSG_QW_PREPARE_IMAGE", 0);
NObj::CMessage MSG_QW_ASK_FOR_OPEN_FIRST_PAGE_ONLY(u"MSG_QW_ASK_FOR_OPEN_FIRST_PAGE_ONLY", 0);

namespace ImageManager {

namespace {

int32_t ScanOptionBits()
{
    const ShellSettings& settings = GetShellSettings();
    return (settings.CorrectSkew ? PIA_CorrectSkew : 0) | (settings.RemoveGarbage ? PIA_RemoveGarbage : 0) |
           (settings.DiscardColors ? PIA_DiscardColors : 0);
}

// The prepared files, deleted unless kept: a failed preparation leaves none.
struct CPreparedFiles {
    CPrepareImageCallback callback;
    size_t kept = 0;
    ~CPreparedFiles()
    {
        for (size_t i = kept; i < callback.names.size(); ++i)
            NObj::FileSystem::RemoveIgnoreErrors(callback.names[i]);
    }
};

CUnicodeString Prepare(const CUnicodeString& source, bool applyScanOptions)
{
    const CPtr<IPixwell> pixwell = CreateFacade();
    NObj::CArray<CFilePageInfo> pages;
    pixwell->GetFilePages(source, pages, 0);
    if (pages.Size() > 1 &&
        NObj::MessageBoxW(MSG_QW_ASK_FOR_OPEN_FIRST_PAGE_ONLY, NObj::mbOkCancel) != NObj::idOk)
        NObj::ThrowUserException();
    const CPtr<IPrepareImageMode> mode = CreatePrepareMode(applyScanOptions);
    const CUnicodeString folder = NObj::TempFile::GetTemporaryDir();
    CPreparedFiles files;
    pixwell->PrepareImageFiles(source, -1, folder, mode, &files.callback, 0);
    if (!NOBJ_ASSERT(!files.callback.names.empty()))
        return CUnicodeString();
    files.kept = 1;
    return NObj::FileSystem::Merge(folder, NObj::FileSystem::GetNameExt(files.callback.names.front()));
}

} // namespace

CPtr<IPrepareImageMode> CreatePrepareMode(bool applyScanOptions)
{
    const CPtr<IPrepareImageMode> mode = NObj::CreateObject<IPrepareImageMode>(u"PrepareImageMode");
    if (applyScanOptions) {
        const int32_t bits = ScanOptionBits();
        mode->SetAttributes(bits, bits);
    }
    return mode;
}

void CPrepareImageCallback::OnFilePrepared(int, const CUnicodeString& path)
{
    names.push_back(path);
}

void CPrepareImageCallback::OnPageError(int, const CUnicodeString&) {}

CUnicodeString PrepareImageThroughLibrary(const CUnicodeString& source, bool showErrors, bool applyScanOptions)
{
    CLongOperation operation(MSG_QW_PREPARE_IMAGE.UnicodeStr(), true);
    try {
        return Prepare(source, applyScanOptions);
    } catch (NObj::CUserException*) {
        throw;
    } catch (NObj::CException* e) {
        if (showErrors)
            NObj::Warning(e);
        e->Delete();
        return CUnicodeString();
    }
}

} // namespace ImageManager
