// The pixel-format and file-type vocabulary.

#include "PixelFormats.h"

#include "BmpFile.h"

#include "Exceptions.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using NObj::CInternalError;
using NObj::Testing::Caught;

namespace {

// Expected answers for one pixel format: bits counts per sample and samples per pixel, so format
// 11 with 8 and 3 takes 24 bits a pixel.
struct FormatRow {
    int format;
    TColorClass colorClass;
    int bits, samples;
};

class PixelFormatTable : public ::testing::TestWithParam<FormatRow> {};

// Comparing each predicate with the class of the row checks the false answers too: for a grey
// format, the black-and-white and colour predicates must both deny it.
TEST_P(PixelFormatTable, ClassAndLayout)
{
    const FormatRow& r = GetParam();
    EXPECT_EQ(GetPixelFormatColorClass(r.format), r.colorClass);
    EXPECT_EQ(IsBlackWhitePixelFormat(r.format), r.colorClass == ccBlackWhite);
    EXPECT_EQ(IsGrayPixelFormat(r.format), r.colorClass == ccGrey);
    EXPECT_EQ(IsColorPixelFormat(r.format), r.colorClass == ccColor);
    // Zero occurs in no row, so an output that the call left unset would fail the comparison.
    int bits = 0, samples = 0;
    GetPixelFormatSampleLayout(r.format, bits, samples);
    EXPECT_EQ(bits, r.bits);
    EXPECT_EQ(samples, r.samples);
    // The default compression follows the colour class alone: formats 1 and 2 share CCITT Fax4,
    // and the grey and colour formats get none.
    EXPECT_EQ(GetDefaultCompression(r.format), r.colorClass == ccBlackWhite ? IC_CCITTFax4 : IC_None);
}

// In these rows the grey formats 3, 6, 8 and 9 have one bit less than their code, but 10 breaks
// the pattern with 16 bits. The code becomes part of the test name, as in Format10, so a code may
// appear only once.
INSTANTIATE_TEST_SUITE_P(ImageTools, PixelFormatTable,
                         ::testing::Values(FormatRow{1, ccBlackWhite, 1, 1}, FormatRow{2, ccBlackWhite, 1, 1},
                                           FormatRow{3, ccGrey, 2, 1}, FormatRow{6, ccGrey, 5, 1},
                                           FormatRow{8, ccGrey, 7, 1}, FormatRow{9, ccGrey, 8, 1},
                                           FormatRow{10, ccGrey, 16, 1}, FormatRow{11, ccColor, 8, 3},
                                           FormatRow{12, ccColor, 8, 3}),
                         [](const auto& info) { return "Format" + std::to_string(info.param.format); });

// Only formats with one byte per sample have an answer here. Format 10 has one sample as well, but
// of 16 bits, and is refused like 1 and 8.
TEST(PixelFormats, SamplesOfTheByteFormats)
{
    EXPECT_EQ(GetPixelFormatSamples(9), 1);
    EXPECT_EQ(GetPixelFormatSamples(11), 3);
    EXPECT_EQ(GetPixelFormatSamples(12), 3);
    for (int f : {1, 8, 10})
        EXPECT_TRUE(Caught<CInternalError>([f] { GetPixelFormatSamples(f); })) << f;
}

TEST(PixelFormats, BackgroundPixelIsWhite)
{
    NObj::CArray<uint8_t> pixel;
    // A leftover value shows that the call replaces the content of the array: had it appended,
    // format 9 would give 7, 0 instead of a single 0.
    pixel.Add(7);
    // Reads through &pixel[0], so it needs at least one element; the empty result for format 1 is
    // therefore checked by its size.
    const auto bytes = [&] { return std::vector<uint8_t>(&pixel[0], &pixel[0] + pixel.Size()); };
    // White is zero in format 9 but 0xFF in all three samples of format 11, so a background cannot
    // be filled with one byte value for both.
    GetBackgroundPixel(9, pixel);
    EXPECT_EQ(bytes(), std::vector<uint8_t>({0x00}));
    GetBackgroundPixel(11, pixel);
    EXPECT_EQ(bytes(), std::vector<uint8_t>({0xFF, 0xFF, 0xFF}));
    // Format 12 has three samples like format 11, yet its white is 0xFF in the first sample and
    // zero in the other two.
    GetBackgroundPixel(12, pixel);
    EXPECT_EQ(bytes(), std::vector<uint8_t>({0xFF, 0x00, 0x00}));
    // A format without a byte pixel empties the array and does not throw, unlike
    // GetPixelFormatSamples for the same code.
    GetBackgroundPixel(1, pixel);
    EXPECT_EQ(pixel.Size(), 0);
}

// One file type with the properties it stands for. Format, colour class and compression together
// must identify the type, because the test also looks it up from these three.
struct FileTypeRow {
    TImageFileType type;
    TImageFileFormat format;
    TColorClass colorClass;
    TImageCompression compression;
    TPixelFormat writtenAs;
    bool multipage;
};

class FileTypeTable : public ::testing::TestWithParam<FileTypeRow> {};

// Goes from the type to its properties one by one, then to the sample layout, and at last back
// from format, class and compression to the type.
TEST_P(FileTypeTable, TranslatesBothWays)
{
    const FileTypeRow& r = GetParam();
    EXPECT_TRUE(IsValidFileType(r.type));
    EXPECT_EQ(IsMultipageFileType(r.type), r.multipage);
    EXPECT_EQ(GetFileTypeColorClass(r.type), r.colorClass);
    EXPECT_EQ(GetFileTypeFormat(r.type), r.format);
    EXPECT_EQ(GetFileTypeCompression(r.type), r.compression);
    EXPECT_EQ(GetFileTypePixelFormat(r.type), r.writtenAs);
    TImageFileFormat format;
    TImageCompression compression;
    int bits = 0, samples = 0;
    GetFileTypeParameters(r.type, format, compression, bits, samples);
    // The layout depends on the colour class only. The CCITT types also report 1 bit, although
    // their pages are written as run-length lines.
    EXPECT_EQ(bits, r.colorClass == ccBlackWhite ? 1 : 8);
    EXPECT_EQ(samples, r.colorClass == ccColor ? 3 : 1);
    // The way back must find the same type, so two rows may not share all three properties:
    // iftTiffGreyZip and iftTiffGreyLzw differ in the compression alone.
    EXPECT_EQ(GetImageFileType(r.format, r.colorClass, r.compression), r.type);
}

// The 35 rows leave out iftPdfPage. The compression of a colour type does not follow from its
// class, and neither does its pixel format: colour TIFF pages with PackBits, JPEG or lossless
// coding are written as PF_YCC, but uncompressed, Zip and LZW ones as PF_RGB. A new type needs a
// row here and a look at the code ranges in the tests below.
INSTANTIATE_TEST_SUITE_P(
    ImageTools, FileTypeTable,
    ::testing::Values(FileTypeRow{iftBmpBlackWhite, IFF_BMP, ccBlackWhite, IC_None, PF_BlackWhite, false},
                      FileTypeRow{iftBmpGrey, IFF_BMP, ccGrey, IC_None, PF_Gray8, false},
                      FileTypeRow{iftBmpColor, IFF_BMP, ccColor, IC_None, PF_RGB, false},
                      FileTypeRow{iftDcxBlackWhite, IFF_DCX, ccBlackWhite, IC_PackBits, PF_BlackWhite, true},
                      FileTypeRow{iftDcxGrey, IFF_DCX, ccGrey, IC_PackBits, PF_Gray8, true},
                      FileTypeRow{iftDcxColor, IFF_DCX, ccColor, IC_PackBits, PF_RGB, true},
                      FileTypeRow{iftJpeg, IFF_JPEG, ccGrey, IC_JPEG, PF_Gray8, false},
                      FileTypeRow{iftJpegColor, IFF_JPEG, ccColor, IC_JPEG, PF_YCC, false},
                      FileTypeRow{iftPcxBlackWhite, IFF_PCX, ccBlackWhite, IC_PackBits, PF_BlackWhite, false},
                      FileTypeRow{iftPcxGrey, IFF_PCX, ccGrey, IC_PackBits, PF_Gray8, false},
                      FileTypeRow{iftPcxColor, IFF_PCX, ccColor, IC_PackBits, PF_RGB, false},
                      FileTypeRow{iftPngBlackWhite, IFF_PNG, ccBlackWhite, IC_PNG, PF_BlackWhite, false},
                      FileTypeRow{iftPngGrey, IFF_PNG, ccGrey, IC_PNG, PF_Gray8, false},
                      FileTypeRow{iftPngColor, IFF_PNG, ccColor, IC_PNG, PF_RGB, false},
                      FileTypeRow{iftTiffBlackWhite, IFF_TIFF, ccBlackWhite, IC_None, PF_BlackWhite, true},
                      FileTypeRow{iftTiffCCITTHuffman, IFF_TIFF, ccBlackWhite, IC_CCITTHuffman, PF_RLE, true},
                      FileTypeRow{iftTiffCCITTFax3, IFF_TIFF, ccBlackWhite, IC_CCITTFax3, PF_RLE, true},
                      FileTypeRow{iftTiffCCITTFax4, IFF_TIFF, ccBlackWhite, IC_CCITTFax4, PF_RLE, true},
                      FileTypeRow{iftTiffBlackWhitePackBits, IFF_TIFF, ccBlackWhite, IC_PackBits, PF_BlackWhite, true},
                      FileTypeRow{iftTiffGrey, IFF_TIFF, ccGrey, IC_None, PF_Gray8, true},
                      FileTypeRow{iftTiffGreyPackBits, IFF_TIFF, ccGrey, IC_PackBits, PF_Gray8, true},
                      FileTypeRow{iftTiffGreyJpeg, IFF_TIFF, ccGrey, IC_JPEG, PF_Gray8, true},
                      FileTypeRow{iftTiffGreyLossless, IFF_TIFF, ccGrey, IC_Lossless, PF_Gray8, true},
                      FileTypeRow{iftTiffColor, IFF_TIFF, ccColor, IC_None, PF_RGB, true},
                      FileTypeRow{iftTiffColorPackBits, IFF_TIFF, ccColor, IC_PackBits, PF_YCC, true},
                      FileTypeRow{iftTiffColorJpeg, IFF_TIFF, ccColor, IC_JPEG, PF_YCC, true},
                      FileTypeRow{iftTiffColorLossless, IFF_TIFF, ccColor, IC_Lossless, PF_YCC, true},
                      FileTypeRow{iftTiffBlackWhiteZip, IFF_TIFF, ccBlackWhite, IC_Deflate, PF_BlackWhite, true},
                      FileTypeRow{iftTiffGreyZip, IFF_TIFF, ccGrey, IC_Deflate, PF_Gray8, true},
                      FileTypeRow{iftTiffColorZip, IFF_TIFF, ccColor, IC_Deflate, PF_RGB, true},
                      FileTypeRow{iftJpeg2000Grey, IFF_JP2, ccGrey, IC_JPEG2000, PF_Gray8, false},
                      FileTypeRow{iftJpeg2000Color, IFF_JP2, ccColor, IC_JPEG2000, PF_RGB, false},
                      FileTypeRow{iftTiffBlackWhiteLzw, IFF_TIFF, ccBlackWhite, IC_LZW, PF_BlackWhite, true},
                      FileTypeRow{iftTiffGreyLzw, IFF_TIFF, ccGrey, IC_LZW, PF_Gray8, true},
                      FileTypeRow{iftTiffColorLzw, IFF_TIFF, ccColor, IC_LZW, PF_RGB, true}),
    [](const auto& info) { return "Type" + std::to_string(info.param.type); });

TEST(FileTypes, OnlyTheCCITTTypesAreWrittenAsRunLengthLines)
{
    for (int t = 1; t <= 36; ++t) {
        // The PDF page has no pixel format to ask for; the call would throw and end the loop.
        if (t != iftPdfPage) {
            // Comparing two truth values checks both directions: codes 16 to 18 must give PF_RLE,
            // and the other codes must not.
            EXPECT_EQ(GetFileTypePixelFormat(t) == PF_RLE, t >= 16 && t <= 18) << t;
        }
    }
}

// Code 31 is a valid multipage type, but it has no colour class or pixel format of its own.
// Validity alone is thus not enough before asking for these.
TEST(FileTypes, ThePdfPageAndCodesOutsideTheRange)
{
    EXPECT_TRUE(IsValidFileType(31));
    EXPECT_TRUE(IsMultipageFileType(31));
    EXPECT_FALSE(IsValidFileType(0));
    EXPECT_FALSE(IsMultipageFileType(0));
    EXPECT_FALSE(IsMultipageFileType(37));
    // The yes-or-no checks above answer false for 0 and 37, while the questions about colour and
    // pixel format throw for them, and for 31 as well.
    for (int t : {0, 31, 37}) {
        EXPECT_TRUE(Caught<CInternalError>([t] { GetFileTypeColorClass(t); })) << t;
        EXPECT_TRUE(Caught<CInternalError>([t] { GetFileTypePixelFormat(t); })) << t;
        EXPECT_TRUE(Caught<CInternalError>([t] { IsGrayFileType(t); })) << t;
    }
}

TEST(FileTypes, ImageFileTypeOfAnOpenedPage)
{
    EXPECT_EQ(GetImageFileType(IFF_BMP, ccGrey, IC_JPEG), 2); // the compression is not looked at
    // A format code without file types gives 0, which is not a valid type, and no exception.
    // Callers must test for 0.
    EXPECT_EQ(GetImageFileType(3, ccGrey, IC_None), 0);
    EXPECT_EQ(GetImageFileType(9, ccGrey, IC_None), 0);
    EXPECT_EQ(GetTiffColorFileType(IC_Lossless), 27);
    EXPECT_EQ(GetTiffColorFileType(IC_LZW), 36);
    // Here the format is known but has no type for the combination, and that throws: CCITT coding
    // is for black-and-white pages only, and JPEG has no black-and-white type.
    EXPECT_TRUE(Caught<CInternalError>([] { GetImageFileType(IFF_TIFF, ccGrey, IC_CCITTFax4); }));
    EXPECT_TRUE(Caught<CInternalError>([] { GetImageFileType(IFF_JPEG, ccBlackWhite, IC_JPEG); }));
    EXPECT_TRUE(Caught<CInternalError>([] { GetImageFileType(IFF_PNG, 3, IC_PNG); }));
}

TEST(FileTypes, OfAnImageFileObject)
{
    // The colour class follows the lines the object delivers, the file type
    // the page's own colour class.
    CBmpFile page;
    // The fields are set by hand and no file is opened. The object can pose as a TIFF page because
    // the functions go by formatCode and not by the class of the object.
    page.formatCode = IFF_TIFF;
    page.colorClass = ccGrey;
    page.compression = IC_Lossless;
    // Lines and page disagree on purpose: run-length lines make the image black-and-white, while
    // the grey class with lossless TIFF coding still gives type 23. Were both equal, the test
    // could not tell which field each function reads.
    page.pixelFormat = PF_RLE;
    EXPECT_EQ(GetImageColorClass(page), ccBlackWhite);
    EXPECT_EQ(GetImageFileType(page), 23);
    // The lossless compression stays set from above; BMP ignores it, so the colour page is type 3.
    page.formatCode = IFF_BMP;
    page.colorClass = ccColor;
    page.pixelFormat = PF_YCC;
    EXPECT_EQ(GetImageColorClass(page), ccColor);
    EXPECT_EQ(GetImageFileType(page), 3);
    page.formatCode = IFF_TIFF;
    page.colorClass = ccGrey;
    // A grey page with CCITT coding fails here just as it does when the three values are passed
    // separately.
    page.compression = IC_CCITTFax4;
    EXPECT_TRUE(Caught<CInternalError>([&] { GetImageFileType(page); }));
}

TEST(FileTypes, CompressionOfMode)
{
    EXPECT_EQ(GetCompressionOfMode(0), IC_JPEG);
    EXPECT_EQ(GetCompressionOfMode(1), IC_Lossless);
    EXPECT_EQ(GetCompressionOfMode(2), IC_None);
    // Modes end at 2; a further one throws and does not fall back to a default.
    EXPECT_TRUE(Caught<CInternalError>([] { GetCompressionOfMode(3); }));
    EXPECT_EQ(GetDefaultCompressionOfClass(ccColor), IC_None);
    EXPECT_TRUE(Caught<CInternalError>([] { GetDefaultCompressionOfClass(3); }));
    // A code past the known formats is an error even for a yes-or-no question, in contrast to
    // IsValidFileType and IsMultipageFileType, which answer false.
    EXPECT_TRUE(Caught<CInternalError>([] { IsGrayPixelFormat(13); }));
}

} // namespace
