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

ImageManager::TPreparer ImageManager::SetPreparer(TPreparer preparer)
{
    return std::exchange(Preparer(), std::move(preparer));
}
