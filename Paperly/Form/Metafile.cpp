#include "Metafile.h"

#include "Exceptions.h"
#include "File.h"

namespace {

// Record type 1 (the header) and the signature " EMF"; the fixed part of the
// header is 88 bytes.
constexpr uint32_t kHeaderRecord = 1;
constexpr uint32_t kSignature = 0x464D4520;
constexpr int kHeaderSize = 88;

uint32_t U32(const NObj::CArray<uint8_t>& b, int at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

NObj::CRect Rect(const NObj::CArray<uint8_t>& b, int at)
{
    return NObj::CRect{int32_t(U32(b, at)), int32_t(U32(b, at + 4)), int32_t(U32(b, at + 8)),
                       int32_t(U32(b, at + 12))};
}

} // namespace

std::unique_ptr<CMetafile> CMetafile::FromBytes(const NObj::CArray<uint8_t>& bytes)
{
    if (bytes.Size() < kHeaderSize || U32(bytes, 0) != kHeaderRecord || U32(bytes, 40) != kSignature)
        return nullptr;
    std::unique_ptr<CMetafile> metafile(new CMetafile);
    metafile->m_bounds = Rect(bytes, 8);
    metafile->m_frame = Rect(bytes, 24);
    metafile->m_reportedSize = U32(bytes, 48);
    metafile->m_bits = bytes;
    return metafile;
}

std::unique_ptr<CMetafile> CMetafile::Open(const NObj::CUnicodeString& path)
{
    NObj::CArray<uint8_t> bytes;
    try {
        NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
        bytes.SetSize(file.GetLength());
        if (bytes.Size() > 0)
            file.ReadRecord(bytes.Data(), bytes.Size());
    } catch (NObj::CException* e) {
        e->Delete();
        return nullptr;
    }
    return FromBytes(bytes);
}
