#pragma once
// JPEG (JFIF) files: one page, grey or colour, read and written through
// libjpeg. Grey JPEG samples are brightness, the inverse of the library's
// grey; colour is YCbCr with unsigned chroma, which a shift of 128 turns into
// the library's YCC.

#include "ColorPumps.h"
#include "ImageFile.h"

#include <cstdint>
#include <memory>
#include <vector>

// libjpeg's records stay out of the headers that callers include.
class CJpegCompressor;
class CJpegDecompressor;

class CJpegFile : public CImageFile {
public:
    void ReadFirstPage() override;
    int StoredColourFormat() const override { return rgbCoded ? 11 : 12; }
    void Create() override;
    CPump* CreateFormatReadPump(NObj::CBaseFile* stream, int firstRow, int rowCount, int pixelFormat) override;
    CPump* CreateWritePump() override;

    // libjpeg's qualities for one- and three-component files.
    int32_t greyQuality = 25;
    int32_t colourQuality = 75;
    // Colour coded as R, G, B (an Adobe marker, or the components named so):
    // delivered as R, G, B rather than YCbCr.
    bool rgbCoded = false;
};

// Y, Cb, Cr with unsigned chroma to the library's YCC and back: the top bit
// of both chroma bytes flips.
class CJpegToYCCPump : public CPixelPump {
public:
    CJpegToYCCPump();

protected:
    void Convert(const uint8_t* in, uint8_t* out, int pixels) override;
};

class CYCCToJpegPump : public CJpegToYCCPump {};

// The base of the pumps that decode rows one at a time and deliver them
// from a first row on.
class CJpegRowsPump : public CPump {
protected:
    // Where a row is decoded: the output from firstRow on, else a row that
    // is dropped; null while the output has no room.
    uint8_t* RowTarget(int row, int firstRow, int rowBytes);

private:
    std::vector<uint8_t> m_dropped;
};

// Decodes rows firstRow .. endRow - 1 of a JPEG stream as libjpeg delivers
// them (grey, YCbCr or R, G, B as coded), decoding and dropping the rows
// before. Owns the stream.
class CJpegReadPump : public CJpegRowsPump {
public:
    // endRow 0: to the last row. rgbCoded: what the header said. toRgb: Y, Cb,
    // Cr delivered as the library's R, G, B.
    CJpegReadPump(NObj::CBaseFile* stream, int firstRow, int endRow, bool rgbCoded, bool toRgb = false);
    ~CJpegReadPump() override;
    void Start() override;
    TPumpStepResult Step() override;
    void OnComplete() override;
    void Close() override;

private:
    NObj::CBaseFile* m_file;
    NObj::CUnicodeString m_fileName;
    int m_firstRow;
    int m_rowsWanted;
    bool m_rgbCoded;
    bool m_toRgb;
    int m_rowsRead = 0;
    int m_rowBytes = 0;
    std::unique_ptr<CJpegDecompressor> m_decompressor;
};

// Writes rows of 1 or 3 components (grey, YCbCr) as a baseline JPEG stream.
class CJpegWritePump : public CPump {
public:
    // rgbRows: rows of 3 components are R, G, B.
    CJpegWritePump(int width, int height, int components, const CImageResolution& resolution,
                   NObj::CBaseFile* stream, int quality, bool closeFile, bool rgbRows = false);
    ~CJpegWritePump() override;
    void Start() override;
    TPumpStepResult Step() override;
    void OnComplete() override;
    void Close() override;

private:
    int m_width;
    int m_height;
    int m_components;
    CImageResolution m_resolution;
    NObj::CBaseFile* m_file;
    int m_quality;
    bool m_closeFile;
    bool m_rgbRows;
    int m_rowsWritten = 0;
    std::unique_ptr<CJpegCompressor> m_compressor;
};

// The rows libjpeg decoded, in a wanted pixel format.
class CReadJpeg : public CCompoundPump {
public:
    CReadJpeg(int pixelFormat, int components, bool rgbCoded, int width, const CImageResolution& resolution,
              bool invert);
};

// Rows of a pixel format as libjpeg takes them: grey brightness, YCbCr, or
// R, G, B as they are, which libjpeg converts as its own tools do.
class CWriteJpeg : public CCompoundPump {
public:
    CWriteJpeg(int pixelFormat, int components, int width, const CImageResolution& resolution);
};
