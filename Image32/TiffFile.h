#pragma once
// TIFF files: the chain of directories (one per page), reading a page's
// parameters, the read and write chains of a page, new files, appended
// pages, private tags, and moving a page to the front.

#include "ImageFile.h"
#include "TiffImage.h"

#include <cstdint>
#include <memory>
#include <vector>

// True for a stream that starts 49 49 2A 00 or 4D 4D 00 2A.
bool IsTiffFile(NObj::CBaseFile* stream);

// The image-file compression code of a TIFF compression.
TImageCompression ImageCompressionOfTiff(int tiffCompression);
// The TIFF compression and photometric interpretation that a page of an
// image-file compression code and colour class is written with.
void TiffCompressionFor(int imageCompression, int colorClass, int& tiffCompression, int& photometric);

class CTiffFile : public CImageFile {
public:
    ~CTiffFile() override;

    // (rowsPerStrip × bits per sample × width + 7) / 8: the bytes of one strip.
    int GetBlockSize() override;
    int GetBlockRows() override;
    void ReadFirstPage() override;
    bool HasNextPage() override;
    bool IsSubsidiaryPage() override;
    void Create() override;
    // Exchanges page 0 and page index; false for an index outside the file.
    bool MovePageToFront(int index) override;
    CPump* CreateFormatReadPump(NObj::CBaseFile* stream, int firstLine, int lineCount, int pixelFormat) override;
    CPump* CreateWritePump() override;
    void ReadNextPage(CImageFile* previous, NObj::CBaseFile* stream) override;
    void AppendPage(CImageFile* lastPage) override;
    // RGB for RGB and palette pages, YCC for YCbCr pages and the own lossless coding.
    int StoredColourFormat() const override;

    bool IsBlackIsZero() const;
    bool IsBigEndian() const;
    bool IsFillOrderMsbFirst() const;
    // The file open for reading becomes open for writing, in place.
    void ReopenForWriting();
    void WriteDirectory();
    // type 2 ASCII (count without terminator), 3 SHORT, 4 LONG, 5 RATIONAL
    // (count pairs), 7 OPAQUE bytes.
    void SetTag(int type, uint16_t tag, const void* data, int count);
    int GetTagSize(uint16_t tag) const;
    // Copies at most bufferSize bytes of the value; returns its full size,
    // 0 when the page has no such tag.
    int GetTag(uint16_t tag, int& type, void* buffer, int bufferSize) const;
    void SetResolution(const CImageResolution& newResolution);
    void ReadPageTable();
    // JPEG qualities 1..100 of grey and of colour pages.
    void SetJpegQuality(int quality);
    void SetJpegQuality2(int quality);
    // 6 (old-style) or 7 for a page written as JPEG.
    void SetJpegCompression(int code);

    struct CPageRecord {
        int32_t directoryOffset;
        int32_t linkPosition;
        int32_t nextLinkPosition;
    };

    int16_t byteOrderMark = 0x4949;
    int32_t firstDirectoryOffset = 0;
    bool isBigEndian = false;
    std::vector<CPageRecord> pageTable;
    std::unique_ptr<CTiffImage> page;

private:
    void fillBaseFromPage();
    // The TIFF compression and photometric of the base's fields.
    void choosePageCoding(int& tiffCompression, int& photometric);
    // A 32-bit field in the file's byte order.
    void writeLink(int32_t position, int32_t value);
};
