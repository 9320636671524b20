#include "PixelFormats.h"

#include "ImageFile.h"

#include "ERRORS.h"

namespace {

struct CFileTypeRow {
    TImageFileFormat format;
    TColorClass colorClass;
    TImageCompression compression;
    TPixelFormat pixelFormat;
    bool multipage;
};

// Codes 1..36; the row of the PDF page (31) is never read.
const CFileTypeRow kFileTypes[36] = {
    {IFF_BMP, CC_BlackWhite, IC_None, PF_BlackWhite, false},     // 1
    {IFF_BMP, CC_Gray, IC_None, PF_Gray8, false},                // 2
    {IFF_BMP, CC_Color, IC_None, PF_RGB, false},                 // 3
    {IFF_DCX, CC_BlackWhite, IC_PackBits, PF_BlackWhite, true},  // 4
    {IFF_DCX, CC_Gray, IC_PackBits, PF_Gray8, true},             // 5
    {IFF_DCX, CC_Color, IC_PackBits, PF_RGB, true},              // 6
    {IFF_JPEG, CC_Gray, IC_JPEG, PF_Gray8, false},               // 7
    {IFF_JPEG, CC_Color, IC_JPEG, PF_YCC, false},                // 8
    {IFF_PCX, CC_BlackWhite, IC_PackBits, PF_BlackWhite, false}, // 9
    {IFF_PCX, CC_Gray, IC_PackBits, PF_Gray8, false},            // 10
    {IFF_PCX, CC_Color, IC_PackBits, PF_RGB, false},             // 11
    {IFF_PNG, CC_BlackWhite, IC_PNG, PF_BlackWhite, false},      // 12
    {IFF_PNG, CC_Gray, IC_PNG, PF_Gray8, false},                 // 13
    {IFF_PNG, CC_Color, IC_PNG, PF_RGB, false},                  // 14
    {IFF_TIFF, CC_BlackWhite, IC_None, PF_BlackWhite, true},     // 15
    {IFF_TIFF, CC_BlackWhite, IC_CCITTHuffman, PF_RLE, true},    // 16
    {IFF_TIFF, CC_BlackWhite, IC_CCITTFax3, PF_RLE, true},       // 17
    {IFF_TIFF, CC_BlackWhite, IC_CCITTFax4, PF_RLE, true},       // 18
    {IFF_TIFF, CC_BlackWhite, IC_PackBits, PF_BlackWhite, true}, // 19
    {IFF_TIFF, CC_Gray, IC_None, PF_Gray8, true},                // 20
    {IFF_TIFF, CC_Gray, IC_PackBits, PF_Gray8, true},            // 21
    {IFF_TIFF, CC_Gray, IC_JPEG, PF_Gray8, true},                // 22
    {IFF_TIFF, CC_Gray, IC_Lossless, PF_Gray8, true},            // 23
    {IFF_TIFF, CC_Color, IC_None, PF_RGB, true},                 // 24
    {IFF_TIFF, CC_Color, IC_PackBits, PF_YCC, true},             // 25
    {IFF_TIFF, CC_Color, IC_JPEG, PF_YCC, true},                 // 26
    {IFF_TIFF, CC_Color, IC_Lossless, PF_YCC, true},             // 27
    {IFF_TIFF, CC_BlackWhite, IC_Deflate, PF_BlackWhite, true},  // 28
    {IFF_TIFF, CC_Gray, IC_Deflate, PF_Gray8, true},             // 29
    {IFF_TIFF, CC_Color, IC_Deflate, PF_RGB, true},              // 30
    {IFF_TIFF, CC_BlackWhite, IC_None, PF_BlackWhite, true},     // 31: a PDF page, not a raster type
    {IFF_JP2, CC_Gray, IC_JPEG2000, PF_Gray8, false},            // 32
    {IFF_JP2, CC_Color, IC_JPEG2000, PF_RGB, false},             // 33
    {IFF_TIFF, CC_BlackWhite, IC_LZW, PF_BlackWhite, true},      // 34
    {IFF_TIFF, CC_Gray, IC_LZW, PF_Gray8, true},                 // 35
    {IFF_TIFF, CC_Color, IC_LZW, PF_RGB, true},                  // 36
};

bool ValidFormat(int format)
{
    return NOBJ_ASSERT(format >= kFirstPixelFormat && format <= kLastPixelFormat);
}

// The row of a raster type; null (after the internal error) for any other code.
const CFileTypeRow* RasterRow(TImageFileType type)
{
    if (!NOBJ_ASSERT(IsValidFileType(type) && type != kPdfPageFileType))
        return nullptr;
    return &kFileTypes[type - 1];
}

// The type of (format, class) among the types of one container, whatever the compression.
TImageFileType ByClass(int colorClass, TImageFileType blackWhite, TImageFileType gray, TImageFileType color)
{
    switch (colorClass) {
    case CC_BlackWhite:
        return blackWhite;
    case CC_Gray:
        return gray;
    case CC_Color:
        return color;
    default:
        NOBJ_ASSERT(!"colour class outside 0..2");
        return 0;
    }
}

// The TIFF type of a class and compression; internal error when none.
TImageFileType TiffFileType(int colorClass, int compression)
{
    for (TImageFileType type = 1; type <= 36; ++type) {
        const CFileTypeRow& row = kFileTypes[type - 1];
        if (type != kPdfPageFileType && row.format == IFF_TIFF && row.colorClass == colorClass &&
            row.compression == compression)
            return type;
    }
    NOBJ_ASSERT(!"no TIFF file type of this colour class and compression");
    return 0;
}

} // namespace

bool IsBlackWhitePixelFormat(int format)
{
    return ValidFormat(format) && (format == PF_RLE || format == PF_BlackWhite);
}

bool IsGrayPixelFormat(int format)
{
    return ValidFormat(format) && format >= PF_Gray2 && format <= PF_Gray16;
}

bool IsColorPixelFormat(int format)
{
    return ValidFormat(format) && (format == PF_RGB || format == PF_YCC);
}

TColorClass GetPixelFormatColorClass(int format)
{
    if (IsBlackWhitePixelFormat(format))
        return CC_BlackWhite;
    if (IsGrayPixelFormat(format))
        return CC_Gray;
    return CC_Color;
}

void GetPixelFormatSampleLayout(int format, int& bitsPerSample, int& samplesPerPixel)
{
    bitsPerSample = samplesPerPixel = 1;
    if (!ValidFormat(format))
        return;
    if (format >= PF_Gray2 && format <= PF_Gray7)
        bitsPerSample = format - PF_Gray2 + 2;
    else if (format == PF_Gray8)
        bitsPerSample = 8;
    else if (format == PF_Gray16)
        bitsPerSample = 16;
    else if (format == PF_RGB || format == PF_YCC) {
        bitsPerSample = 8;
        samplesPerPixel = 3;
    }
}

int GetPixelFormatSamples(int format)
{
    if (format == PF_Gray8)
        return 1;
    if (format == PF_RGB || format == PF_YCC)
        return 3;
    NOBJ_ASSERT(!"not a pixel format of whole bytes");
    return 1;
}

TImageCompression GetDefaultCompression(int format)
{
    return GetDefaultCompressionOfClass(GetPixelFormatColorClass(format));
}

TImageCompression GetDefaultCompressionOfClass(int colorClass)
{
    NOBJ_ASSERT(colorClass >= CC_BlackWhite && colorClass <= CC_Color);
    return colorClass == CC_BlackWhite ? IC_CCITTFax4 : IC_None;
}

void GetBackgroundPixel(int format, NObj::CArray<uint8_t>& pixel)
{
    pixel.SetSize(0);
    if (format == PF_Gray8) {
        pixel.Add(0x00);
    } else if (format == PF_RGB) {
        for (int i = 0; i < 3; ++i)
            pixel.Add(0xFF);
    } else if (format == PF_YCC) {
        pixel.Add(0xFF);
        pixel.Add(0x00);
        pixel.Add(0x00);
    }
}

bool IsValidFileType(TImageFileType type)
{
    return type >= 1 && type <= 36;
}

bool IsMultipageFileType(TImageFileType type)
{
    return IsValidFileType(type) && kFileTypes[type - 1].multipage;
}

bool IsBlackWhiteFileType(TImageFileType type)
{
    return GetFileTypeColorClass(type) == CC_BlackWhite;
}

bool IsGrayFileType(TImageFileType type)
{
    return GetFileTypeColorClass(type) == CC_Gray;
}

bool IsColorFileType(TImageFileType type)
{
    return GetFileTypeColorClass(type) == CC_Color;
}

TColorClass GetFileTypeColorClass(TImageFileType type)
{
    const CFileTypeRow* row = RasterRow(type);
    return row ? row->colorClass : CC_BlackWhite;
}

TImageFileFormat GetFileTypeFormat(TImageFileType type)
{
    const CFileTypeRow* row = RasterRow(type);
    return row ? row->format : IFF_TIFF;
}

TImageCompression GetFileTypeCompression(TImageFileType type)
{
    const CFileTypeRow* row = RasterRow(type);
    return row ? row->compression : IC_None;
}

TPixelFormat GetFileTypePixelFormat(TImageFileType type)
{
    const CFileTypeRow* row = RasterRow(type);
    return row ? row->pixelFormat : PF_BlackWhite;
}

void GetFileTypeParameters(TImageFileType type, TImageFileFormat& format, TImageCompression& compression,
                           int& bitsPerSample, int& samplesPerPixel)
{
    format = GetFileTypeFormat(type);
    compression = GetFileTypeCompression(type);
    const TColorClass colorClass = GetFileTypeColorClass(type);
    bitsPerSample = colorClass == CC_BlackWhite ? 1 : 8;
    samplesPerPixel = colorClass == CC_Color ? 3 : 1;
}

TImageCompression GetCompressionOfMode(int mode)
{
    switch (mode) {
    case 0:
        return IC_JPEG;
    case 1:
        return IC_Lossless;
    case 2:
        return IC_None;
    default:
        NOBJ_ASSERT(!"compression mode outside 0..2");
        return IC_None;
    }
}

TImageFileType GetImageFileType(int containerFormat, int colorClass, int compression)
{
    switch (containerFormat) {
    case IFF_BMP:
        return ByClass(colorClass, 1, 2, 3);
    case IFF_PCX:
        return ByClass(colorClass, 9, 10, 11);
    case IFF_DCX:
        return ByClass(colorClass, 4, 5, 6);
    case IFF_PNG:
        return ByClass(colorClass, 12, 13, 14);
    case IFF_JPEG:
        NOBJ_ASSERT(colorClass != CC_BlackWhite);
        return ByClass(colorClass, 0, 7, 8);
    case IFF_JP2:
        NOBJ_ASSERT(colorClass != CC_BlackWhite);
        return ByClass(colorClass, 0, 32, 33);
    case IFF_TIFF:
        if (!NOBJ_ASSERT(colorClass >= CC_BlackWhite && colorClass <= CC_Color))
            return 0;
        return TiffFileType(colorClass, compression);
    default:
        return 0;
    }
}

TImageFileType GetTiffColorFileType(int compression)
{
    return TiffFileType(CC_Color, compression);
}

TColorClass GetImageColorClass(const CImageFile& image)
{
    return GetPixelFormatColorClass(image.pixelFormat);
}

TImageFileType GetImageFileType(const CImageFile& image)
{
    return GetImageFileType(image.formatCode, image.colorClass, image.compression);
}
