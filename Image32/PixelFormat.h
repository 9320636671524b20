#pragma once
// The vocabulary that pumps, image files and image operations share: the
// layout of the pixels travelling through a pipe, colour classes, container
// formats and compressions.

#include "ImageFileTypes.h"

#include <cstdint>

// Line layouts. Grey is darkness: 0 is white, the largest value black.
enum TPixelFormat : int32_t {
    PF_RLE = 1,        // run-length lines; strokes are black
    PF_BlackWhite = 2, // one bit per pixel, first pixel in the top bit, 1 = black
    PF_Gray2 = 3,      // 3..8: packed grey of 2..7 bits, top bits first
    PF_Gray3 = 4,
    PF_Gray4 = 5,
    PF_Gray5 = 6,
    PF_Gray6 = 7,
    PF_Gray7 = 8,
    PF_Gray8 = 9,  // one byte per pixel
    PF_Gray16 = 10, // two bytes per pixel, the second the significant one
    PF_RGB = 11,   // R, G, B
    PF_YCC = 12,   // Y 0..255, then Cb and Cr as signed bytes; white is FF 00 00
};

constexpr int kFirstPixelFormat = PF_RLE;
constexpr int kLastPixelFormat = PF_YCC;

// Container formats of image file objects.
enum TImageFileFormat : int32_t {
    IFF_BMP = 0,
    IFF_PCX = 1,
    IFF_TIFF = 2,
    IFF_TIFF2 = 3,
    IFF_DCX = 5,
    IFF_JPEG = 6,
    IFF_JP2 = 7,
    IFF_PNG = 8,
};

enum TImageCompression : int32_t {
    IC_Default = 0, // group 4 for black-and-white, JPEG for grey and colour
    IC_None = 1,
    IC_CCITTHuffman = 2,
    IC_CCITTFax3 = 3,
    IC_CCITTFax4 = 4,
    IC_LZW = 5,
    IC_Deflate = 6,
    IC_JPEG = 7,
    IC_JPEG2000 = 8,
    IC_PackBits = 9,
    IC_PNG = 10,
    IC_Lossless = 11, // the library's own lossless colour and grey coding
};
