#pragma once
// Classifying and translating pixel formats and image file types: the codes
// that pump builders, image files and the save dialogs exchange. An argument
// outside what a function accepts is an internal error.

#include "PixelFormat.h"

#include "PointerArray.h"

#include <cstdint>

bool IsBlackWhitePixelFormat(int format);
bool IsGrayPixelFormat(int format);
bool IsColorPixelFormat(int format);
TColorClass GetPixelFormatColorClass(int format);
void GetPixelFormatSampleLayout(int format, int& bitsPerSample, int& samplesPerPixel);
// Samples per pixel of the byte formats 9, 11 and 12.
int GetPixelFormatSamples(int format);
TImageCompression GetDefaultCompression(int format);
TImageCompression GetDefaultCompressionOfClass(int colorClass);
// White in the byte formats 9, 11 and 12; empty for the others.
void GetBackgroundPixel(int format, NObj::CArray<uint8_t>& pixel);

// Codes as they arrive from files and the main program. Never an error:
// every code 1..36, the PDF page too.
bool IsValidFileType(int type);
bool IsMultipageFileType(int type);
// The others take the raster types only: 1..36 without the PDF page.
bool IsBlackWhiteFileType(int type);
bool IsGrayFileType(int type);
bool IsColorFileType(int type);
TColorClass GetFileTypeColorClass(int type);
TImageFileFormat GetFileTypeFormat(int type);
TImageCompression GetFileTypeCompression(int type);
// The pixel format in which the writer of the type receives the image.
TPixelFormat GetFileTypePixelFormat(int type);
void GetFileTypeParameters(int type, TImageFileFormat& format, TImageCompression& compression,
                           int& bitsPerSample, int& samplesPerPixel);
// The compression of a prepare-image mode's compression mode 0..2.
TImageCompression GetCompressionOfMode(int mode);

// The file type of an opened page from its container format, colour class
// and compression; 0 for a container that no file type names.
TImageFileType GetImageFileType(int containerFormat, int colorClass, int compression);
TImageFileType GetTiffColorFileType(int compression);

class CImageFile;
// The colour class of the pixel format in which an opened image file
// delivers its lines, and the file type of its container, colour class and
// compression.
TColorClass GetImageColorClass(const CImageFile& image);
TImageFileType GetImageFileType(const CImageFile& image);
