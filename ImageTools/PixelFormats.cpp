/*
 * Classifies pixel formats by tests on their codes, and file types by one constant table indexed
 * by code minus one. The single-property queries reach the table through RasterRow, which refuses
 * bad codes and the PDF page; the validity and multipage tests bypass it and so raise no error.
 * The way back to a file type is a choice per container, with a search of the table for TIFF.
 * After an internal error a fixed fallback value is returned. The table is constant, so calls need
 * no order.
 */
#include "PixelFormats.h"

#include "ImageFile.h"

#include "ERRORS.h"

namespace {

// One file type. TiffFileType searches by format, colorClass and compression. The pixelFormat does
// not follow from the class alone: colour JPEG takes PF_YCC but colour PNG PF_RGB, and the CCITT
// types take PF_RLE.
struct CFileTypeRow {
    TImageFileFormat format;
    TColorClass colorClass;
    TImageCompression compression;
    TPixelFormat pixelFormat;
    bool multipage;
};

// Codes 1..36; the row of the PDF page (31) is never read.
const CFileTypeRow kFileTypes[36] = {
    {IFF_BMP, ccBlackWhite, IC_None, PF_BlackWhite, false},     // 1
    {IFF_BMP, ccGrey, IC_None, PF_Gray8, false},                // 2
    {IFF_BMP, ccColor, IC_None, PF_RGB, false},                 // 3
    {IFF_DCX, ccBlackWhite, IC_PackBits, PF_BlackWhite, true},  // 4
    {IFF_DCX, ccGrey, IC_PackBits, PF_Gray8, true},             // 5
    {IFF_DCX, ccColor, IC_PackBits, PF_RGB, true},              // 6
    {IFF_JPEG, ccGrey, IC_JPEG, PF_Gray8, false},               // 7
    {IFF_JPEG, ccColor, IC_JPEG, PF_YCC, false},                // 8
    {IFF_PCX, ccBlackWhite, IC_PackBits, PF_BlackWhite, false}, // 9
    {IFF_PCX, ccGrey, IC_PackBits, PF_Gray8, false},            // 10
    {IFF_PCX, ccColor, IC_PackBits, PF_RGB, false},             // 11
    {IFF_PNG, ccBlackWhite, IC_PNG, PF_BlackWhite, false},      // 12
    {IFF_PNG, ccGrey, IC_PNG, PF_Gray8, false},                 // 13
    {IFF_PNG, ccColor, IC_PNG, PF_RGB, false},                  // 14
    {IFF_TIFF, ccBlackWhite, IC_None, PF_BlackWhite, true},     // 15
    {IFF_TIFF, ccBlackWhite, IC_CCITTHuffman, PF_RLE, true},    // 16
    {IFF_TIFF, ccBlackWhite, IC_CCITTFax3, PF_RLE, true},       // 17
    {IFF_TIFF, ccBlackWhite, IC_CCITTFax4, PF_RLE, true},       // 18
    {IFF_TIFF, ccBlackWhite, IC_PackBits, PF_BlackWhite, true}, // 19
    {IFF_TIFF, ccGrey, IC_None, PF_Gray8, true},                // 20
    {IFF_TIFF, ccGrey, IC_PackBits, PF_Gray8, true},            // 21
    {IFF_TIFF, ccGrey, IC_JPEG, PF_Gray8, true},                // 22
    {IFF_TIFF, ccGrey, IC_Lossless, PF_Gray8, true},            // 23
    {IFF_TIFF, ccColor, IC_None, PF_RGB, true},                 // 24
    {IFF_TIFF, ccColor, IC_PackBits, PF_YCC, true},             // 25
    {IFF_TIFF, ccColor, IC_JPEG, PF_YCC, true},                 // 26
    {IFF_TIFF, ccColor, IC_Lossless, PF_YCC, true},             // 27
    {IFF_TIFF, ccBlackWhite, IC_Deflate, PF_BlackWhite, true},  // 28
    {IFF_TIFF, ccGrey, IC_Deflate, PF_Gray8, true},             // 29
    {IFF_TIFF, ccColor, IC_Deflate, PF_RGB, true},              // 30
    {IFF_TIFF, ccBlackWhite, IC_None, PF_BlackWhite, true},     // 31: a PDF page, not a raster type
    {IFF_JP2, ccGrey, IC_JPEG2000, PF_Gray8, false},            // 32
    {IFF_JP2, ccColor, IC_JPEG2000, PF_RGB, false},             // 33
    {IFF_TIFF, ccBlackWhite, IC_LZW, PF_BlackWhite, true},      // 34
    {IFF_TIFF, ccGrey, IC_LZW, PF_Gray8, true},                 // 35
    {IFF_TIFF, ccColor, IC_LZW, PF_RGB, true},                  // 36
};

bool ValidFormat(int format)
{
    // The result of the assertion is the answer, so a bad code raises the internal error and also
    // makes the calling predicate false.
    return NOBJ_ASSERT(format >= kFirstPixelFormat && format <= kLastPixelFormat);
}

// The row of a raster type; null (after the internal error) for any other code.
const CFileTypeRow* RasterRow(int type)
{
    if (!NOBJ_ASSERT(IsValidFileType(type) && type != iftPdfPage))
        return nullptr;
    // Codes start at 1 and rows at 0: type 26 reads row 25, colour JPEG in TIFF. A row's position
    // is therefore its code, and rows cannot be reordered.
    return &kFileTypes[type - 1];
}

// The type of (format, class) among the types of one container, whatever the compression.
TImageFileType ByClass(int colorClass, TImageFileType blackWhite, TImageFileType gray, TImageFileType color)
{
    switch (colorClass) {
    case ccBlackWhite:
        return blackWhite;
    case ccGrey:
        return gray;
    case ccColor:
        return color;
    default:
        NOBJ_ASSERT(!"colour class outside 0..2");
        return iftNone;
    }
}

// The TIFF type of a class and compression; internal error when none.
TImageFileType TiffFileType(int colorClass, int compression)
{
    // Grey with IC_LZW gives 35. Type 31 has the same values as 15 and is passed over, so an
    // uncompressed black-and-white page is 15 whatever the search order.
    for (int type = kFirstFileType; type <= kLastFileType; ++type) {
        const CFileTypeRow& row = kFileTypes[type - 1];
        if (type != iftPdfPage && row.format == IFF_TIFF && row.colorClass == colorClass &&
            row.compression == compression)
            return static_cast<TImageFileType>(type);
    }
    NOBJ_ASSERT(!"no TIFF file type of this colour class and compression");
    return iftNone;
}

} // namespace

bool IsBlackWhitePixelFormat(int format)
{
    return ValidFormat(format) && (format == PF_RLE || format == PF_BlackWhite);
}

bool IsGrayPixelFormat(int format)
{
    // Relies on the order of the codes: no other format may lie between PF_Gray2 and PF_Gray16.
    return ValidFormat(format) && format >= PF_Gray2 && format <= PF_Gray16;
}

bool IsColorPixelFormat(int format)
{
    return ValidFormat(format) && (format == PF_RGB || format == PF_YCC);
}

TColorClass GetPixelFormatColorClass(int format)
{
    if (IsBlackWhitePixelFormat(format))
        return ccBlackWhite;
    if (IsGrayPixelFormat(format))
        return ccGrey;
    // Colour is what remains after the two tests, so a bad code also ends here, after the internal
    // error.
    return ccColor;
}

void GetPixelFormatSampleLayout(int format, int& bitsPerSample, int& samplesPerPixel)
{
    // One bit and one sample are the values of both black-and-white formats, and the fallback for
    // a bad code.
    bitsPerSample = samplesPerPixel = 1;
    if (!ValidFormat(format))
        return;
    // Relies on consecutive codes: the third code after PF_Gray2 gives 3 + 2 = 5 bits.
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
    // The result is also the number of bytes per pixel. Black-and-white, the greys below 8 bits
    // and PF_Gray16 end in the internal error, with 1 as the fallback.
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
    NOBJ_ASSERT(colorClass >= ccBlackWhite && colorClass <= ccColor);
    // CCITT Fax 4 codes two-level images only, so grey and colour stay uncompressed. A class out
    // of range gets IC_None too.
    return colorClass == ccBlackWhite ? IC_CCITTFax4 : IC_None;
}

void GetBackgroundPixel(int format, NObj::CArray<uint8_t>& pixel)
{
    // Emptied first, so that a reused array does not keep its former pixel when the format has no
    // background here.
    pixel.SetSize(0);
    if (format == PF_Gray8) {
        // Grey runs against RGB: 0 is white.
        pixel.Add(0x00);
    } else if (format == PF_RGB) {
        for (int i = 0; i < 3; ++i)
            pixel.Add(0xFF);
    } else if (format == PF_YCC) {
        // Full luma with both chroma samples at 0, the neutral value of signed chroma.
        pixel.Add(0xFF);
        pixel.Add(0x00);
        pixel.Add(0x00);
    }
}

bool IsValidFileType(int type)
{
    return type >= kFirstFileType && type <= kLastFileType;
}

bool IsMultipageFileType(int type)
{
    // The range test comes first and keeps the index inside the table. The PDF page is answered
    // too, as multipage.
    return IsValidFileType(type) && kFileTypes[type - 1].multipage;
}

bool IsBlackWhiteFileType(int type)
{
    return GetFileTypeColorClass(type) == ccBlackWhite;
}

bool IsGrayFileType(int type)
{
    return GetFileTypeColorClass(type) == ccGrey;
}

bool IsColorFileType(int type)
{
    return GetFileTypeColorClass(type) == ccColor;
}

TColorClass GetFileTypeColorClass(int type)
{
    const CFileTypeRow* row = RasterRow(type);
    // A refused code counts as black-and-white. The sibling queries fall back to IFF_TIFF, IC_None
    // and PF_BlackWhite, so together the fallbacks describe type 15, an uncompressed
    // black-and-white TIFF.
    return row ? row->colorClass : ccBlackWhite;
}

TImageFileFormat GetFileTypeFormat(int type)
{
    const CFileTypeRow* row = RasterRow(type);
    return row ? row->format : IFF_TIFF;
}

TImageCompression GetFileTypeCompression(int type)
{
    const CFileTypeRow* row = RasterRow(type);
    return row ? row->compression : IC_None;
}

TPixelFormat GetFileTypePixelFormat(int type)
{
    const CFileTypeRow* row = RasterRow(type);
    return row ? row->pixelFormat : PF_BlackWhite;
}

void GetFileTypeParameters(int type, TImageFileFormat& format, TImageCompression& compression,
                           int& bitsPerSample, int& samplesPerPixel)
{
    format = GetFileTypeFormat(type);
    compression = GetFileTypeCompression(type);
    const TColorClass colorClass = GetFileTypeColorClass(type);
    // Derived from the class, not from the pixel format: type 18 gives 1 bit and 1 sample although
    // its writer takes PF_RLE, type 26 gives 8 and 3.
    bitsPerSample = colorClass == ccBlackWhite ? 1 : 8;
    samplesPerPixel = colorClass == ccColor ? 3 : 1;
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
    // Only TIFF looks at the compression; elsewhere the class alone decides. JPEG and JP2 have no
    // black-and-white type, so that class is an internal error with iftNone, while an unknown
    // container gives iftNone without one.
    switch (containerFormat) {
    case IFF_BMP:
        return ByClass(colorClass, iftBmpBlackWhite, iftBmpGrey, iftBmpColor);
    case IFF_PCX:
        return ByClass(colorClass, iftPcxBlackWhite, iftPcxGrey, iftPcxColor);
    case IFF_DCX:
        return ByClass(colorClass, iftDcxBlackWhite, iftDcxGrey, iftDcxColor);
    case IFF_PNG:
        return ByClass(colorClass, iftPngBlackWhite, iftPngGrey, iftPngColor);
    case IFF_JPEG:
        NOBJ_ASSERT(colorClass != ccBlackWhite);
        return ByClass(colorClass, iftNone, iftJpeg, iftJpegColor);
    case IFF_JP2:
        NOBJ_ASSERT(colorClass != ccBlackWhite);
        return ByClass(colorClass, iftNone, iftJpeg2000Grey, iftJpeg2000Color);
    case IFF_TIFF:
        if (!NOBJ_ASSERT(colorClass >= ccBlackWhite && colorClass <= ccColor))
            return iftNone;
        return TiffFileType(colorClass, compression);
    default:
        return iftNone;
    }
}

TImageFileType GetTiffColorFileType(int compression)
{
    // Succeeds for the compressions of types 24 to 27, 30 and 36; another one, such as CCITT, is
    // an internal error and gives iftNone.
    return TiffFileType(ccColor, compression);
}

TColorClass GetImageColorClass(const CImageFile& image)
{
    return GetPixelFormatColorClass(image.pixelFormat);
}

TImageFileType GetImageFileType(const CImageFile& image)
{
    // Takes the image's own colorClass, whereas GetImageColorClass goes by its pixelFormat.
    return GetImageFileType(image.formatCode, image.colorClass, image.compression);
}
