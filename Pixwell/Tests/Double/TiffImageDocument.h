#pragma once
// A stand-in for the image library in tests: documents read from and written
// to uncompressed TIFF (1-bit black-and-white, 8-bit grey, 24-bit colour),
// JPEG written for save type 7. Pages are held in memory.

#include "Pixwell.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace PixwellDouble {

// One picture: rows of packed 1-bit (black is 1), 8-bit grey or RGB samples.
struct CPicture {
    int width = 0;
    int height = 0;
    int resolution = 0;
    TColorClass colorClass = ccBlackWhite;
    // The save type of the file it was read from.
    TImageFileType fileType = iftNone;
    std::vector<uint8_t> pixels;

    int RowBytes() const;
    // Nearest-neighbour scale by num/den.
    CPicture Scaled(int64_t num, int64_t den) const;
    // Black where the first sample is darker than half.
    CPicture ToBlackWhite() const;
};

// The picture in an uncompressed little-endian TIFF file.
std::vector<uint8_t> EncodeTiff(const CPicture& picture);
// Reads what EncodeTiff writes (any strip layout); a check exception for
// anything else.
CPicture DecodeTiff(std::vector<uint8_t> bytes);
std::vector<uint8_t> EncodeJpeg(const CPicture& picture);
// Grey or colour; a check exception when the bytes are no JPEG.
CPicture DecodeJpeg(const std::vector<uint8_t>& bytes);

std::vector<uint8_t> ReadWholeFile(const NObj::CUnicodeString& path);
void WriteWholeFile(const NObj::CUnicodeString& path, const std::vector<uint8_t>& bytes);

// Every save made through any image of the double, in order.
struct CSaveRecord {
    NObj::CUnicodeString path;
    TImageFileType type;
    int imageIndex;
};
std::vector<CSaveRecord>& SaveLog();

// Registers "Pixwell", "PrepareImageMode" and "ImageModification" with the
// object factory for its lifetime.
class CRegistration {
public:
    CRegistration();
    ~CRegistration();
    CRegistration(const CRegistration&) = delete;
    CRegistration& operator=(const CRegistration&) = delete;
};

// A document of the double without registering its names, for failures the
// library never produces (a resolution of 0).
NObj::CPtr<IImageDocument> OpenDocument(const NObj::CUnicodeString& path);

// Attributes of the last prepare mode an open was given; -1 before any.
int32_t LastOpenAttributes();
// What the facade's PDF switch was last set to; -1 before any call.
int PdfDisabled();

} // namespace PixwellDouble
