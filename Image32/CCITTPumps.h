#pragma once
// The strip pumps of fax-coded TIFF pages: modified Huffman (compression 2)
// on the run-length stream, T.6 (4) written and T.4/T.6 (3, 4) read on
// run-length lines.

#include "CCITTCoders.h"
#include "TiffStrips.h"

// Compression 2 from the run-length stream; every row ends on a byte boundary.
class CWriteCCITT : public CWriteUnpacked {
public:
    explicit CWriteCCITT(CTiffImage* page);
    TPumpStepResult Step() override;

private:
    CCCITTBitWriter writer;
};

// Compression 4 from run-length lines; every strip ends with its own EOFB.
class CWriteCCITT4 : public CWriteUnpacked {
public:
    explicit CWriteCCITT4(CTiffImage* page);
    TPumpStepResult Step() override;

private:
    CCCITT4Packer packer;
    int maxLineOutput;
};

// Compression 2 to the run-length stream.
class CReadCCITT : public CReadUnpacked {
public:
    CReadCCITT(CTiffImage* page, int firstRow, int rowCount);
    TPumpStepResult Step() override;

private:
    CCCITT3Unpacker unpacker;
};

// Compressions 3 and 4 to run-length lines.
class CReadCCITT4 : public CReadUnpacked {
public:
    CReadCCITT4(CTiffImage* page, int firstRow, int rowCount);
    TPumpStepResult Step() override;

private:
    CCCITT4Unpacker unpacker;
    int maxLine;
};
