// The image library's own records of a prepared TIFF file and the opening
// of such a file: every page's private records read (image parameters,
// source record, the stored object as the pages' properties, the copy-page
// marker, the orientation), the main and prepared pages found, and the file
// opened as a document through the facade, its images drawn. Pages beyond a
// million pixels are only read for their records.

#include "PixwellFuzzSupport.h"

#include "DocumentSaving.h"
#include "ImageDocument.h"
#include "PageAccess.h"
#include "PrivateTags.h"

#include <memory>
#include <vector>

namespace {

constexpr long long kMaxPixels = 1'000'000;

// The records of every page; false when a page is too large to draw.
bool ReadRecords(std::vector<uint8_t> bytes)
{
    const NObj::CPtr<CFileObject> file = CreateMemoryFileObjectFromData(bytes);
    std::unique_ptr<CImageFile> page(OpenImageFileForReading(file, 0, false));
    bool small = true;
    for (int index = 0; page && index < 8; ++index) {
        small = small && static_cast<long long>(page->width) * page->height <= kMaxPixels;
        CNimboImageParams params;
        ReadImageParams(*page, params);
        HasImageParams(*page);
        CSourceImageRecord record;
        ReadSourceImageInfoRecord(*page, record);
        const NObj::CPtr<CPageProperties> properties(new CPageProperties);
        ReadSerializedTag(*page, properties);
        GetTiffOrientationTransformation(*page);
        std::unique_ptr<CImageFile> next(page->OpenNextPage(0, false));
        if (next)
            IsBinarCopyPage(*page, *next);
        page = std::move(next);
    }
    int first = 0, second = 0, reduced = 0;
    FindMainPages(file, first, second, reduced);
    // Only a prepared pair is the document layout.
    if (IsBinarCopyPagePair(file, first, second))
        FindPreparedPages(file);
    return small;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::SetUpPixwell();
    bool small = false;
    Fuzzing::Guarded([&] { small = ReadRecords(std::vector<uint8_t>(data, data + size)); });
    if (!small)
        return 0;
    const NObj::CUnicodeString path = Fuzzing::InputPath("prepared.tif", data, size);
    Fuzzing::Guarded([&] { Fuzzing::DrawDocument(Fuzzing::Facade()->OpenDocument(path)); });
    return 0;
}
