#pragma once
// TIFF strips: the raw strip reader that feeds every strip decoder, the
// strip walk that decoders share, the strip bookkeeping that encoders share,
// and the uncompressed and PackBits codecs.

#include "Pump.h"

#include "File.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTiffImage;

// Reads the file from a strip's offset on, in blocks of 32 KB up to 128 KB,
// bit-reversed for fill order 2. Never completes by itself: it stops when its
// reader does. Owns the stream.
class CReadStrips : public CPump {
public:
    CReadStrips(NObj::CBaseFile* file, int totalSize, int startOffset, bool reverseBits);
    void Start() override;
    TPumpStepResult Step() override;

    // The next byte read comes from offset (the file's end when beyond it).
    void SeekTo(int64_t offset);
    int GetPosition() const { return position; }
    int GetFileLength() const { return fileLength; }
    // Nothing more to read.
    bool AtEnd() const { return position >= fileLength; }

private:
    std::unique_ptr<NObj::CBaseFile> file;
    int totalSize;
    int startOffset;
    bool reverseBits;
    int fileLength;
    int position;
    uint8_t reverseTable[256];
};

// The rows of a range of an uncompressed page, and the strip walk of every
// strip decoder: the rows of the range strip by strip, strip lengths
// checked, rows before the range decoded but not delivered.
//
// A decoder derived from it reads input 0 through InputBytes, delivers rows
// at output 0 (not while IsSkipping), and ends each step with
// AdvanceInput(bytes it took, whether a row was completed), which consumes
// the bytes and moves on to the next strip.
class CReadUnpacked : public CPump {
public:
    // rowCount 0: every row from firstRow on.
    CReadUnpacked(CTiffImage* page, int firstRow, int rowCount);
    void Start() override;
    TPumpStepResult Step() override;

protected:
    // Bytes at input 0; none while the file has ended and rows remain is a
    // corrupt page.
    int InputBytes();
    // The input will grow no more.
    bool InputEnded() const;
    bool IsSkipping() const { return rowsToSkip > 0; }
    TPumpStepResult AdvanceInput(int taken, bool rowCompleted);
    // Positions the strip reader at inputPosition and drops what it read before.
    void SendReaderTo();
    // Before anything else in a step: the reader stands at the walk's strip.
    void PositionReader()
    {
        if (!m_positioned)
            SendReaderTo();
    }
    [[noreturn]] void Corrupt() const;

    CTiffImage* page;
    int width;
    int rowsPerStrip;
    int rowBytes;
    int firstRow;
    int rowsLeft;
    int rowsToSkip = 0;
    int stripIndex = 0;
    uint32_t stripByteCount = 0;
    int64_t stripBytesUsed = 0;
    int64_t inputPosition = 0;
    int rowFill = 0;

private:
    void beginStrip();
    void checkStripLength() const;
    void skipRowsInPlace();
    CReadStrips* stripReader();

    int m_firstRow = 0;
    int m_rowCount;
    bool m_positioned = false;
};

// PackBits strips (compression 32773). A packet never crosses a row end.
class CReadPackBits : public CReadUnpacked {
public:
    CReadPackBits(CTiffImage* page, int firstRow, int rowCount);
    TPumpStepResult Step() override;

private:
    // The row being decoded; delivered whole.
    std::vector<uint8_t> m_row;
};

// Uncompressed strips, and the strip tables of every strip encoder: the
// encoded bytes flow on to the file's write pump while the page's strip
// offsets and byte counts are booked. When the run completes, the page's
// directory is written.
class CWriteUnpacked : public CPump {
public:
    explicit CWriteUnpacked(CTiffImage* page);
    TPumpStepResult Step() override;
    void OnComplete() override;

protected:
    // n encoded bytes of the current strip.
    void AddStripBytes(int n);
    // A row is complete; a full strip is closed.
    void EndRow();
    // Books the length of a strip that has bytes.
    void CloseStrip();

    CTiffImage* page;
    int width;
    int rowsPerStrip;
    int rowBytes;
    int rowsWritten = 0;
    int stripBytes = 0;
    int64_t filePosition = 0;
    int rowOffset = 0;
};

// PackBits strips: blocks of at least 200 bytes, never beyond a row end.
class CWritePackBits : public CWriteUnpacked {
public:
    explicit CWritePackBits(CTiffImage* page);
    TPumpStepResult Step() override;
};

// Encodes n bytes as PackBits packets at out (room for n / 125 + n + 3 bytes);
// returns the bytes written.
int EncodePackBits(const uint8_t* in, int n, uint8_t* out);
