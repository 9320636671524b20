#pragma once
// The codes the image library and its clients exchange: colour classes and
// image save types. Both are stored in files and passed between the main
// program and the library, so a value never changes meaning.

#include <cstdint>

enum TColorClass : int32_t {
    ccBlackWhite = 0,
    ccGrey = 1,
    ccColor = 2,
};

// Image save type: container format, colour class and compression in one
// code 1 to 36; 31 is a page rendered from a PDF document and names no
// raster format.
enum TImageFileType : int32_t {
    iftNone = 0,
    iftBmpBlackWhite = 1,
    iftBmpGrey = 2,
    iftBmpColor = 3,
    iftDcxBlackWhite = 4,
    iftDcxGrey = 5,
    iftDcxColor = 6,
    iftJpeg = 7, // grey
    iftJpegColor = 8,
    iftPcxBlackWhite = 9,
    iftPcxGrey = 10,
    iftPcxColor = 11,
    iftPngBlackWhite = 12,
    iftPngGrey = 13,
    iftPngColor = 14,
    iftTiffBlackWhite = 15, // uncompressed
    iftTiffCCITTHuffman = 16,
    iftTiffCCITTFax3 = 17,
    iftTiffCCITTFax4 = 18,
    iftTiffBlackWhitePackBits = 19,
    iftTiffGrey = 20, // uncompressed
    iftTiffGreyPackBits = 21,
    iftTiffGreyJpeg = 22,
    iftTiffGreyLossless = 23,
    iftTiffColor = 24, // uncompressed
    iftTiffColorPackBits = 25,
    iftTiffColorJpeg = 26,
    iftTiffColorLossless = 27,
    iftTiffBlackWhiteZip = 28,
    iftTiffGreyZip = 29,
    iftTiffColorZip = 30,
    iftPdfPage = 31,
    iftJpeg2000Grey = 32,
    iftJpeg2000Color = 33,
    iftTiffBlackWhiteLzw = 34,
    iftTiffGreyLzw = 35,
    iftTiffColorLzw = 36,
};

constexpr int kFirstFileType = iftBmpBlackWhite;
constexpr int kLastFileType = iftTiffColorLzw;
