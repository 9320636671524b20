#pragma once
// Where a prepared page came from: its source record (the 88-byte private
// TIFF record), read-only to clients. Lives on the image heap.

#include "ImageHeap.h"
#include "Pixwell.h"

#include <cstdint>

class CImageFile;

class CSourceImageInfo : public ISourceImageInfo, public CAllocatedOnImageHeap {
public:
    // A fraction n/d is x (or y) numerator over denominator.
    struct CRecord {
        int32_t version = 700;
        int32_t size = 88;
        int32_t firstResolution[4] = {0, 1, 0, 1};
        int32_t secondResolution[4] = {0, 1, 0, 1};
        int32_t fileType = 0;
        // Zero-terminated, in the system code page.
        char text[36] = {};
        int32_t number = -1;
        // 0x1: the two resolutions differ; 0x2: a page of a PDF document.
        int32_t flags = 0;
    };
    static constexpr int kRecordBytes = 88;

    CSourceImageInfo() = default;

    // The page's record when it has a usable one: then the attributes follow
    // its flags and the result is true. Otherwise nothing changes.
    bool ReadFromPage(const CImageFile& page);
    const CRecord& Record() const { return m_record; }

    // Resolutions are rounded towards positive infinity.
    int GetFirstXResolution() const override;
    int GetFirstYResolution() const override;
    int GetSecondXResolution() const override;
    int GetSecondYResolution() const override;
    int GetSourceFileType() const override;
    NObj::CUnicodeString GetSourceText() const override;
    int GetSourceNumber() const override;

    // The record in the byte layout of the tag, and back. Decode is false
    // for bytes the tag would not hold: an unknown version or size, or a
    // fraction that is no fraction.
    static void Encode(const CRecord& record, uint8_t* bytes);
    static bool Decode(const uint8_t* bytes, int byteCount, CRecord& record);

private:
    CRecord m_record;
};

// A new object with the default record and attributes 0.
NObj::CPtr<CSourceImageInfo> CreateSourceImageInfo();
