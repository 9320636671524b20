// The PDF library's own reader over any bytes as a file: the file opened,
// and of its first pages the page information and the page text with the
// page's auxiliary information, which is then stored and read back as the
// form keeps it. Opening answers with the damaged file's error or not at
// all; a page gives its text, none, or the damage.

#include "ObjectFuzzSupport.h"

#include "ArchiveBytes.h"
#include "PDFAuxInfoImpl.h"
#include "PDFMessages.h"
#include "PDFPageText.h"
#include "PDFTextExtractor.h"

namespace {

constexpr int kMaxPages = 8;

void ReadPage(CPDFTextExtractor& reader, int page)
{
    IPDFPageInfo* info = reader.GetPageInfo(page, false);
    if (!info || info->GetSize().cx < 0 || info->GetSize().cy < 0)
        Fuzzing::Finding("a page without its information");
    NObj::CPtr<IPDFAuxInfo> aux;
    NObj::CPtr<IPDFPageText> text = reader.GetPageText(page, false, &aux);
    if (!text) {
        if (aux)
            Fuzzing::Finding("auxiliary information of a page without text");
        return;
    }
    auto* own = dynamic_cast<CPDFPageText*>(text.Get());
    if (!own)
        Fuzzing::Finding("a page text of another kind");
    const IPDFStrings& strings = *text->GetStrings();
    for (int i = 0; i < strings.Size(); ++i) {
        const IPDFString& s = *strings.GetAt(i);
        if (s.GetOrientation() < 0 || s.GetOrientation() > 3)
            Fuzzing::Finding("a string in no quarter turn");
        s.GetText();
    }
    // What the form stores of the page reads back.
    const CArchiveBytes stored = StoreToBytes([&](NObj::CArchive& archive) { own->Serialize(archive); });
    NObj::CPtr<CPDFPageText> loaded = new CPDFPageText;
    LoadFromBytes(stored, [&](NObj::CArchive& archive) { loaded->Serialize(archive); });
    if (loaded->GetStrings()->Size() != strings.Size())
        Fuzzing::Finding("a stored page text reads back otherwise");
    if (auto* details = dynamic_cast<CPDFAuxInfoImpl*>(aux.Get())) {
        const CArchiveBytes bytes = StoreToBytes([&](NObj::CArchive& archive) { details->Serialize(archive); });
        NObj::CPtr<CPDFAuxInfoImpl> back = new CPDFAuxInfoImpl;
        LoadFromBytes(bytes, [&](NObj::CArchive& archive) { back->Serialize(archive); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::Guarded([&] {
        const NObj::CUnicodeString path = Fuzzing::InputPath("input.pdf", data, size);
        NObj::CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
        if (!reader->IsPDFFile(path))
            return;
        try {
            reader->Open(path, nullptr);
        } catch (NObj::CCheckException* e) {
            if (!IsInvalidPDFFile(e))
                Fuzzing::Finding("a refused file without the damaged file's error");
            e->Delete();
            return;
        }
        const int pages = reader->GetPageCount();
        for (int page = 0; page < pages && page < kMaxPages; ++page) {
            try {
                ReadPage(*reader, page);
            } catch (NObj::CCheckException* e) {
                if (!IsInvalidPDFFile(e))
                    Fuzzing::Finding("a page that fails without the damaged file's error");
                e->Delete();
            }
        }
        reader->Close();
    });
    return 0;
}
