#include "FileFormats.h"

#include "PixelFormats.h"
#include "PixwellMessages.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include <algorithm>
#include <iterator>

using NObj::CMessage;
using NObj::CUnicodeString;

namespace {

const CUnicodeString kBmp(u"bmp");
const CUnicodeString kDcx(u"dcx");
const CUnicodeString kJpg(u"jpg");
const CUnicodeString kJp2(u"jp2");
const CUnicodeString kPcx(u"pcx");
const CUnicodeString kPng(u"png");
const CUnicodeString kTif(u"tif");
const CUnicodeString kPdf(u"pdf");
const CUnicodeString kJpeg(u"jpeg");
const CUnicodeString kJfif(u"jfif");
const CUnicodeString kJ2c(u"j2c");
const CUnicodeString kTiff(u"tiff");

const COpenFileFormat kOpenFormats[kOpenFormatCount] = {
    {MSG_IMG_BMP_OPEN_DESCRIPTION, kBmp},
    {MSG_IMG_DCX_OPEN_DESCRIPTION, kDcx},
    {MSG_IMG_JPEG_OPEN_DESCRIPTION, kJpg, kJpeg, kJfif},
    {MSG_IMG_JPEG2K_OPEN_DESCRIPTION, kJp2, kJ2c},
    {MSG_IMG_PCX_OPEN_DESCRIPTION, kPcx},
    {MSG_IMG_PNG_OPEN_DESCRIPTION, kPng},
    {MSG_IMG_TIFF_OPEN_DESCRIPTION, kTif, kTiff},
    {MSG_IMG_PDF_OPEN_DESCRIPTION, kPdf},
};

// The DCX types, colour PCX, Group 3 fax, LZW and the lossless TIFF types can
// be described but are not offered.
const CSaveFileFormat kSaveFormats[kSaveFormatCount] = {
    {MSG_IMG_BMP_BW_UNCOMPRESSED_SAVE_DESCRIPTION, kBmp, iftBmpBlackWhite},
    {MSG_IMG_BMP_GRAY_UNCOMPRESSED_SAVE_DESCRIPTION, kBmp, iftBmpGrey},
    {MSG_IMG_BMP_COLOR_UNCOMPRESSED_SAVE_DESCRIPTION, kBmp, iftBmpColor},
    {MSG_IMG_JPEG_GRAY_JFIF_SAVE_DESCRIPTION, kJpg, iftJpeg},
    {MSG_IMG_JPEG_COLOR_JFIF_SAVE_DESCRIPTION, kJpg, iftJpegColor},
    {MSG_IMG_JPEG2K_GRAY_SAVE_DESCRIPTION, kJp2, iftJpeg2000Grey},
    {MSG_IMG_JPEG2K_COLOR_SAVE_DESCRIPTION, kJp2, iftJpeg2000Color},
    {MSG_IMG_PCX_BW_PACKBITS_SAVE_DESCRIPTION, kPcx, iftPcxBlackWhite},
    {MSG_IMG_PCX_GRAY_PACKBITS_SAVE_DESCRIPTION, kPcx, iftPcxGrey},
    {MSG_IMG_PNG_BW_PNG_SAVE_DESCRIPTION, kPng, iftPngBlackWhite},
    {MSG_IMG_PNG_GRAY_PNG_SAVE_DESCRIPTION, kPng, iftPngGrey},
    {MSG_IMG_PNG_COLOR_PNG_SAVE_DESCRIPTION, kPng, iftPngColor},
    {MSG_IMG_TIFF_BW_UNPACKED_SAVE_DESCRIPTION, kTif, iftTiffBlackWhite},
    {MSG_IMG_TIFF_BW_CCITT3_SAVE_DESCRIPTION, kTif, iftTiffCCITTHuffman},
    {MSG_IMG_TIFF_BW_CCITT4_SAVE_DESCRIPTION, kTif, iftTiffCCITTFax4},
    {MSG_IMG_TIFF_BW_PACKBITS_SAVE_DESCRIPTION, kTif, iftTiffBlackWhitePackBits},
    {MSG_IMG_TIFF_BW_ZIP_SAVE_DESCRIPTION, kTif, iftTiffBlackWhiteZip},
    {MSG_IMG_TIFF_GRAY_UNPACKED_SAVE_DESCRIPTION, kTif, iftTiffGrey},
    {MSG_IMG_TIFF_GRAY_PACKBITS_SAVE_DESCRIPTION, kTif, iftTiffGreyPackBits},
    {MSG_IMG_TIFF_GRAY_JPEG_SAVE_DESCRIPTION, kTif, iftTiffGreyJpeg},
    {MSG_IMG_TIFF_GRAY_ZIP_SAVE_DESCRIPTION, kTif, iftTiffGreyZip},
    {MSG_IMG_TIFF_COLOR_UNPACKED_SAVE_DESCRIPTION, kTif, iftTiffColor},
    {MSG_IMG_TIFF_COLOR_JPEG_SAVE_DESCRIPTION, kTif, iftTiffColorJpeg},
    {MSG_IMG_TIFF_COLOR_ZIP_SAVE_DESCRIPTION, kTif, iftTiffColorZip},
};

// Indexed by save type.
const CMessage* const kTypeDescriptions[] = {
    &MSG_IMG_UNKNOWN_IMAGE_FORMAT,
    &MSG_IMG_BMP_BW_UNCOMPRESSED_SAVE_DESCRIPTION,
    &MSG_IMG_BMP_GRAY_UNCOMPRESSED_SAVE_DESCRIPTION,
    &MSG_IMG_BMP_COLOR_UNCOMPRESSED_SAVE_DESCRIPTION,
    &MSG_IMG_DCX_BW_PACKBITS_SAVE_DESCRIPTION,
    &MSG_IMG_DCX_GRAY_PACKBITS_SAVE_DESCRIPTION,
    &MSG_IMG_DCX_COLOR_PACKBITS_SAVE_DESCRIPTION,
    &MSG_IMG_JPEG_GRAY_JFIF_SAVE_DESCRIPTION,
    &MSG_IMG_JPEG_COLOR_JFIF_SAVE_DESCRIPTION,
    &MSG_IMG_PCX_BW_PACKBITS_SAVE_DESCRIPTION,
    &MSG_IMG_PCX_GRAY_PACKBITS_SAVE_DESCRIPTION,
    &MSG_IMG_PCX_COLOR_PACKBITS_SAVE_DESCRIPTION,
    &MSG_IMG_PNG_BW_PNG_SAVE_DESCRIPTION,
    &MSG_IMG_PNG_GRAY_PNG_SAVE_DESCRIPTION,
    &MSG_IMG_PNG_COLOR_PNG_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_BW_UNPACKED_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_BW_CCITT3_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_BW_CCITT3FAX_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_BW_CCITT4_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_BW_PACKBITS_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_GRAY_UNPACKED_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_GRAY_PACKBITS_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_GRAY_JPEG_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_GRAY_QUORVELLOSSLESS_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_COLOR_UNPACKED_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_COLOR_PACKBITS_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_COLOR_JPEG_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_COLOR_QUORVELLOSSLESS_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_BW_ZIP_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_GRAY_ZIP_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_COLOR_ZIP_SAVE_DESCRIPTION,
    &MSG_IMG_PDF_FORMAT,
    &MSG_IMG_JPEG2K_GRAY_SAVE_DESCRIPTION,
    &MSG_IMG_JPEG2K_COLOR_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_BW_LZW_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_GRAY_LZW_SAVE_DESCRIPTION,
    &MSG_IMG_TIFF_COLOR_LZW_SAVE_DESCRIPTION,
};
static_assert(std::size(kTypeDescriptions) == kLastFileType + 1);

} // namespace

COpenFileFormat::COpenFileFormat(const CMessage& description, const CUnicodeString& extension)
    : m_description(&description)
{
    m_extensions.SetBufferSize(8);
    m_extensions.Add(extension);
}

COpenFileFormat::COpenFileFormat(const CMessage& description, const CUnicodeString& first,
                                 const CUnicodeString& second)
    : COpenFileFormat(description, first)
{
    m_extensions.Add(second);
}

COpenFileFormat::COpenFileFormat(const CMessage& description, const CUnicodeString& first,
                                 const CUnicodeString& second, const CUnicodeString& third)
    : COpenFileFormat(description, first, second)
{
    m_extensions.Add(third);
}

COpenFileFormat::COpenFileFormat(const COpenFileFormat& other)
    : m_description(other.m_description), m_extensions(other.m_extensions)
{
}

CUnicodeString COpenFileFormat::GetDescription() const
{
    return m_description->UnicodeStr();
}

int COpenFileFormat::GetExtensionCount() const
{
    return m_extensions.Size();
}

CUnicodeString COpenFileFormat::GetExtension(int index) const
{
    NOBJ_ASSERT(index >= 0 && index < m_extensions.Size());
    return m_extensions[index];
}

CSaveFileFormat::CSaveFileFormat(const CMessage& description, const CUnicodeString& extension, int saveType)
    : m_description(&description), m_extension(extension), m_saveType(saveType)
{
    NOBJ_ASSERT(IsValidFileType(saveType));
}

CUnicodeString CSaveFileFormat::GetDescription() const
{
    return m_description->UnicodeStr();
}

CUnicodeString CSaveFileFormat::GetExtension() const
{
    return m_extension;
}

int CSaveFileFormat::GetSaveType() const
{
    return m_saveType;
}

const COpenFileFormat& GetOpenFileFormat(int index)
{
    NOBJ_ASSERT(index >= 0 && index < kOpenFormatCount);
    return kOpenFormats[index];
}

const CSaveFileFormat& GetSaveFileFormat(int index)
{
    NOBJ_ASSERT(index >= 0 && index < kSaveFormatCount);
    return kSaveFormats[index];
}

const CMessage& GetImageTypeDescriptionMessage(int type)
{
    NOBJ_ASSERT(type >= 0 && type <= kLastFileType);
    return *kTypeDescriptions[type];
}

bool IsWrittenFileType(int type)
{
    return std::any_of(std::begin(kSaveFormats), std::end(kSaveFormats),
                       [type](const CSaveFileFormat& format) { return format.GetSaveType() == type; });
}

void CheckWrittenFileType(int type)
{
    if (!NOBJ_ASSERT(IsValidFileType(type)) || IsWrittenFileType(type))
        return;
    NObj::GenerateCheck(ERR_IMG_SAVE_TYPE_NOT_WRITTEN, GetImageTypeDescriptionMessage(type).UnicodeStr().Ptr());
}
