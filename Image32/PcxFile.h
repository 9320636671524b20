#pragma once
// PCX files: the 128-byte page header, the run-length coding of lines, the
// read pump of a page (also a DCX page) and the write pump of black-and-white
// and grey files.

#include "FilePumps.h"
#include "ImageFile.h"

#include <cstdint>
#include <vector>

struct CPcxHeader {
    static constexpr int kSize = 128;

    // From and to the file's little-endian bytes.
    void Parse(const uint8_t* bytes);
    void Serialize(uint8_t* bytes) const;

    int Width() const { return xMax - xMin + 1; }
    int Height() const { return yMax - yMin + 1; }
    // The used bytes of one plane line.
    int PlaneLineBytes() const { return int(LineBytes(bitsPerPixel, Width())); }
    bool IsValid() const;
    bool IsSupported() const;
    bool HasGreyColorMap() const;

    uint8_t manufacturer = 10;
    uint8_t version = 0;
    uint8_t encoding = 1;
    uint8_t bitsPerPixel = 0;
    int16_t xMin = 0;
    int16_t yMin = 0;
    int16_t xMax = 0;
    int16_t yMax = 0;
    int16_t hDpi = 0;
    int16_t vDpi = 0;
    // 16 entries of red, green, blue.
    uint8_t colorMap[48] = {};
    uint8_t reserved = 0;
    uint8_t planes = 1;
    uint16_t bytesPerLine = 0;
    // 1 palette or black-and-white, 2 grey.
    uint16_t paletteInfo = 1;
};

class CPcxFile : public CImageFile {
public:
    void ReadFirstPage() override;
    void Create() override;
    CPump* CreateFormatReadPump(NObj::CBaseFile* stream, int firstLine, int lineCount, int pixelFormat) override;
    CPump* CreateWritePump() override;
    int StoredColourFormat() const override { return 11; }

    CPcxHeader header;
    // File offset of the page's header, and the end of the page's bytes.
    int pageOffset = 0;
    int pageEnd = 0;
    // The end palette of a one-plane page: 256 entries of blue, green, red, 0;
    // empty when the page has none.
    std::vector<uint8_t> endPalette;

protected:
    // Where the bytes of the page at pageOffset end.
    virtual int FindPageEnd();

private:
    void readEndPalette();
    int pageColorClass() const;

    bool m_headerRead = false;
};

// The lines of a PCX page in a requested pixel format.
class CReadPcx : public CCompoundPump {
public:
    // Lines firstLine .. firstLine + lineCount - 1 (0: to the end); owns the stream.
    CReadPcx(NObj::CBaseFile* stream, const CPcxFile& page, int firstLine, int lineCount, int pixelFormat);

private:
    std::vector<uint8_t> m_palette;
};

// Writes lines of a pixel format as the coded lines of a PCX file behind its
// header.
class CWritePcx : public CCompoundPump {
public:
    CWritePcx(NObj::CBaseFile* stream, const CPcxHeader& header, int colorClass, int pixelFormat);
};

// Decodes run-length coded lines of lineLength bytes; lines before firstLine
// are dropped, and everything after the lineCount lines that follow.
class CUnpackPcx : public CPump {
public:
    CUnpackPcx(const NObj::CUnicodeString& fileName, int lineLength, int firstLine, int lineCount);
    void Start() override;
    TPumpStepResult Step() override;

private:
    NObj::CUnicodeString m_fileName;
    int m_lineLength;
    int m_firstLine;
    int m_lineCount;
    int m_linesLeft = 0;
    int m_linesToSkip = 0;
};

// Codes lines of bytesPerLine bytes.
class CPackPcx : public CPump {
public:
    explicit CPackPcx(int bytesPerLine);
    TPumpStepResult Step() override;

private:
    int m_bytesPerLine;
};

// Codes one line into out, which takes twice its length; the bytes written.
int PackPcxLine(const uint8_t* line, int length, uint8_t* out);
