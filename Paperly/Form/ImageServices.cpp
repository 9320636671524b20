#include "ImageServices.h"

#include <utility>

namespace {
CLongOperation::TShow& Display()
{
    static CLongOperation::TShow display;
    return display;
}

ImageManager::TPreparer& Preparer()
{
    static ImageManager::TPreparer preparer;
    return preparer;
}
} // namespace

CLongOperation::CLongOperation(const NObj::CUnicodeString& message, bool, int) : m_message(message)
{
    if (Display())
        Display()(m_message, true);
}

CLongOperation::~CLongOperation()
{
    if (Display())
        Display()(m_message, false);
}

CLongOperation::TShow CLongOperation::SetDisplay(TShow display)
{
    return std::exchange(Display(), std::move(display));
}

NObj::CUnicodeString ImageManager::PrepareImage(const NObj::CUnicodeString& path, int first, int second)
{
    return Preparer() ? Preparer()(path, first, second) : path;
}

ImageManager::TPreparer ImageManager::SetPreparer(TPreparer preparer)
{
    return std::exchange(Preparer(), std::move(preparer));
}
