#pragma once
// The own lossless grey and colour compression of TIFF pages (compression
// 32769) in the read and write chains. Both directions need the page's
// black-and-white run-length lines, which the caller hands over before the
// run: the chains are built by the image file, so the caller finds the pump
// in them with FindPump.

#include "LosslessFormat.h"
#include "Pump.h"

#include "File.h"
#include "UnicodeString.h"

#include <memory>
#include <vector>

class CTiffImage;

// What both directions share: the side layer handed over.
class CTiffLosslessPump : public CPump {
public:
    // The page's run-length lines from its row 0, `count` words at `words`,
    // which must stay valid through the run.
    void SetRLEInputBuffer(const TRLEWord* words, int count);

protected:
    // The side layer from the page row `first` on; internal error when none
    // was handed over.
    CLosslessSideLayer SideLayerFrom(int first) const;

    const TRLEWord* m_sideWords = nullptr;
    int m_sideCount = 0;
};

// Lines of 8-bit grey (pixel format 9) or YCC (12) to the page's strips,
// which flow on at output 0 to the file's write pump; when the run has
// completed it appends the table blocks and writes the page's directory.
class CTiffColorLosslessWritePump : public CTiffLosslessPump {
public:
    explicit CTiffColorLosslessWritePump(CTiffImage* page);
    void Start() override;
    TPumpStepResult Step() override;
    void OnComplete() override;
    void Close() override;

private:
    // Takes pixel rows until the strip is complete; false while more must come.
    bool collectStrip();
    // Codes the next block of the current plane of the strip.
    void codeBlock(uint8_t* out, int& produced);

    CTiffImage* m_page;
    int m_width;
    int m_planes;
    // The rows the page will have: its height, or the side layer's lines.
    int m_rows = 0;
    int m_rowsPerStrip = 0;
    int64_t m_filePosition;
    std::unique_ptr<CSideLayerLines> m_lines;
    std::vector<CLosslessPlaneEncoder> m_encoders;
    // The current strip's pixels as they came, and one plane's block.
    std::vector<uint8_t> m_strip;
    std::vector<uint8_t> m_block;
    int m_stripFirst = 0;
    int m_stripRows = 0;
    int m_collected = 0;
    // The plane being coded and its next block's first row in the strip.
    int m_plane = 0;
    int m_blockRow = 0;
    bool m_collecting = true;
    // Per plane, strip by strip.
    std::vector<std::vector<uint32_t>> m_offsets;
    std::vector<std::vector<uint32_t>> m_byteCounts;
    std::vector<std::vector<std::vector<uint8_t>>> m_tableBlocks;
};

// Rows firstRow .. firstRow + rowCount - 1 (rowCount 0: to the last row)
// of a lossless page at output 0: 8-bit grey, YCC, or for greyOnly plane 0
// of a colour page. Owns the stream.
class CTiffColorLosslessReadPump : public CTiffLosslessPump {
public:
    CTiffColorLosslessReadPump(CTiffImage* page, NObj::CBaseFile* stream, int firstRow, int rowCount, bool greyOnly);
    ~CTiffColorLosslessReadPump() override;
    // The side-layer rows the read decodes with: from the start of the first
    // strip to the end of the last, and the row after it.
    void GetSideLayerRows(int& first, int& count) const;
    void Start() override;
    TPumpStepResult Step() override;
    void Close() override;

private:
    class CPlaneReader;

    void loadTableBlocks();
    void beginStrip(int strip);

    CTiffImage* m_page;
    std::unique_ptr<NObj::CBaseFile> m_file;
    NObj::CUnicodeString m_fileName;
    int m_width;
    int m_firstRow;
    int m_endRow;
    int m_planes;
    int m_rowsPerStrip = 0;
    int m_strips = 0;
    int m_row = 0;
    int m_stripFirst = 0;
    int m_stripEnd = 0;
    std::unique_ptr<CSideLayerLines> m_lines;
    std::vector<CHuffmanTableSet> m_tableSets;
    std::vector<CPlaneReader> m_readers;
    std::vector<std::vector<uint8_t>> m_blocks;
};
