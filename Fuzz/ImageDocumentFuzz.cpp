// The image document layer's open of any file, through the facade as the
// main program opens page images: the file's pages listed, the file opened
// as a prepared file, and prepared, plainly and with every correction; each
// document's images drawn as bitmaps. Files of pages beyond a million pixels
// are only listed, so that each input stays fast.

#include "PixwellFuzzSupport.h"

#include "Object.h"

namespace {

constexpr long long kMaxPixels = 1'000'000;

NObj::CPtr<IPrepareImageMode> Mode(int32_t attributes)
{
    NObj::CPtr<IPrepareImageMode> mode = NObj::CreateObject<IPrepareImageMode>(u"PrepareImageMode");
    mode->SetAttributes(-1, attributes);
    return mode;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::SetUpPixwell();
    const NObj::CUnicodeString path = Fuzzing::InputPath("page", data, size);
    const NObj::CPtr<IPixwell> facade = Fuzzing::Facade();
    bool small = false;
    Fuzzing::Guarded([&] {
        NObj::CArray<CFilePageInfo> pages;
        facade->GetFilePages(path, pages, 0);
        small = pages.Size() > 0;
        for (int i = 0; i < pages.Size(); ++i)
            small = small && static_cast<long long>(pages[i].width) * pages[i].height <= kMaxPixels;
    });
    if (!small)
        return 0;
    Fuzzing::Guarded([&] { Fuzzing::DrawDocument(facade->OpenDocument(path)); });
    const int32_t corrections = PIA_CorrectSkew | PIA_RemoveGarbage | PIA_MakeThumbnail | PIA_Invert | PIA_Mirror;
    for (const int32_t attributes : {int32_t(0), corrections}) {
        Fuzzing::Guarded([&] { Fuzzing::DrawDocument(facade->OpenDocumentEx(path, Mode(attributes), 0)); });
    }
    return 0;
}
