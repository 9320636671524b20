#include "TiffFile.h"

#include "ImageMessages.h"
#include "TiffReadPump.h"
#include "TiffWritePump.h"

#include "ERRORS.h"
#include "ObjectErrors.h"

#include <algorithm>
#include <cstring>
#include <set>

using NObj::CBaseFile;

bool IsTiffFile(CBaseFile* stream)
{
    uint8_t b[4];
    stream->Seek(0, CBaseFile::begin);
    if (stream->Read(b, 4) < 4)
        return false;
    return (b[0] == 0x49 && b[1] == 0x49 && b[2] == 0x2A && b[3] == 0) ||
           (b[0] == 0x4D && b[1] == 0x4D && b[2] == 0 && b[3] == 0x2A);
}

TImageCompression ImageCompressionOfTiff(int tiffCompression)
{
    switch (tiffCompression) {
    case TC_None:
        return IC_None;
    case TC_CCITTHuffman:
        return IC_CCITTHuffman;
    case TC_CCITTFax3:
        return IC_CCITTFax3;
    case TC_CCITTFax4:
        return IC_CCITTFax4;
    case TC_LZW:
        return IC_LZW;
    case TC_OldJpeg:
    case TC_Jpeg:
        return IC_JPEG;
    case TC_Deflate:
        return IC_Deflate;
    case TC_Lossless:
        return IC_Lossless;
    case TC_PackBits:
        return IC_PackBits;
    }
    NOBJ_ASSERT(!"TIFF compression without an image-file code");
    return IC_None;
}

void TiffCompressionFor(int imageCompression, int colorClass, int& tiffCompression, int& photometric)
{
    const bool bw = colorClass == ccBlackWhite;
    const bool colour = colorClass == ccColor;
    photometric = TP_WhiteIsZero;
    switch (imageCompression) {
    case IC_Default:
        tiffCompression = bw ? TC_CCITTFax4 : TC_Jpeg;
        if (colour)
            photometric = TP_YCbCr;
        return;
    case IC_None:
        tiffCompression = TC_None;
        if (colour)
            photometric = TP_RGB;
        return;
    case IC_CCITTHuffman:
    case IC_CCITTFax4:
        NOBJ_ASSERT(bw);
        tiffCompression = imageCompression == IC_CCITTHuffman ? TC_CCITTHuffman : TC_CCITTFax4;
        return;
    case IC_Deflate:
        tiffCompression = TC_Deflate;
        if (colour)
            photometric = TP_RGB;
        return;
    case IC_JPEG:
        NOBJ_ASSERT(!bw);
        tiffCompression = TC_Jpeg;
        if (colour)
            photometric = TP_YCbCr;
        return;
    case IC_PackBits:
        NOBJ_ASSERT(!colour);
        tiffCompression = TC_PackBits;
        return;
    case IC_Lossless:
        NOBJ_ASSERT(!bw);
        tiffCompression = TC_Lossless;
        if (colour)
            photometric = TP_YCbCr;
        return;
    }
    NOBJ_ASSERT(!"no TIFF writer for the compression");
    tiffCompression = TC_None;
}

// ---- reading -----------------------------------------------------------------

CTiffFile::~CTiffFile() = default;

int CTiffFile::GetBlockSize()
{
    return int(LineBytes(int64_t(page->rowsPerStrip) * bitsPerSample, width));
}

int CTiffFile::GetBlockRows()
{
    return std::min(height, page->rowsPerStrip);
}

void CTiffFile::ReadPageTable()
{
    uint8_t mark[2];
    stream->Seek(0, CBaseFile::begin);
    if (stream->Read(mark, 2) != 2 || mark[0] != mark[1] || (mark[0] != 0x49 && mark[0] != 0x4D))
        page->Corrupt();
    isBigEndian = mark[0] == 0x4D;
    byteOrderMark = int16_t(mark[0] | mark[1] << 8);
    page->isBigEndian = isBigEndian;
    if (page->ReadShort() != 42)
        page->Corrupt();
    firstDirectoryOffset = int32_t(page->ReadLong());
    page->directoryOffset = firstDirectoryOffset;

    pageTable.clear();
    // A chain that comes back to a directory it passed is corrupt.
    std::set<int32_t> visited;
    int32_t linkPosition = 4;
    int32_t offset = firstDirectoryOffset;
    const int64_t length = stream->GetLength();
    do {
        if (offset < 8 || offset >= length || !visited.insert(offset).second)
            page->Corrupt();
        stream->Seek(offset, CBaseFile::begin);
        const int count = page->ReadShort();
        const int32_t nextLink = offset + 2 + 12 * count;
        pageTable.push_back({offset, linkPosition, nextLink});
        stream->Seek(nextLink, CBaseFile::begin);
        linkPosition = nextLink;
        offset = int32_t(page->ReadLong());
    } while (offset != 0);
}

void CTiffFile::fillBaseFromPage()
{
    samplesPerPixel = page->samplesPerPixel;
    bitsPerSample = page->bitsPerSample;
    width = page->width;
    height = page->height;
    resolution = CImageResolution(page->xResolution, page->yResolution);
    formatCode = IFF_TIFF;
    compression = ImageCompressionOfTiff(page->compression);
    colorClass = page->GetColorClass();
}

int CTiffFile::StoredColourFormat() const
{
    if (page && page->compression != TC_Lossless && (page->photometric == TP_RGB || page->photometric == TP_Palette))
        return PF_RGB;
    return PF_YCC;
}

void CTiffFile::ReadFirstPage()
{
    page = std::make_unique<CTiffImage>(stream, page.get());
    ReadPageTable();
    page->ReadDirectory();
    fillBaseFromPage();
}

void CTiffFile::ReadNextPage(CImageFile* previous, CBaseFile* nextStream)
{
    auto* before = dynamic_cast<CTiffFile*>(previous);
    NOBJ_ASSERT(before != nullptr && before->page != nullptr);
    NOBJ_ASSERT(nextStream == stream);
    byteOrderMark = before->byteOrderMark;
    firstDirectoryOffset = before->firstDirectoryOffset;
    isBigEndian = before->isBigEndian;
    pageTable = before->pageTable;
    page = std::make_unique<CTiffImage>(nextStream, before->page.get());
    page->ReadDirectory();
    fillBaseFromPage();
}

bool CTiffFile::HasNextPage()
{
    return page && page->nextDirectoryOffset != 0;
}

bool CTiffFile::IsSubsidiaryPage()
{
    return page && page->isSubsidiary;
}

bool CTiffFile::IsBlackIsZero() const
{
    return page->photometric == TP_BlackIsZero;
}

bool CTiffFile::IsBigEndian() const
{
    return byteOrderMark == 0x4D4D;
}

bool CTiffFile::IsFillOrderMsbFirst() const
{
    return page->fillOrder == 1;
}

CPump* CTiffFile::CreateFormatReadPump(CBaseFile* readStream, int firstLine, int lineCount, int wantedFormat)
{
    NOBJ_ASSERT(isReading && page != nullptr);
    return new CReadTiffPump(page.get(), readStream, wantedFormat, firstLine, lineCount, invert);
}

// ---- writing -----------------------------------------------------------------

void CTiffFile::choosePageCoding(int& tiffCompression, int& photometric)
{
    NOBJ_ASSERT(formatCode == IFF_TIFF || formatCode == IFF_TIFF2);
    colorClass = GetColorClassOfSamples(bitsPerSample, samplesPerPixel);
    TiffCompressionFor(compression, colorClass, tiffCompression, photometric);
    compression = ImageCompressionOfTiff(tiffCompression);
}

void CTiffFile::Create()
{
    int tiffCompression, photometric;
    choosePageCoding(tiffCompression, photometric);
    isWriting = true;
    page = std::make_unique<CTiffImage>(stream, nullptr);
    page->SetImageParams(samplesPerPixel, bitsPerSample, photometric, width, height, tiffCompression, resolution.x,
                         resolution.y);
    const uint8_t header[8] = {0x49, 0x49, 42, 0, 0, 0, 0, 0};
    byteOrderMark = 0x4949;
    firstDirectoryOffset = 0;
    stream->Seek(0, CBaseFile::begin);
    stream->Write(header, 8);
}

void CTiffFile::AppendPage(CImageFile* lastPage)
{
    auto* last = dynamic_cast<CTiffFile*>(lastPage);
    NOBJ_ASSERT(last != nullptr && last->page != nullptr);
    // Pages are written little-endian: in a big-endian file they could not be read.
    if (last->isBigEndian)
        NObj::RaiseObjectError(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, GetFileName());
    int tiffCompression, photometric;
    choosePageCoding(tiffCompression, photometric);
    isWriting = true;
    byteOrderMark = last->byteOrderMark;
    firstDirectoryOffset = last->firstDirectoryOffset;
    pageTable = last->pageTable;
    page = std::make_unique<CTiffImage>(stream, last->page.get());
    page->SetImageParams(samplesPerPixel, bitsPerSample, photometric, width, height, tiffCompression, resolution.x,
                         resolution.y);
}

CPump* CTiffFile::CreateWritePump()
{
    NOBJ_ASSERT(isWriting && page != nullptr);
    return new CWriteTiffPump(page.get(), pixelFormat);
}

void CTiffFile::ReopenForWriting()
{
    NOBJ_ASSERT(isReading);
    stream->Close();
    delete stream;
    stream = nullptr;
    isReading = false;
    isWriting = true;
    stream = file->Open(fomAppend);
    page->file = stream;
}

void CTiffFile::WriteDirectory()
{
    NOBJ_ASSERT(isWriting);
    stream->Seek(0, CBaseFile::end);
    page->WriteDirectory();
}

void CTiffFile::writeLink(int32_t position, int32_t value)
{
    uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[isBigEndian ? 3 - i : i] = uint8_t(uint32_t(value) >> (8 * i));
    stream->Seek(position, CBaseFile::begin);
    stream->Write(b, 4);
}

bool CTiffFile::MovePageToFront(int index)
{
    if (index == 0)
        return true;
    if (index < 0 || size_t(index) >= pageTable.size())
        return false;
    ReopenForWriting();
    const CPageRecord& first = pageTable[0];
    const CPageRecord& moved = pageTable[size_t(index)];
    const int32_t afterMoved = size_t(index) + 1 < pageTable.size() ? pageTable[size_t(index) + 1].directoryOffset : 0;
    writeLink(first.linkPosition, moved.directoryOffset);
    writeLink(moved.linkPosition, first.directoryOffset);
    writeLink(first.nextLinkPosition, afterMoved);
    writeLink(moved.nextLinkPosition, index == 1 ? first.directoryOffset : pageTable[1].directoryOffset);
    stream->Close();
    return true;
}

// ---- tags --------------------------------------------------------------------

void CTiffFile::SetTag(int type, uint16_t tag, const void* data, int count)
{
    NOBJ_ASSERT(page != nullptr && data != nullptr);
    switch (type) {
    case TT_Ascii:
        page->SetAsciiTag(tag, static_cast<const uint8_t*>(data), count);
        break;
    case TT_Short:
        page->SetShortTag(tag, static_cast<const uint16_t*>(data), count);
        break;
    case TT_Long:
        page->SetLongTag(tag, static_cast<const uint32_t*>(data), count);
        break;
    case TT_Rational:
        page->SetRationalTag(tag, static_cast<const int32_t*>(data), count);
        break;
    case TT_Opaque:
        page->SetBytesTag(tag, static_cast<const uint8_t*>(data), count);
        break;
    default:
        NOBJ_ASSERT(!"tag type that is not written");
    }
}

int CTiffFile::GetTagSize(uint16_t tag) const
{
    return page->GetTagSize(tag);
}

int CTiffFile::GetTag(uint16_t tag, int& type, void* buffer, int bufferSize) const
{
    const int size = page->GetTagSize(tag);
    if (size == 0)
        return 0;
    if (size <= bufferSize)
        return page->GetTag(tag, type, buffer);
    std::vector<uint8_t> whole(static_cast<size_t>(size));
    page->GetTag(tag, type, whole.data());
    std::memcpy(buffer, whole.data(), size_t(std::max(bufferSize, 0)));
    return size;
}

void CTiffFile::SetResolution(const CImageResolution& newResolution)
{
    resolution = newResolution;
    page->xResolution = newResolution.x;
    page->yResolution = newResolution.y;
}

void CTiffFile::SetJpegQuality(int quality)
{
    NOBJ_ASSERT(quality >= 1 && quality <= 100);
    page->greyJpegQuality = quality;
}

void CTiffFile::SetJpegQuality2(int quality)
{
    NOBJ_ASSERT(quality >= 1 && quality <= 100);
    page->colourJpegQuality = quality;
}

void CTiffFile::SetJpegCompression(int code)
{
    NOBJ_ASSERT(compression == IC_JPEG && (code == TC_OldJpeg || code == TC_Jpeg));
    page->compression = code;
}
