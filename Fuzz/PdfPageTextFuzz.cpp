// A PDF page's text and auxiliary information as the form stores them with
// its page image: any bytes read as either, and what reads turned with the
// page image in all eight ways and stored again. A stored page the library
// cannot read is a bad archive, never a failed turn.

#include "ObjectFuzzSupport.h"

#include "ArchiveBytes.h"
#include "PDFAuxInfoImpl.h"
#include "PDFPageText.h"

namespace {

CArchiveBytes Bytes(const uint8_t* data, size_t size)
{
    CArchiveBytes bytes;
    bytes.SetSize(int(size));
    for (size_t i = 0; i < size; ++i)
        bytes[int(i)] = data[i];
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CArchiveBytes bytes = Bytes(data, size);
    for (int turn = 0; turn < 8; ++turn) {
        Fuzzing::Guarded([&] {
            NObj::CPtr<CPDFPageText> text = new CPDFPageText;
            LoadFromBytes(bytes, [&](NObj::CArchive& archive) { text->Serialize(archive); });
            text->OnTransformed(nullptr, turn % 4, turn >= 4 ? 2 : 0);
            StoreToBytes([&](NObj::CArchive& archive) { text->Serialize(archive); });
        });
        Fuzzing::Guarded([&] {
            NObj::CPtr<CPDFAuxInfoImpl> aux = new CPDFAuxInfoImpl;
            LoadFromBytes(bytes, [&](NObj::CArchive& archive) { aux->Serialize(archive); });
            aux->OnTransformed(nullptr, turn % 4, turn >= 4 ? 2 : 0);
            StoreToBytes([&](NObj::CArchive& archive) { aux->Serialize(archive); });
        });
    }
    return 0;
}
