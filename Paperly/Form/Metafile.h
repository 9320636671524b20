#pragma once
// An enhanced metafile page background, held as its file bytes. Only the
// header is read here: drawing it belongs to the views.

#include "Geometry.h"
#include "PointerArray.h"
#include "UnicodeString.h"

#include <cstdint>
#include <memory>

class CMetafile {
public:
    // None when the file cannot be read or does not begin with a metafile header.
    static std::unique_ptr<CMetafile> Open(const NObj::CUnicodeString& path);
    static std::unique_ptr<CMetafile> FromBytes(const NObj::CArray<uint8_t>& bytes);

    // Pixels of the reference device.
    const NObj::CRect& GetBounds() const { return m_bounds; }
    // Hundredths of a millimetre.
    const NObj::CRect& GetFrame() const { return m_frame; }
    // The size the header claims for the whole metafile.
    uint32_t GetReportedSize() const { return m_reportedSize; }
    const NObj::CArray<uint8_t>& GetBits() const { return m_bits; }

private:
    CMetafile() = default;

    NObj::CRect m_bounds{};
    NObj::CRect m_frame{};
    uint32_t m_reportedSize = 0;
    NObj::CArray<uint8_t> m_bits;
};
