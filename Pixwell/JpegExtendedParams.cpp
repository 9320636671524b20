#include "JpegExtendedParams.h"

#include "DebugOptions.h"

#include "Jpeg2000File.h"
#include "JpegFile.h"
#include "PixelFormat.h"
#include "TiffFile.h"
#include "TiffImage.h"

#include "Archive.h"
#include "ERRORS.h"

namespace {

const NObj::CObjectClassRegistration<CJpegExtendedParams> g_registerParams(u"JpegExtendedParams");

constexpr int kVersion = 1;
constexpr int32_t kOldStyleTiffJpeg = 0x1;

bool ValidQuality(int quality) { return quality >= 1 && quality <= 100; }

} // namespace

void CJpegExtendedParams::Serialize(NObj::CArchive& archive)
{
    if (archive.SerializeVersion(kVersion) > kVersion)
        archive.ThrowBadVersion();
    if (archive.IsStoring()) {
        archive << m_attributes << int32_t(m_quality);
        return;
    }
    int32_t attributes = 0, quality = 0;
    archive >> attributes >> quality;
    if (!ValidQuality(quality))
        archive.ThrowBadArchive();
    m_attributes = attributes;
    m_quality = quality;
}

void CJpegExtendedParams::SetQuality(int quality)
{
    if (NOBJ_ASSERT(ValidQuality(quality)))
        m_quality = quality;
}

void ApplyJpegExtendedParams(CImageFile& file, NObj::IObject* parameters)
{
    const auto* params = dynamic_cast<IJpegExtendedParams*>(parameters);
    if (file.compression == IC_JPEG) {
        if (auto* tiff = dynamic_cast<CTiffFile*>(&file)) {
            if (DebugOptions::UseJpeg6Compression.Get())
                tiff->SetJpegCompression(TC_OldJpeg);
            if (params) {
                tiff->SetJpegQuality(params->GetQuality());
                tiff->SetJpegQuality2(params->GetQuality());
                if (params->GetAttributes() & kOldStyleTiffJpeg)
                    tiff->SetJpegCompression(TC_OldJpeg);
            }
        } else if (auto* jpeg = dynamic_cast<CJpegFile*>(&file); jpeg && params) {
            NOBJ_ASSERT(ValidQuality(params->GetQuality()));
            jpeg->greyQuality = params->GetQuality();
            jpeg->colourQuality = params->GetQuality();
        }
    } else if (file.compression == IC_JPEG2000) {
        if (auto* jp2 = dynamic_cast<CJP2File*>(&file); jp2 && params) {
            NOBJ_ASSERT(ValidQuality(params->GetQuality()));
            jp2->greyRate = params->GetQuality();
            jp2->colourRate = params->GetQuality();
        }
    }
}
