#pragma once
// JPEG 2000: JP2 files and raw code streams are read, JP2 files written. The
// boxes are ours; the code stream is decoded and encoded by OpenJPEG.

#include "ImageFile.h"
#include "Jpeg2000Boxes.h"

#include "MemoryFile.h"

#include <cstdint>
#include <memory>
#include <vector>

class CIccToSrgb;
struct opj_image;
struct opj_image_comp;

class CJP2File : public CImageFile {
public:
    void ReadFirstPage() override;
    void Create() override;
    CPump* CreateFormatReadPump(NObj::CBaseFile* stream, int firstRow, int rowCount, int pixelFormat) override;
    CPump* CreateWritePump() override;
    int StoredColourFormat() const override { return colour.ycc && !colour.yccToRgb ? 12 : 11; }

    // Where the code stream starts and how many bytes it has.
    int32_t codestreamOffset = 0;
    int32_t codestreamLength = 0;
    // Qualities 1..100 of grey and colour images.
    int32_t greyRate = 55;
    int32_t colourRate = 45;
    // What the code stream's size marker says, and which of its samples make
    // the pixels.
    CJ2KSize codestream;
    CJP2Colour colour;

private:
    // The JP2 boxes up to the code stream; the image header's size and
    // component count in width, height and samplesPerPixel.
    void readBoxes(CJP2ColourBoxes& boxes);
};

// The memory one JPEG 2000 image may take to be decoded, in megabytes: the
// setting "MemoryLimit" of the section "Image\Jpeg2000", 1024 unless set.
// OpenJPEG decodes the whole code stream at once, so a file that promises
// more is refused with ERR_IMG32_JPEG_MEMORY_LIMIT before decoding.
int Jp2MemoryLimitMB();
void SetJp2MemoryLimitMB(int megabytes);

// Deletes an OpenJPEG image.
struct CJP2ImageDeleter {
    void operator()(opj_image* image) const;
};
using TJP2Image = std::unique_ptr<opj_image, CJP2ImageDeleter>;

// Rows firstRow .. firstRow + rowCount - 1 (0: to the bottom) of a decoded
// image: the colour's channels interleaved, through the palette where they
// index one; Y, Cb, Cr with the library's signed chroma, or turned into R,
// G, B. A subsampled component's sample covers the pixels from its grid
// point to the next one's, and pixels before its first sample are 0, as
// OpenJPEG's tools upsample; signed samples are shifted by 128.
class CJP2ReadPump : public CPump {
public:
    CJP2ReadPump(TJP2Image image, const CJP2Colour& colour, int firstRow, int rowCount);
    ~CJP2ReadPump() override;
    void Start() override { m_currentRow = m_firstRow; }
    TPumpStepResult Step() override;
    void Close() override;

    int Samples() const { return m_samples; }

private:
    // The component row of an image row; null for a row before its first.
    const int32_t* componentRow(const opj_image_comp& component, int row) const;
    // The row as R, G, B from Y, Cb, Cr.
    void convertYccRow(uint8_t* out) const;

    TJP2Image m_image;
    CJP2Colour m_colour;
    int m_samples;
    int m_width;
    int m_lastRow;
    int m_firstRow;
    int m_currentRow = 0;
    // For each channel, the component column of every pixel, -1 before the first.
    std::vector<std::vector<int>> m_columns;
    // The page's profile, and a row of the channels for it.
    std::unique_ptr<CIccToSrgb> m_profile;
    std::vector<uint8_t> m_row;
};

// Collects rows of 1 (grey brightness) or 3 (R, G, B) components and encodes
// them when the image is complete. Does not own the stream, and closes it
// once the code stream is written.
class CJP2WritePump : public CPump {
public:
    CJP2WritePump(NObj::CBaseFile* stream, int width, int height, int components, int quality);
    void Start() override;
    TPumpStepResult Step() override;
    void OnComplete() override;
    void Close() override;

private:
    NObj::CBaseFile* m_stream;
    int m_width;
    int m_height;
    int m_components;
    int m_quality;
    int m_rowsWritten = 0;
    std::vector<std::unique_ptr<NObj::CMemoryFile>> m_samples;
};

// The image is coded to this fraction of its raw size.
double JP2Rate(int quality);
// Whether the decoded image has the colour's components, 8-bit where they
// are not palette indices, each on the grid the code stream's size gives.
bool JP2ImageSupported(const opj_image& image, const CJP2Colour& colour);

// One axis of a resolution box: numerator, denominator and exponent of a
// density in points per metre.
struct CJP2Density {
    uint16_t numerator = 0;
    uint16_t denominator = 1;
    int8_t exponent = 0;
};
CJP2Density JP2DensityOf(const NObj::rational& dpi);
// Dots per inch of a box's density, rounded; files that stored dots per
// inch in it read the old way.
NObj::rational JP2DpiOf(const CJP2Density& density);
