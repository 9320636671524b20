#pragma once
// PNG files through libpng: the header of the single image, the pump that
// decodes its rows and the pump that encodes them.

#include "ImageFile.h"

#include <cstdint>
#include <memory>
#include <vector>

// An interlaced image is decoded whole before its first row comes out: larger
// images are refused as unsupported.
constexpr int64_t kMaxInterlacedImageBytes = int64_t(512) << 20;

class CPngFile : public CImageFile {
public:
    void ReadFirstPage() override;
    void Create() override;
    CPump* CreateFormatReadPump(NObj::CBaseFile* stream, int firstRow, int rowCount, int pixelFormat) override;
    CPump* CreateWritePump() override;
    int StoredColourFormat() const override { return 11; }

    // 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha.
    int colourType = 0;
    // 0 none, 1 Adam7.
    int interlaceType = 0;
};

class CPngDecoder;
class CPngEncoder;

// Rows firstRow .. lastRow - 1 as libpng delivers them with 16-bit samples
// stripped to 8 bits and palettes expanded: see Channels and BitDepth. Owns
// the stream.
class CPngReadPump : public CPump {
public:
    CPngReadPump(NObj::CBaseFile* stream, int firstRow, int lastRow);
    ~CPngReadPump() override;
    void Start() override;
    TPumpStepResult Step() override;

    int Channels() const;
    int BitDepth() const;

private:
    TPumpStepResult stepInterlaced();

    std::unique_ptr<NObj::CBaseFile> m_stream;
    std::unique_ptr<CPngDecoder> m_decoder;
    int m_firstRow;
    int m_lastRow;
    int m_rowsRead = 0;
    int m_rowBytes;
    // The whole image of an interlaced file, and the next row to hand out.
    std::vector<uint8_t> m_image;
    int m_nextRow = 0;
};

// Encodes rows of the file's layout: packed grey of 1, 2 or 4 bits, bytes of
// 8-bit grey, little-endian 16-bit grey, or R, G, B. Does not own the stream,
// and closes it once the image is complete.
class CPngWritePump : public CPump {
public:
    CPngWritePump(NObj::CBaseFile* stream, int width, int height, int bitDepth, const CImageResolution& resolution,
                  int colourType);
    ~CPngWritePump() override;
    void Start() override;
    TPumpStepResult Step() override;
    void OnComplete() override;

private:
    NObj::CBaseFile* m_stream;
    std::unique_ptr<CPngEncoder> m_encoder;
    int m_height;
    int m_rowBytes;
    int m_rowsWritten = 0;
};

// The bit depth a grey PNG is written with for samples of `bits` bits: the
// smallest valid depth that holds them.
int PngGreyDepth(int bits);
// Pixels per metre of a pHYs chunk for a dpi value, and the whole dpi it
// reads as (300 for a density that rounds to nothing).
uint32_t PngPixelsPerMetre(const NObj::rational& dpi);
NObj::rational PngDpi(uint32_t pixelsPerMetre);
