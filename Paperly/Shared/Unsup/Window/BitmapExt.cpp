#include "BitmapExt.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "LibraryMessages.h"

void CBitmapExt::Attach(QImage image)
{
    if (!NOBJ_ASSERT(!IsLent()))
        return;
    m_image = std::move(image);
}

QImage CBitmapExt::Detach()
{
    if (!NOBJ_ASSERT(!IsLent()))
        return QImage();
    return std::exchange(m_image, QImage());
}

NObj::CSize CBitmapExt::GetSize() const
{
    if (!NOBJ_ASSERT(Exists()))
        return NObj::CSize();
    return NObj::CSize(m_image.width(), m_image.height());
}

void CBitmapExt::Draw(Wnd::Dc* dc, int x, int y, int srcX, int srcY, int width, int height, uint32_t rop) const
{
    if (!NOBJ_ASSERT(dc && Exists()) || !NOBJ_ASSERT(!IsLent()) || !NOBJ_ASSERT(srcX >= 0 && srcY >= 0) ||
        !NOBJ_ASSERT(int64_t(srcX) + width <= m_image.width() && int64_t(srcY) + height <= m_image.height()))
        return;
    dc->BitBlt(x, y, width, height, m_image, srcX, srcY, rop);
}

Wnd::Dc* CBitmapExt::GetMemoryDC()
{
    if (!NOBJ_ASSERT(!IsLent()) || !NOBJ_ASSERT(Exists()))
        return nullptr;
    switch (m_image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        NObj::GenerateCheck(NObj::ERR_NO_GDI_RESOURCE);
        return nullptr;
    default:
        break;
    }
    m_memoryDc = std::make_unique<Wnd::Dc>(&m_image);
    return m_memoryDc.get();
}

void CBitmapExt::ReleaseMemoryDC()
{
    if (!NOBJ_ASSERT(IsLent()))
        return;
    m_memoryDc.reset();
}
