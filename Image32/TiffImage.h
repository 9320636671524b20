#pragma once
// One page of a TIFF file: its directory entries, the parameters decoded from
// them, its strip tables and its place in the file's chain of directories.
// Every multi-byte number of a TIFF file passes through its byte-order
// operations.

#include "ImageFile.h"
#include "TiffEntry.h"

#include "File.h"
#include "Messages.h"
#include "UnicodeString.h"
#include "rational.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// Tags the library reads or writes.
enum TTiffTag : uint16_t {
    TAG_NewSubfileType = 254,
    TAG_SubfileType = 255,
    TAG_ImageWidth = 256,
    TAG_ImageLength = 257,
    TAG_BitsPerSample = 258,
    TAG_Compression = 259,
    TAG_Photometric = 262,
    TAG_FillOrder = 266,
    TAG_StripOffsets = 273,
    TAG_SamplesPerPixel = 277,
    TAG_RowsPerStrip = 278,
    TAG_StripByteCounts = 279,
    TAG_XResolution = 282,
    TAG_YResolution = 283,
    TAG_PlanarConfiguration = 284,
    TAG_T4Options = 292,
    TAG_T6Options = 293,
    TAG_ResolutionUnit = 296,
    TAG_Predictor = 317,
    TAG_ColorMap = 320,
    TAG_TileWidth = 322,
    TAG_TileLength = 323,
    TAG_TileOffsets = 324,
    TAG_TileByteCounts = 325,
    TAG_JpegTables = 347,
    TAG_JpegProc = 512,
    TAG_JpegInterchangeFormat = 513,
    TAG_JpegInterchangeFormatLength = 514,
    TAG_JpegRestartInterval = 515,
    TAG_SampleFormat = 339,
    TAG_YCbCrSubSampling = 530,
    TAG_LosslessTables = 32768,
};

// TIFF compression codes.
enum TTiffCompression : int32_t {
    TC_None = 1,
    TC_CCITTHuffman = 2,
    TC_CCITTFax3 = 3,
    TC_CCITTFax4 = 4,
    TC_LZW = 5,
    TC_OldJpeg = 6,
    TC_Jpeg = 7,
    TC_Deflate = 8,
    TC_Lossless = 32769,
    TC_PackBits = 32773,
    TC_AdobeDeflate = 32946,
};

// Photometric interpretations.
enum TTiffPhotometric : int32_t {
    TP_WhiteIsZero = 0,
    TP_BlackIsZero = 1,
    TP_RGB = 2,
    TP_Palette = 3,
    TP_Separated = 5,
    TP_YCbCr = 6,
    TP_CIELab = 8,
    TP_ICCLab = 9,
    TP_ITULab = 10,
};

// A strip of unknown length.
constexpr uint32_t kUnknownStripLength = 0x7FFFFFFF;

// 2 colour when samplesPerPixel is not 1, else 1 grey when bitsPerSample is
// not 1, else 0 black-and-white.
int GetColorClassOfSamples(int bitsPerSample, int samplesPerPixel);

class CTiffImage {
public:
    // A page that follows `previous` in the chain, or the first page of a file.
    CTiffImage(NObj::CBaseFile* file, const CTiffImage* previous);

    // Checks the parameters of a page to write; returns the default rows
    // per strip, about 16 KB of strip.
    int SetImageParams(int samples, int bits, int photometric, int width, int height, int compression,
                       const NObj::rational& xResolution, const NObj::rational& yResolution);
    // Fixes a height that was not known when the page was started.
    void SetHeight(int height);

    // Reads the directory at directoryOffset and decodes the page's parameters.
    void ReadDirectory();
    // Writes the directory at the stream's current position (its end), links
    // it into the chain and writes the values that did not fit, then closes
    // the stream.
    void WriteDirectory();

    // Replaces an entry of the same tag.
    void AddEntry(const CTiffEntry& entry);
    void RemoveEntry(uint16_t tag);
    // Index of the tag's entry, -1 when absent.
    int FindEntry(uint16_t tag) const;
    const CTiffEntry* Entry(uint16_t tag) const;
    // Bytes of the tag's value, 0 when absent.
    int GetTagSize(uint16_t tag) const;
    // Stores the type, copies the value (GetTagSize bytes) and returns its size.
    int GetTag(uint16_t tag, int& type, void* buffer) const;
    // length bytes without a terminator; a zero among them is an internal error.
    void SetAsciiTag(uint16_t tag, const uint8_t* bytes, int length);
    void SetShortTag(uint16_t tag, const uint16_t* values, int count);
    void SetLongTag(uint16_t tag, const uint32_t* values, int count);
    // count pairs of numerator, denominator.
    void SetRationalTag(uint16_t tag, const int32_t* pairs, int count);
    void SetBytesTag(uint16_t tag, const uint8_t* bytes, int count);

    int GetColorClass() const;
    // (bits × samples × width + 7) / 8.
    int RowBytes() const;
    NObj::CUnicodeString FileName() const;
    // ERR_IMG32_INVALID_IMAGE_FILE and ERR_IMG32_UNSUPPORTED_IMAGE_FILE with the file name.
    [[noreturn]] void Corrupt() const;
    [[noreturn]] void Unsupported() const;
    // ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE naming the kind of page.
    [[noreturn]] void Unsupported(const NObj::CMessage& feature, int number = 0) const;

    // Numbers in the file's byte order. From the stream a short read is
    // ERR_IMG32_INVALID_IMAGE_FILE; from memory the cursor advances.
    uint16_t ReadShort();
    uint32_t ReadLong();
    uint16_t ReadShort(const uint8_t*& cursor) const;
    uint32_t ReadLong(const uint8_t*& cursor) const;
    // False when a read fails or the denominator is 0; the sign moves to the
    // numerator.
    bool ReadRational(int32_t& num, int32_t& den);
    // Little-endian, as every file is written.
    void WriteShort(uint16_t v);
    void WriteLong(uint32_t v);
    void WriteRational(int32_t num, int32_t den);
    static void WriteShort(uint16_t v, uint8_t*& cursor);
    static void WriteLong(uint32_t v, uint8_t*& cursor);

    std::vector<uint32_t> stripOffsets;
    std::vector<uint32_t> stripByteCounts;
    // Code-table blocks of the own lossless compression, one per strip and plane.
    std::vector<uint32_t> stripTableOffsets;
    // Not owned.
    NObj::CBaseFile* file = nullptr;
    std::vector<CTiffEntry> entries;
    int32_t directoryOffset = 0;
    // The 32-bit field that must hold directoryOffset.
    int32_t linkPosition = 4;
    // This directory's own next-directory field and its value.
    int32_t nextLinkPosition = 0;
    int32_t nextDirectoryOffset = 0;
    int32_t width = 0;
    int32_t height = kUnknownHeight;
    int32_t samplesPerPixel = 1;
    int32_t bitsPerSample = 1;
    int32_t compression = TC_None;
    int32_t photometric = TP_WhiteIsZero;
    int32_t rowsPerStrip = INT_MAX;
    int32_t t4Options = 0;
    int32_t fillOrder = 1;
    NObj::rational xResolution{300};
    NObj::rational yResolution{300};
    // A reduced-resolution image or a transparency mask.
    bool isSubsidiary = false;
    bool isBigEndian = false;
    int32_t jpegInterchangeOffset = 0;
    int32_t jpegInterchangeLength = 0;
    int32_t jpegTablesOffset = 0;
    int32_t jpegTablesCount = 0;
    // 2^bits entries of blue, green, red, 0; palette pages only.
    std::vector<uint8_t> palette;
    bool isPlanarSeparate = false;
    bool hasPredictor = false;
    int32_t greyJpegQuality = 25;
    int32_t colourJpegQuality = 75;

private:
    void readEntries();
    void readMarks();
    void readSampleFormat();
    void readSize();
    void readResolution();
    void readLayout();
    // Refuses samples of a size no page of this photometric has.
    [[noreturn]] void unsupportedBits(uint32_t bits) const;
    void readJpegPositions();
    void readLosslessTables(int count);
    void readPalette();
    void readStrips();
    // The tag's integer, or fallback when absent.
    uint32_t integerOr(uint16_t tag, uint32_t fallback) const;
    void addStandardEntries();
    void read(void* buffer, int count);
};
