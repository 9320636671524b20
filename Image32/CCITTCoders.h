#pragma once
// The facsimile coders over byte buffers: the modified Huffman decoder of
// the run-length stream, the T.4/T.6 row decoder and the T.6 line encoder of
// run-length lines. Every read stays inside the data given and every position
// inside the row: damaged data are reported, never followed.

#include "CCITTBits.h"
#include "CCITTTables.h"
#include "RLELines.h"

#include <cstdint>
#include <vector>

// Modified Huffman (TIFF compression 2) to the run-length stream: 16-bit run
// lengths alternately white and black, each row ended by 0xFFFF. A row may
// span several calls.
class CCCITT3Unpacker {
public:
    CCCITT3Unpacker(int width, bool alignRows);

    struct TResult {
        bool ok;      // false: damaged data (failed is set)
        int taken;    // whole bytes consumed
        int produced; // bytes of run lengths written
    };
    // Decodes at most one row; room is the bytes free at out (at least 10).
    // A row cut off by the end of the data takes what it can and waits.
    TResult Decode(const uint8_t* data, int length, uint8_t* out, int room);

    // Back to the start of a row, at a byte boundary.
    void Reset();

    bool failed = false;
    bool rowDone = false;

private:
    int width;
    bool alignRows;
    CCCITTDecodeTable whiteTable{kCCITTWhiteCodes};
    CCCITTDecodeTable blackTable{kCCITTBlackCodes};
    int remaining;      // pixels left in the row
    int bitOffset = 0;  // 0..7 into the first byte of the next call
    bool isWhite = true;
    int runSum = 0;     // make-up runs read so far
};

// T.4 (TIFF compression 3, one- or two-dimensional) and T.6 (compression 4)
// rows to run-length lines. Only whole rows are decoded; a row the data cut
// off is decoded again from its start when more data are there.
class CCCITT4Unpacker {
public:
    CCCITT4Unpacker(int width, bool isGroup4, bool twoDimensional);

    struct TResult {
        bool ok;      // false: damaged data when failed is set, else more data are needed
        int taken;    // whole bytes consumed
        int produced; // bytes of the run-length line written at out
    };
    // out has room for the longest line, RLELineBytes(width).
    TResult DecodeRow(const uint8_t* data, int length, bool firstOfStrip, TRLEWord* out);

    bool failed = false;

private:
    TCCITTRead DecodeEol(CCCITTBitReader& r, bool firstOfStrip, const uint8_t* data, int length, bool& twoD);
    TCCITTRead Decode1D(CCCITTBitReader& r, int& count);
    TCCITTRead Decode2D(CCCITTBitReader& r, int& count);
    // Writes the next changing position; false for a position before a0 or
    // beyond the row. Two changes at one place cancel, except at the width.
    bool PutChange(int p, int a0, int& count);

    int width;
    bool isGroup4;
    bool twoDimensional;
    CCCITTDecodeTable whiteTable{kCCITTWhiteCodes};
    CCCITTDecodeTable blackTable{kCCITTBlackCodes};
    int bitOffset = 0;
    // Changing positions of the reference and the coding row, each with -1
    // before its first entry and the width after its last.
    std::vector<int> lines[2];
    int* ref;
    int* cur;
};

// Run-length lines to T.6 (TIFF compression 4). Lines are not byte-aligned;
// a strip ends with the end of the facsimile block and a byte boundary.
class CCCITT4Packer {
public:
    explicit CCCITT4Packer(int width);

    // The most bytes one line can give: 4 x width + 4.
    int MaxLineOutput() const { return 4 * width + 4; }
    // Encodes one valid line of the width to out; returns the bytes written.
    int EncodeLine(const TRLEWord* line, bool firstOfStrip, bool endBlock, uint8_t* out);

private:
    int width;
    CCCITTBitWriter writer;
    std::vector<int> lines[2];
    int* ref;
    int* cur;
};
