// The image library's archives, as form files and settings hold them: any
// bytes loaded as a region, an image modification, a prepare mode and JPEG
// parameters. What loads is used as its callers use it, stored again and
// loaded from what was stored: the second store must give the same bytes,
// or a loader took what its writer cannot say.

#include "PixwellFuzzSupport.h"

#include "JpegExtendedParams.h"
#include "Pixwell.h"
#include "PrepareImageMode.h"

#include "ImageFile.h"
#include "PixelFormat.h"

#include "Object.h"

#include <memory>
#include <vector>

namespace {

// The region's shape, as the documents read it.
void UseRegion(IRegion& region)
{
    const NObj::CRect box = region.GetBoundingRect();
    region.GetArea();
    NObj::CArray<NObj::CRect> rects;
    region.GetRects(rects);
    if (!region.IsEmpty())
        region.GetRowRLE(box.top);
    region.GetLinkedBandRects(rects);
    // Joining needs bands without gaps between them: filled first, as the
    // linked rectangles are.
    const NObj::CPtr<IRegion> joined = region.Clone();
    joined->ReplaceByFilledBandRects();
    joined->ReplaceByJoinedBandRects();
}

void Use(NObj::IObject& object)
{
    if (auto* region = dynamic_cast<IRegion*>(&object))
        UseRegion(*region);
    if (auto* mode = dynamic_cast<IPrepareImageMode*>(&object)) {
        for (const int type : {0, 20, 24})
            MakePreparationParameters(*mode, type);
    }
    if (dynamic_cast<IJpegExtendedParams*>(&object)) {
        // Applied to a JPEG writer as a save applies it.
        const NObj::CPtr<CFileObject> file = CreateMemoryFileObject();
        std::unique_ptr<CImageFile> writer(CreateImageFileForWriting(file, PF_Gray8, IFF_JPEG, IC_JPEG, 8, 8,
                                                                     DefaultResolution(), 8, 1));
        ApplyJpegExtendedParams(*writer, &object);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::SetUpPixwell();
    for (const char16_t* name : {u"Region", u"ImageModification", u"PrepareImageMode", u"JpegExtendedParams"}) {
        Fuzzing::Guarded([&] {
            const NObj::CPtr<NObj::IObject> object = NObj::DoCreateObject(name);
            Fuzzing::LoadArchive(*object, data, size);
            Use(*object);
            const std::vector<uint8_t> once = Fuzzing::StoredArchive(*object);
            const NObj::CPtr<NObj::IObject> again = NObj::DoCreateObject(name);
            Fuzzing::LoadArchive(*again, once.data(), once.size());
            if (Fuzzing::StoredArchive(*again) != once)
                Fuzzing::Finding("an archive that loads stores other bytes after a second load");
        });
    }
    return 0;
}
