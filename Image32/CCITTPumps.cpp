/*
 * Moves fax-coded strips through pumps, a block of runs or a single row at a time. A step checks
 * its input and output space and returns PSR_Wait when there is too little; otherwise it runs the
 * coder from the input buffer to the output buffer, then consumes and commits what was used. Coder
 * state carries over between steps, so the bytes consumed must match what the coder took.
 */
#include "CCITTPumps.h"

#include "TiffImage.h"

#include "ERRORS.h"

#include <cstring>

namespace {

constexpr uint16_t kRowEnd = 0xFFFF;

uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

// ---- CWriteCCITT -------------------------------------------------------------

CWriteCCITT::CWriteCCITT(CTiffImage* page) : CWriteUnpacked(page)
{
    CheckCCITTCodeTable(kCCITTWhiteCodes);
    CheckCCITTCodeTable(kCCITTBlackCodes);
    inputAlignment[0] = 2;
    inputSize[0] = 4;
    // Room for the smallest block of 4 bytes and the overhead that Step adds: at width 1728 that
    // is 4 + 58 = 62.
    outputSize[0] = 4 + 2 * (width / 64) + 4;
}

TPumpStepResult CWriteCCITT::Step()
{
    const int n = GetInputSize(0, 2);
    const bool sourceDone = GetInputSourcePump(0)->IsComplete();
    // Runs are taken in pairs, so a single one waits for its partner; at the end of the source a
    // lone row end must still go through.
    if (n == 0 || (n < 4 && !sourceDone))
        return PSR_Wait;
    // The codes of a block: at most 1.5 bytes a run and 2 bytes for each 64
    // pixels of make-up codes in a row.
    const int overhead = 2 * (width / 64) + 4;
    int block = n;
    const int room = GetOutputSpace(0, n + overhead, 1);
    if (room < n + overhead) {
        // The block shrinks to what fits: at width 1728, with 101 bytes of room, 101 - 58 rounds
        // down to 42, and up to 10 pairs of runs are coded.
        block = (room - overhead) & ~1;
        if (block < 4)
            return PSR_Wait;
    }
    const uint8_t* in = GetInputBuffer(0);
    writer.Begin(GetOutputBuffer(0));
    int taken = 0;
    bool rowEnd = false;
    // The marker is met at the start of a step, since the loop below stops in front of it.
    // Aligning here puts the next row on a byte boundary.
    if (Load16(in) == kRowEnd) {
        writer.Align();
        taken = 2;
        rowEnd = true;
    } else {
        // Colours alternate from white: a step takes an even number of runs
        // unless it reaches the row end.
        const int most = block / 4 * 2;
        bool white = true;
        for (int v = 0; v < most; ++v, white = !white) {
            const uint16_t run = Load16(in + 2 * v);
            if (run == kRowEnd)
                break;
            if (!NOBJ_ASSERT(run <= width))
                break;
            writer.PutRun(white ? kCCITTWhiteCodes : kCCITTBlackCodes, run);
            taken += 2;
        }
    }
    const int written = writer.Written();
    ConsumeInput(0, taken);
    CommitOutput(0, written);
    if (written > 0)
        AddStripBytes(written);
    if (rowEnd)
        EndRow();
    return PSR_Continue;
}

// ---- CWriteCCITT4 ------------------------------------------------------------

CWriteCCITT4::CWriteCCITT4(CTiffImage* page) : CWriteUnpacked(page), packer(width), maxLineOutput(packer.MaxLineOutput())
{
    CheckCCITTCodeTable(kCCITTWhiteCodes);
    CheckCCITTCodeTable(kCCITTBlackCodes);
    inputAlignment[0] = 4;
    inputSize[0] = RLELineBytes(width);
    outputSize[0] = maxLineOutput;
}

TPumpStepResult CWriteCCITT4::Step()
{
    const int n = GetInputSize(0, 4);
    // EncodeLine is given no limit and moves its reference line on, so the worst case must fit
    // before it is called.
    if (GetOutputSpace(0, maxLineOutput, 1) < maxLineOutput)
        return PSR_Wait;
    const auto* first = reinterpret_cast<const TRLEWord*>(GetInputBuffer(0));
    const TRLEWord* end = first + n / 4;
    const TRLEWord* next = SkipRLELines(first, end, 1);
    if (next == nullptr)
        return PSR_Wait;
    // The coder must know whether the line is the page's last.
    const bool last = next == end && GetInputSourcePump(0)->IsComplete();
    if (next == end && !last)
        return PSR_Wait;
    // With 100 rows per strip, row 99 closes a strip and row 100 opens the next one against a
    // white reference row.
    const bool firstOfStrip = rowsWritten % rowsPerStrip == 0;
    const bool endBlock = (rowsWritten + 1) % rowsPerStrip == 0 || last;
    const int written = packer.EncodeLine(first, firstOfStrip, endBlock, GetOutputBuffer(0));
    ConsumeInput(0, int(next - first) * 4);
    CommitOutput(0, written);
    if (written > 0)
        AddStripBytes(written);
    EndRow();
    return PSR_Continue;
}

// ---- CReadCCITT --------------------------------------------------------------

CReadCCITT::CReadCCITT(CTiffImage* page, int firstRow, int rowCount)
    : CReadUnpacked(page, firstRow, rowCount), unpacker(page->width, true)
{
    NOBJ_ASSERT(page->bitsPerSample == 1);
    outputAlignment[0] = 2;
    expansion = 4;
    inputSize[0] = 4;
    outputSize[0] = 10;
}

TPumpStepResult CReadCCITT::Step()
{
    PositionReader();
    if (rowsLeft == 0)
        return PSR_Complete;
    const int n = InputBytes();
    if (n == 0)
        return PSR_Wait;
    const int room = GetOutputSpace(0, width / 2 * 2 + 10, 2);
    if (room <= 9)
        return PSR_Wait;
    const CCCITT3Unpacker::TResult r = unpacker.Decode(GetInputBuffer(0), n, GetOutputBuffer(0), room);
    if (!r.ok)
        Corrupt();
    // A row the data cut off at the file's end.
    if (!unpacker.rowDone && r.taken == 0 && r.produced == 0 && InputEnded())
        Corrupt();
    // Skipped rows are decoded as well, since that is how the start of the next row is found, but
    // their output is not committed.
    if (!IsSkipping())
        CommitOutput(0, r.produced);
    return AdvanceInput(r.taken, unpacker.rowDone);
}

// ---- CReadCCITT4 -------------------------------------------------------------

CReadCCITT4::CReadCCITT4(CTiffImage* page, int firstRow, int rowCount)
    : CReadUnpacked(page, firstRow, rowCount),
      unpacker(page->width, page->compression == TC_CCITTFax4, (page->t4Options & 1) != 0),
      maxLine(RLELineBytes(page->width))
{
    NOBJ_ASSERT(page->bitsPerSample == 1);
    NOBJ_ASSERT(page->compression == TC_CCITTFax3 || page->compression == TC_CCITTFax4);
    outputAlignment[0] = 4;
    expansion = 8;
    inputSize[0] = 4 * width + 256;
    outputSize[0] = maxLine;
}

TPumpStepResult CReadCCITT4::Step()
{
    PositionReader();
    if (rowsLeft == 0)
        return PSR_Complete;
    const int n = InputBytes();
    if (GetOutputSpace(0, maxLine) < maxLine)
        return PSR_Wait;
    // A new strip drops the reference row and the bit offset left by the one before.
    const bool firstOfStrip = firstRow % rowsPerStrip == 0;
    auto* out = reinterpret_cast<TRLEWord*>(GetOutputBuffer(0));
    const CCCITT4Unpacker::TResult r = unpacker.DecodeRow(GetInputBuffer(0), n, firstOfStrip, out);
    // Without failed set the row was merely cut off, and the unpacker can start it again, so
    // waiting loses nothing. Empty input comes this way too.
    if (!r.ok) {
        // Damaged, or cut off by the end of the file.
        if (unpacker.failed || InputEnded())
            Corrupt();
        return PSR_Wait;
    }
    // A skipped row may still be needed as the reference of the next one.
    if (!IsSkipping())
        CommitOutput(0, r.produced);
    return AdvanceInput(r.taken, true);
}
