#include "PixwellSeeds.h"

#include "ImageFuzzSupport.h"
#include "PixwellFuzzSupport.h"

#include "PixelFormat.h"
#include "PropertySet.h"

#include "Object.h"

#include <filesystem>
#include <fstream>

namespace Fuzzing {

namespace {

constexpr int kWidth = 64, kHeight = 48;

NObj::CUnicodeString Unicode(const std::filesystem::path& path)
{
    return NObj::CUnicodeString(path.string().c_str(), 65001);
}

// A page of strokes on a background that changes across it.
void WriteSource(const std::filesystem::path& path, int pixelFormat, int compression, int samples)
{
    const NObj::CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
    std::unique_ptr<CImageFile> image(CreateImageFileForWriting(file, pixelFormat, IFF_TIFF, compression, kWidth,
                                                                kHeight, DefaultResolution(), samples == 0 ? 1 : 8,
                                                                samples == 0 ? 1 : samples));
    const int lineBytes = samples == 0 ? (kWidth + 7) / 8 : kWidth * samples;
    std::vector<uint8_t> lines(size_t(lineBytes) * kHeight);
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i] = samples == 0 ? uint8_t(i % 7 == 0 ? 0xF0 : 0) : uint8_t(i % 11 == 0 ? 20 : 200 + i % 40);
    if (!WritePage(*image, lines))
        Finding("a source page of a prepared seed cannot be written");
}

NObj::CPtr<IRegion> Region(const NObj::CRect& rect)
{
    NObj::CPtr<IRegion> region = NObj::CreateObject<IRegion>(u"Region");
    region->SetRect(rect);
    return region;
}

void WritePrepared(const std::filesystem::path& source, int compression, int32_t attributes,
                   const std::filesystem::path& target)
{
    NObj::CPtr<IPrepareImageMode> mode = NObj::CreateObject<IPrepareImageMode>(u"PrepareImageMode");
    mode->SetAttributes(-1, attributes);
    mode->SetColorCompression(compression);
    const NObj::CPtr<IImageDocument> document = Facade()->OpenDocumentEx(Unicode(source), mode, 0);
    if (auto* properties = dynamic_cast<IPropertySet*>(document.Get())) {
        NObj::CPtr<IRegion> area = Region(NObj::CRect(2, 3, 40, 20));
        area->AddRect(NObj::CRect(30, 10, 60, 44));
        properties->SetProperty(u"Area", area);
    }
    document->SaveAs(Unicode(target));
}

void WriteArchive(const std::filesystem::path& path, NObj::IObject& object)
{
    const std::vector<uint8_t> bytes = StoredArchive(object);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteArchives(const std::filesystem::path& folder)
{
    NObj::CPtr<IRegion> region = Region(NObj::CRect(0, 0, 30, 10));
    region->AddRect(NObj::CRect(5, 8, 50, 30));
    region->SubtractRect(NObj::CRect(10, 12, 20, 20));
    WriteArchive(folder / "region.bin", *region);

    NObj::CPtr<IImageModification> modification = NObj::CreateObject<IImageModification>(u"ImageModification");
    modification->SetRegion(region);
    modification->SetScale(NObj::rational(1, 2));
    modification->AddInvertRegion(Region(NObj::CRect(1, 1, 9, 9)));
    modification->AddPaintRegion(Region(NObj::CRect(20, 2, 28, 6)), 0x00FF8040);
    modification->AddTextPointsRegion(Region(NObj::CRect(3, 3, 6, 6)), 0, 2);
    modification->AddBackgroundPointsRegion(Region(NObj::CRect(7, 7, 12, 12)), 0xFFFFFF, 1);
    modification->AddDustRegion(Region(NObj::CRect(0, 0, 50, 30)), 3, 1);
    WriteArchive(folder / "modification.bin", *modification);

    NObj::CPtr<IPrepareImageMode> mode = NObj::CreateObject<IPrepareImageMode>(u"PrepareImageMode");
    WriteArchive(folder / "mode-default.bin", *mode);
    mode->SetAttributes(-1, PIA_CorrectSkew | PIA_RemoveGarbage | PIA_UseModeResolution | PIA_MakeThumbnail);
    mode->SetRotation(3);
    mode->SetResolution(200, 400);
    mode->SetThumbnailSize(NObj::CSize(40, 30));
    mode->SetColorCompression(0);
    mode->SetGrayJpegQuality(60);
    mode->SetColorJpegQuality(90);
    WriteArchive(folder / "mode-every-field.bin", *mode);

    NObj::CPtr<IJpegExtendedParams> jpeg = NObj::CreateObject<IJpegExtendedParams>(u"JpegExtendedParams");
    jpeg->SetQuality(40);
    jpeg->SetAttributes(-1, 1);
    WriteArchive(folder / "jpeg-parameters.bin", *jpeg);
}

} // namespace

void WritePixwellSeeds(const std::string& corpus)
{
    SetUpPixwell();
    const std::filesystem::path prepared = std::filesystem::path(corpus) / "PreparedFile";
    const std::filesystem::path archives = std::filesystem::path(corpus) / "ImageArchives";
    std::filesystem::create_directories(prepared);
    std::filesystem::create_directories(archives);
    const std::filesystem::path sources = std::filesystem::path(Folder()) / "sources";
    std::filesystem::create_directories(sources);
    WriteSource(sources / "bw.tif", PF_BlackWhite, IC_CCITTFax4, 0);
    WriteSource(sources / "grey.tif", PF_Gray8, IC_None, 1);
    WriteSource(sources / "colour.tif", PF_RGB, IC_None, 3);
    WritePrepared(sources / "bw.tif", 1, PIA_CorrectSkew, prepared / "bw.tif");
    WritePrepared(sources / "grey.tif", 0, PIA_MakeThumbnail, prepared / "grey-jpeg-thumbnail.tif");
    for (const int compression : {0, 1, 2})
        WritePrepared(sources / "colour.tif", compression, PIA_MakeThumbnail | PIA_CorrectSkew,
                      prepared / ("colour-" + std::to_string(compression) + ".tif"));
    WriteArchives(archives);
}

} // namespace Fuzzing
