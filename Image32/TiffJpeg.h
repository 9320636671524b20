#pragma once
// JPEG strips of TIFF pages. Compression 7: every strip of at most 64 rows is
// a complete JPEG stream, shared tables (JPEGTables) are read but never
// written. Compression 6 (old style): the page is one strip whose headers
// lie in a block of their own that tags 513 and 514 locate.

#include "JpegFile.h"
#include "TiffImage.h"

#include "File.h"

#include <memory>

// Rows of 1 or 3 samples (grey as the JPEG samples, YCbCr) to JPEG strips
// appended to the page's stream; the strip tables go to the page, which
// writes its directory at the end.
class CTiffJpegWritePump : public CPump {
public:
    ~CTiffJpegWritePump() override;
    void Start() override;
    TPumpStepResult Step() override;
    void OnComplete() override;
    void Close() override;

protected:
    CTiffJpegWritePump(CTiffImage& page, int quality, bool rgbRows);
    virtual int GetRowsPerStrip() = 0;
    virtual void BeginStrip(int index) = 0;
    virtual void EndStrip(bool last) = 0;
    // Books the strip that began at stripStart and ends at the stream's position.
    void AddStrip();

    CTiffImage& m_page;
    NObj::CBaseFile* m_file;
    int m_quality;
    bool m_rgbRows;
    int m_rowsWritten = 0;
    int m_stripStart = 0;
    std::unique_ptr<CJpegCompressor> m_compressor;
};

class CTiffJpeg6WritePump : public CTiffJpegWritePump {
public:
    CTiffJpeg6WritePump(CTiffImage& page, int quality);

protected:
    int GetRowsPerStrip() override;
    void BeginStrip(int index) override;
    void EndStrip(bool last) override;
};

class CTiffJpeg7WritePump : public CTiffJpegWritePump {
public:
    // rgbRows: colour rows of R, G, B, which libjpeg turns into YCbCr.
    CTiffJpeg7WritePump(CTiffImage& page, int quality, bool rgbRows = false);

protected:
    int GetRowsPerStrip() override;
    void BeginStrip(int index) override;
    void EndStrip(bool last) override;
};

// Rows firstRow .. firstRow + rowCount - 1 of a JPEG page (rowCount 0: to
// the last row): grey as the JPEG samples, R, G, B for photometric 2, and
// JPEG YCbCr (unsigned chroma) for photometric 6, as the strips are coded:
// the tag, not the strips' markers, says which. Owns the stream.
class CTiffJpegReadPump : public CJpegRowsPump {
public:
    ~CTiffJpegReadPump() override;
    void Start() override;
    TPumpStepResult Step() override;
    void OnComplete() override;
    void Close() override;

protected:
    CTiffJpegReadPump(const CTiffImage& page, NObj::CBaseFile* stream, int firstRow, int rowCount);
    // The strip that holds the rows from the page's row rowsRead on.
    virtual int FirstStrip() const;
    virtual void BeginStrip(int index, bool first) = 0;
    virtual void EndStrip(bool last) = 0;

    // After a header: the page's sizes, and the output colour space.
    void CheckHeader();
    void Reposition(int offset);
    void RaiseCorrupt();

    const CTiffImage& m_page;
    NObj::CBaseFile* m_file;
    NObj::CUnicodeString m_fileName;
    int m_firstRow;
    int m_lastRow;
    int m_rowsRead = 0;
    int m_firstStrip = 0;
    int m_rowBytes;
    std::unique_ptr<CJpegDecompressor> m_decompressor;
};

class CTiffJpeg6ReadPump : public CTiffJpegReadPump {
public:
    CTiffJpeg6ReadPump(const CTiffImage& page, NObj::CBaseFile* stream, int firstRow, int rowCount);

protected:
    int FirstStrip() const override { return 0; }
    void BeginStrip(int index, bool first) override;
    void EndStrip(bool last) override;
};

class CTiffJpeg7ReadPump : public CTiffJpegReadPump {
public:
    CTiffJpeg7ReadPump(const CTiffImage& page, NObj::CBaseFile* stream, int firstRow, int rowCount);

protected:
    void BeginStrip(int index, bool first) override;
    void EndStrip(bool last) override;
};
