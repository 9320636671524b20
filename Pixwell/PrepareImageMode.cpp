#include "PrepareImageMode.h"

#include "DebugOptions.h"

#include "ImageResolution.h"

#include "Archive.h"
#include "ERRORS.h"

using NObj::CArchive;
using NObj::CSize;

namespace {

const NObj::CObjectClassRegistration<CPrepareImageMode> g_registerMode(u"PrepareImageMode");

constexpr int kVersion = 1;

// The attributes the creator takes as they are.
constexpr int32_t kPassedAttributes =
    PIA_CorrectSkew | PIA_SkewByBlackSquares | PIA_Invert | PIA_Mirror | PIA_RemoveGarbage | PIA_DiscardColors;

bool ValidRotation(int rotation) { return rotation >= 0 && rotation <= 3; }
bool ValidResolution(int x, int y) { return IsWorkableResolution(CImageResolution(x, y)); }
bool ValidThumbnail(const CSize& size) { return size.cx > 0 && size.cy > 0; }
bool ValidCompression(int kind) { return kind >= 0 && kind <= 2; }
bool ValidGrayQuality(int quality) { return quality >= 1 && quality <= 100; }
bool ValidColorQuality(int quality) { return quality >= 2 && quality <= 100; }

} // namespace

CPrepareImageMode::CPrepareImageMode() : IPrepareImageMode(PIA_CorrectSkew) {}

void CPrepareImageMode::Serialize(CArchive& archive)
{
    if (archive.SerializeVersion(kVersion) > kVersion)
        archive.ThrowBadVersion();
    if (archive.IsStoring()) {
        archive << m_attributes;
        archive.WriteSmallValue(m_rotation);
        archive << int32_t(m_xResolution) << int32_t(m_yResolution);
        archive << m_thumbnailSize.cx << m_thumbnailSize.cy;
        archive.WriteSmallValue(m_colorCompression);
        archive << int32_t(m_grayJpegQuality) << int32_t(m_colorJpegQuality);
        return;
    }
    int32_t attributes = 0, x = 0, y = 0, grayQuality = 0, colorQuality = 0;
    CSize thumbnail;
    archive >> attributes;
    const int rotation = archive.ReadSmallValue();
    archive >> x >> y >> thumbnail.cx >> thumbnail.cy;
    const int compression = archive.ReadSmallValue();
    archive >> grayQuality >> colorQuality;
    // Values the setters refuse would fail the creator later, far from here.
    if (!ValidRotation(rotation) || !ValidResolution(x, y) || !ValidThumbnail(thumbnail) ||
        !ValidCompression(compression) || !ValidGrayQuality(grayQuality) || !ValidColorQuality(colorQuality))
        archive.ThrowBadArchive();
    m_attributes = attributes;
    m_rotation = rotation;
    m_xResolution = x;
    m_yResolution = y;
    m_thumbnailSize = thumbnail;
    m_colorCompression = compression;
    m_grayJpegQuality = grayQuality;
    m_colorJpegQuality = colorQuality;
}

void CPrepareImageMode::SetRotation(int rotation)
{
    if (NOBJ_ASSERT(ValidRotation(rotation)))
        m_rotation = rotation;
}

void CPrepareImageMode::SetResolution(int x, int y)
{
    if (!NOBJ_ASSERT(x > 0 && y > 0))
        return;
    // A finer one would be refused by every preparation, far from here.
    CheckWorkableResolution(CImageResolution(x, y));
    m_xResolution = x;
    m_yResolution = y;
}

void CPrepareImageMode::SetThumbnailSize(const CSize& size)
{
    if (NOBJ_ASSERT(ValidThumbnail(size)))
        m_thumbnailSize = size;
}

void CPrepareImageMode::SetColorCompression(int kind)
{
    if (NOBJ_ASSERT(ValidCompression(kind)))
        m_colorCompression = kind;
}

void CPrepareImageMode::SetGrayJpegQuality(int quality)
{
    if (NOBJ_ASSERT(ValidGrayQuality(quality)))
        m_grayJpegQuality = quality;
}

void CPrepareImageMode::SetColorJpegQuality(int quality)
{
    if (NOBJ_ASSERT(ValidColorQuality(quality)))
        m_colorJpegQuality = quality;
}

CPreparationParameters MakePreparationParameters(const IPrepareImageMode& mode, int sourceFileType, bool withFilters)
{
    CPreparationParameters p;
    const int32_t attributes = mode.GetAttributes();
    p.rotation = mode.GetRotation();
    if (attributes & PIA_MakeThumbnail) {
        const CSize thumbnail = mode.GetThumbnailSize();
        p.thumbnailWidth = thumbnail.cx;
        p.thumbnailHeight = thumbnail.cy;
        p.flags |= PPF_MakeThumbnail;
    }
    p.colorCompression = mode.GetColorCompression();
    p.grayJpegQuality = mode.GetGrayJpegQuality();
    p.colorJpegQuality = mode.GetColorJpegQuality();
    p.flags |= attributes & kPassedAttributes;
    if (withFilters && p.colorCompression == 1 && !DebugOptions::DontUsePreprocessFilter.Get())
        p.flags |= PPF_PreprocessFilter;
    if (withFilters && sourceFileType == iftPdfPage && !DebugOptions::DontAdjustColoristic.Get())
        p.flags |= PPF_AdjustColors;
    return p;
}
