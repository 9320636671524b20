#pragma once
// A bitmap that draws itself onto a device context and lends itself out as
// a memory device context to be drawn into. Every misuse is an internal
// error: drawing a part outside the bitmap, drawing or lending while it is
// lent, lending twice, giving back what was not lent.

#include "Geometry.h"

#include "Wnd/Dc.h"

#include <QImage>

#include <cstdint>
#include <memory>

class CBitmapExt {
public:
    CBitmapExt() = default;
    explicit CBitmapExt(QImage image) : m_image(std::move(image)) {}
    CBitmapExt(const CBitmapExt&) = delete;
    CBitmapExt& operator=(const CBitmapExt&) = delete;

    bool Exists() const { return !m_image.isNull(); }
    const QImage& Image() const { return m_image; }
    // Takes the image of another bitmap; an internal error while lent.
    void Attach(QImage image);
    QImage Detach();

    NObj::CSize GetSize() const;
    // The part (srcX, srcY, width, height) at (x, y) with the raster
    // operation.
    void Draw(Wnd::Dc* dc, int x, int y, int srcX, int srcY, int width, int height,
              uint32_t rop = Wnd::SRCCOPY) const;

    // A device context drawing into the bitmap, until ReleaseMemoryDC. A
    // bitmap that cannot be drawn into (a palette image) raises
    // ERR_NO_GDI_RESOURCE.
    Wnd::Dc* GetMemoryDC();
    void ReleaseMemoryDC();
    bool IsLent() const { return m_memoryDc != nullptr; }

private:
    QImage m_image;
    std::unique_ptr<Wnd::Dc> m_memoryDc;
};
