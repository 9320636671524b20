#pragma once
// The page layout of the lossless grey and colour compression (TIFF
// compression 32769): strips of whole 32-row blocks per plane, plane-major,
// and one table block per strip and plane with the set the strip starts from
// (the default set for strip 0, else the coder's set after the strip before).
// The page's black-and-white run-length lines are side information for both
// directions.

#include "LosslessCoder.h"

#include "UnicodeString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kLosslessCompression = 32769;
constexpr int kLosslessTableOffsetsTag = 32768;
constexpr int kLosslessBlockRows = 32;
constexpr int kMinTableBlockLength = 168;
constexpr int kMaxTableBlockLength = 688;

// About 128 KB of one plane per strip, a multiple of 32 rows, cut to the height.
int LosslessRowsPerStrip(int width, int height, int bitsPerSample = 8);
// Refuses, as a corrupt file, rows per strip that are neither a multiple of
// 32 nor the height; returns them cut to the height.
int CheckLosslessRowsPerStrip(int rowsPerStrip, int height, const char16_t* fileName);
int LosslessStripCount(int height, int rowsPerStrip);

// The rows of the side layer a read of [firstRow, firstRow + rowCount) takes:
// from the start of the first strip to the end of the last, plus the line
// after it, within the page. A count of 0 reads to the end.
void GetLosslessSideLayerRows(int rowsPerStrip, int height, int firstRow, int rowCount, int& first, int& count);

// The 32-bit length at the start of a table block, checked; a corrupt file
// otherwise.
int CheckTableBlockLength(const uint8_t* header, const char16_t* fileName);
// A whole table block (`size` bytes available) whose tables decode; a
// corrupt file otherwise.
CHuffmanTableSet LoadTableBlock(const uint8_t* data, size_t size, const char16_t* fileName);

// The most bytes a block of 32 rows can take: every sample under the longest
// code and its 6 escaped bits, in whole words.
int LosslessMaxBlockBytes(int width);

// The side layer: run-length lines one after another from `firstRow` of the page.
struct CLosslessSideLayer {
    const TRLEWord* words = nullptr;
    size_t wordCount = 0;
    int firstRow = 0;
};

// The start of every line the side layer holds, by page row; too few lines,
// or a line longer than the width allows, is an internal error.
class CSideLayerLines {
public:
    CSideLayerLines(const CLosslessSideLayer& side, int width, int rows);
    const TRLEWord* Line(int row) const { return m_starts[row - m_firstRow]; }
    // The side lines of a block of strip rows [stripFirst, ...): no line
    // above at the strip's start, none below at the page's end.
    CLosslessSideLines Block(int row, int rows, int stripFirst, int height) const;

private:
    int m_firstRow;
    std::vector<const TRLEWord*> m_starts;
};

// One plane's coder through a page: every strip starts from the set of its
// table block, and the set is rebuilt after every block.
class CLosslessPlaneEncoder {
public:
    // Plane 0 takes its classes from the side layer; planes 1 and 2 do not.
    CLosslessPlaneEncoder(int width, int plane);
    // The table block of the strip that starts now.
    std::vector<uint8_t> TableBlock() const { return m_set.Serialize(); }
    // Codes a block of the plane's samples into out, which has
    // LosslessMaxBlockBytes room; returns the bytes written.
    int EncodeBlock(const uint8_t* samples, int rows, const CLosslessSideLines& side, uint8_t* out);

private:
    CHuffmanEncoder m_encoder;
    CHuffmanTableSet m_set;
    bool m_withClasses;
};

class CLosslessPlaneDecoder {
public:
    CLosslessPlaneDecoder(int width, int plane, const char16_t* fileName);
    // The set of the table block of the strip that starts now.
    void StartStrip(const CHuffmanTableSet& set) { m_set = set; }
    // Decodes a block from the `size` bytes at in: the rest of the strip, or
    // at least LosslessMaxBlockBytes of it. Returns the bytes the block used;
    // data that do not decode are a corrupt file.
    int DecodeBlock(const uint8_t* in, int size, int rows, const CLosslessSideLines& side, uint8_t* out);

private:
    CHuffmanDecoder m_decoder;
    CHuffmanTableSet m_set;
    bool m_withClasses;
    NObj::CUnicodeString m_fileName;
};

// A page's compressed data as the file holds them, plane-major.
struct CLosslessPageData {
    int width = 0;
    int height = 0;
    int planes = 1;
    int rowsPerStrip = 0;
    std::vector<std::vector<uint8_t>> strips;
    std::vector<std::vector<uint8_t>> tableBlocks;
};

// Codes a page of pixel format 9 (planes 1) or 12 (planes 3, bytes 0, 1, 2
// of each pixel to planes 0, 1, 2); the side layer covers all its rows.
CLosslessPageData EncodeLosslessPage(int width, int height, int planes, const uint8_t* pixels,
                                     const CLosslessSideLayer& side);
// Rows [firstRow, firstRow + rowCount) (0: to the end), colour as three bytes
// per pixel unless greyOnly; the side layer covers GetLosslessSideLayerRows.
// Data errors raise ERR_IMG32_INVALID_IMAGE_FILE with the file name.
std::vector<uint8_t> DecodeLosslessPage(const CLosslessPageData& page, int firstRow, int rowCount, bool greyOnly,
                                        const CLosslessSideLayer& side, const char16_t* fileName);
