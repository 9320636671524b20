#include "ImageServices.h"

#include <utility>

namespace {
ImageManager::TPreparer& Preparer()
{
    static ImageManager::TPreparer preparer;
    return preparer;
}
} // namespace

NObj::CUnicodeString ImageManager::PrepareImage(const NObj::CUnicodeString& path, bool showErrors,
                                               bool applyScanOptions)
{
    return Preparer() ? Preparer()(path, showErrors, applyScanOptions) : path;
}

NObj::CPtr<IPixwell> ImageManager::CreateFacade()
{
    const NObj::CPtr<IPixwell> pixwell = NObj::CreateObject<IPixwell>(u"Pixwell");
    if (!NObj::IsRegisteredClassName(u"PDFExtractor"))
        pixwell->SetPdfDisabled(1);
    return pixwell;
}

ImageManager::TPreparer ImageManager::SetPreparer(TPreparer preparer)
{
    return std::exchange(Preparer(), std::move(preparer));
}
