#include "TiffStrips.h"

#include "ImageMessages.h"
#include "TiffImage.h"

#include "ERRORS.h"
#include "ObjectErrors.h"

#include <algorithm>
#include <cstring>

using NObj::CBaseFile;

namespace {

constexpr int kReadUnit = 32768;
constexpr int kReadBlock = 131072;
// The longest PackBits packet: a header and 128 literal bytes, with margin.
constexpr int kPackBitsInput = 133;
constexpr int kPackBitsBlock = 200;
constexpr int kLiteralMax = 125;
constexpr int kRunMax = 127;

} // namespace

// ---- CReadStrips ---------------------------------------------------------

CReadStrips::CReadStrips(CBaseFile* file, int totalSize, int startOffset, bool reverseBits)
    : file(file), totalSize(totalSize), startOffset(startOffset), reverseBits(reverseBits)
{
    NOBJ_ASSERT(file != nullptr);
    fileLength = file ? file->GetLength() : 0;
    position = startOffset;
    outputSize[0] = kReadUnit;
    if (reverseBits)
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                r |= (i >> b & 1) << (7 - b);
            reverseTable[i] = uint8_t(r);
        }
}

void CReadStrips::Start()
{
    SeekTo(startOffset);
}

void CReadStrips::SeekTo(int64_t offset)
{
    if (offset < 0 || offset >= fileLength) {
        position = fileLength;
        return;
    }
    position = int(offset);
    file->Seek(position, CBaseFile::begin);
}

TPumpStepResult CReadStrips::Step()
{
    const int granted = GetOutputSpace(0, kReadBlock, kReadUnit);
    if (granted == 0 || AtEnd())
        return PSR_Wait;
    const int count = file->Read(GetOutputBuffer(0), std::min(granted, fileLength - position));
    if (count <= 0) {
        // The file is shorter than it was: nothing more will come.
        position = fileLength;
        return PSR_Wait;
    }
    if (reverseBits) {
        uint8_t* out = GetOutputBuffer(0);
        for (int i = 0; i < count; ++i)
            out[i] = reverseTable[out[i]];
    }
    position += count;
    CommitOutput(0, count);
    return PSR_Continue;
}

// ---- CReadUnpacked -------------------------------------------------------

CReadUnpacked::CReadUnpacked(CTiffImage* page, int firstRow, int rowCount)
    : page(page), width(page->width), rowsPerStrip(page->rowsPerStrip), rowBytes(page->RowBytes()),
      firstRow(firstRow), rowsLeft(0), m_rowCount(rowCount)
{
    NOBJ_ASSERT(firstRow >= 0 && rowCount >= 0);
    NOBJ_ASSERT(rowCount <= page->height && firstRow <= page->height - rowCount);
    NOBJ_ASSERT(rowsPerStrip > 0 && rowBytes > 0);
    if (m_rowCount == 0)
        m_rowCount = page->height - firstRow;
    m_firstRow = firstRow;
    if (page->bitsPerSample == 16)
        outputAlignment[0] = 2;
}

void CReadUnpacked::Start()
{
    firstRow = m_firstRow;
    rowsLeft = m_rowCount;
    stripIndex = firstRow / rowsPerStrip;
    rowsToSkip = firstRow % rowsPerStrip;
    firstRow -= rowsToSkip;
    rowsLeft += rowsToSkip;
    stripBytesUsed = 0;
    rowFill = 0;
    m_positioned = false;
    if (m_rowCount > 0)
        beginStrip();
}

void CReadUnpacked::beginStrip()
{
    if (stripIndex < 0 || size_t(stripIndex) >= page->stripOffsets.size() ||
        size_t(stripIndex) >= page->stripByteCounts.size())
        Corrupt();
    stripByteCount = page->stripByteCounts[stripIndex];
    inputPosition = page->stripOffsets[stripIndex];
}

void CReadUnpacked::Corrupt() const
{
    page->Corrupt();
}

CReadStrips* CReadUnpacked::stripReader()
{
    return dynamic_cast<CReadStrips*>(GetInputSourcePump(0));
}

bool CReadUnpacked::InputEnded() const
{
    CPump* source = GetInputSourcePump(0);
    if (const auto* reader = dynamic_cast<const CReadStrips*>(source))
        return reader->AtEnd();
    return source->IsComplete();
}

int CReadUnpacked::InputBytes()
{
    const int n = GetInputSize(0);
    if (n == 0 && rowsLeft > 0 && InputEnded())
        Corrupt();
    return n;
}

void CReadUnpacked::SendReaderTo()
{
    m_positioned = true;
    CReadStrips* reader = stripReader();
    if (!reader)
        return;
    // The buffered bytes are the file's bytes just before the reader's position.
    const int buffered = GetInputSize(0);
    const int64_t bufferStart = int64_t(reader->GetPosition()) - buffered;
    const int64_t ahead = inputPosition - bufferStart;
    if (ahead >= 0 && ahead <= buffered) {
        ConsumeInput(0, int(ahead));
        return;
    }
    ConsumeInput(0, buffered);
    reader->SeekTo(inputPosition);
}

void CReadUnpacked::checkStripLength() const
{
    if (stripByteCount != kUnknownStripLength && stripBytesUsed > int64_t(stripByteCount))
        Corrupt();
}

void CReadUnpacked::skipRowsInPlace()
{
    const int64_t skipped = int64_t(rowsToSkip) * rowBytes;
    firstRow += rowsToSkip;
    rowsLeft -= rowsToSkip;
    stripBytesUsed += skipped;
    inputPosition += skipped;
    rowsToSkip = 0;
    checkStripLength();
    SendReaderTo();
}

TPumpStepResult CReadUnpacked::AdvanceInput(int taken, bool rowCompleted)
{
    ConsumeInput(0, taken);
    inputPosition += taken;
    stripBytesUsed += taken;
    checkStripLength();
    if (!rowCompleted)
        return taken > 0 ? PSR_Continue : PSR_Wait;

    ++firstRow;
    --rowsLeft;
    if (rowsToSkip > 0)
        --rowsToSkip;
    if (rowsLeft == 0)
        return PSR_Complete;
    if (firstRow % rowsPerStrip != 0)
        return PSR_Continue;

    ++stripIndex;
    stripBytesUsed = 0;
    beginStrip();
    SendReaderTo();
    return PSR_Continue;
}

TPumpStepResult CReadUnpacked::Step()
{
    PositionReader();
    if (rowsLeft == 0)
        return PSR_Complete;
    if (rowsToSkip > 0) {
        skipRowsInPlace();
        return PSR_Continue;
    }
    const int n = InputBytes();
    if (n == 0)
        return PSR_Wait;
    const int unit = OutputSectionAlignment(0);
    int k = std::min(n, rowBytes - rowFill);
    k -= k % unit;
    if (k == 0) {
        // Half a 16-bit sample at the end of the file.
        if (InputEnded())
            Corrupt();
        return PSR_Wait;
    }
    k = GetAvailableOutputSpace(k, unit);
    if (k == 0)
        return PSR_Wait;
    const uint8_t* in = GetInputBuffer(0);
    uint8_t* out = GetOutputBuffer(0);
    if (in != out)
        std::memmove(out, in, k);
    CommitOutput(0, k);
    rowFill = (rowFill + k) % rowBytes;
    return AdvanceInput(k, rowFill == 0);
}

// ---- CReadPackBits -------------------------------------------------------

CReadPackBits::CReadPackBits(CTiffImage* page, int firstRow, int rowCount) : CReadUnpacked(page, firstRow, rowCount)
{
    expansion = 4;
    inputSize[0] = kPackBitsInput;
    outputSize[0] = rowBytes + kPackBitsInput;
    m_row.resize(size_t(rowBytes));
}

TPumpStepResult CReadPackBits::Step()
{
    PositionReader();
    if (rowsLeft == 0)
        return PSR_Complete;
    if (rowFill == rowBytes) {
        if (!IsSkipping()) {
            if (GetOutputSpace(0, rowBytes) < rowBytes)
                return PSR_Wait;
            std::memcpy(GetOutputBuffer(0), m_row.data(), size_t(rowBytes));
            CommitOutput(0, rowBytes);
        }
        rowFill = 0;
        return AdvanceInput(0, true);
    }

    const int n = InputBytes();
    if (n == 0)
        return PSR_Wait;
    const bool ended = InputEnded();
    if (n < kPackBitsInput && !ended)
        return PSR_Wait;

    const uint8_t* in = GetInputBuffer(0);
    uint8_t* row = m_row.data();
    int i = 0;
    while (rowFill < rowBytes && i < n) {
        const int h = in[i];
        if (h < 128) {
            const int count = h + 1;
            if (i + 1 + count > n)
                break;
            if (count > rowBytes - rowFill)
                Corrupt();
            std::memcpy(row + rowFill, in + i + 1, size_t(count));
            rowFill += count;
            i += 1 + count;
        } else if (h == 128) {
            ++i;
        } else {
            const int count = 257 - h;
            if (i + 1 >= n)
                break;
            if (count > rowBytes - rowFill)
                Corrupt();
            std::memset(row + rowFill, in[i + 1], size_t(count));
            rowFill += count;
            i += 2;
        }
    }
    // A packet cut off by the end of the file.
    if (i == 0 && ended)
        Corrupt();
    return AdvanceInput(i, false);
}

// ---- CWriteUnpacked ------------------------------------------------------

CWriteUnpacked::CWriteUnpacked(CTiffImage* page)
    : page(page), width(page->width), rowsPerStrip(page->rowsPerStrip), rowBytes(page->RowBytes())
{
    NOBJ_ASSERT(page->file != nullptr);
    NOBJ_ASSERT(rowsPerStrip > 0 && rowBytes > 0);
    page->stripOffsets.clear();
    page->stripByteCounts.clear();
    filePosition = page->file->Seek(0, CBaseFile::end);
}

TPumpStepResult CWriteUnpacked::Step()
{
    const int n = GetInputSize(0);
    const int m = GetAvailableOutputSpace(n);
    if (m == 0)
        return PSR_Wait;
    const int k = std::min(m, rowBytes - rowOffset);
    PassInputToOutput(k);
    rowOffset = (rowOffset + k) % rowBytes;
    AddStripBytes(k);
    if (rowOffset == 0)
        EndRow();
    return PSR_Continue;
}

void CWriteUnpacked::AddStripBytes(int n)
{
    if (n <= 0)
        return;
    if (stripBytes == 0) {
        NOBJ_ASSERT(filePosition <= int64_t(UINT32_MAX));
        page->stripOffsets.push_back(uint32_t(filePosition));
    }
    stripBytes += n;
    filePosition += n;
}

void CWriteUnpacked::EndRow()
{
    ++rowsWritten;
    if (rowsWritten % rowsPerStrip == 0) {
        NOBJ_ASSERT(stripBytes > 0);
        page->stripByteCounts.push_back(uint32_t(stripBytes));
        stripBytes = 0;
    }
}

void CWriteUnpacked::CloseStrip()
{
    if (stripBytes == 0)
        return;
    page->stripByteCounts.push_back(uint32_t(stripBytes));
    stripBytes = 0;
}

void CWriteUnpacked::OnComplete()
{
    NOBJ_ASSERT(rowOffset == 0);
    CloseStrip();
    if (rowsWritten == 0)
        return;
    if (page->height == kUnknownHeight)
        page->SetHeight(rowsWritten);
    else
        NOBJ_ASSERT(rowsWritten == page->height);
    page->WriteDirectory();
}

// ---- CWritePackBits ------------------------------------------------------

int EncodePackBits(const uint8_t* in, int n, uint8_t* out)
{
    int o = 0;
    int header = -1; // the open literal packet's header byte
    int literal = 0;
    auto closeLiteral = [&] {
        if (literal > 0)
            out[header] = uint8_t(literal - 1);
        literal = 0;
    };
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < kRunMax && in[i + run] == in[i])
            ++run;
        if (run >= 3) {
            closeLiteral();
            out[o++] = uint8_t(1 - run);
            out[o++] = in[i];
            i += run;
            continue;
        }
        for (int k = 0; k < run; ++k) {
            if (literal >= kLiteralMax)
                closeLiteral();
            if (literal == 0)
                header = o++;
            out[o++] = in[i++];
            ++literal;
        }
    }
    closeLiteral();
    return o;
}

CWritePackBits::CWritePackBits(CTiffImage* page) : CWriteUnpacked(page)
{
    inputSize[0] = kPackBitsBlock;
    outputSize[0] = kPackBitsBlock + 4;
}

TPumpStepResult CWritePackBits::Step()
{
    const int rest = rowBytes - rowOffset;
    const int n = GetInputSize(0);
    if (n == 0)
        return PSR_Wait;
    if (n < rest && n < kPackBitsBlock && !GetInputSourcePump(0)->IsComplete())
        return PSR_Wait;
    int block = std::min(n, rest);
    const int need = block / kLiteralMax + block + 3;
    const int room = GetOutputSpace(0, need);
    if (room < need) {
        if (room < kPackBitsBlock + 4)
            return PSR_Wait;
        block = (room * 125 - 375) / 126;
    }
    const int produced = EncodePackBits(GetInputBuffer(0), block, GetOutputBuffer(0));
    NOBJ_ASSERT(produced <= room);
    ConsumeInput(0, block);
    CommitOutput(0, produced);
    rowOffset = (rowOffset + block) % rowBytes;
    AddStripBytes(produced);
    if (rowOffset == 0)
        EndRow();
    return PSR_Continue;
}
