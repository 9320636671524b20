#pragma once
// Where a prepared page came from: its source record (the 88-byte private
// TIFF record), read-only to clients. Lives on the image heap.

#include "ImageHeap.h"
#include "Pixwell.h"
#include "PrivateTags.h"

#include <cstdint>

class CImageFile;

class CSourceImageInfo : public ISourceImageInfo, public CAllocatedOnImageHeap {
public:
    using CRecord = CSourceImageRecord;
    static constexpr int kRecordBytes = CSourceImageRecord::kBytes;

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

private:
    CRecord m_record;
};

// A new object with the default record and attributes 0.
NObj::CPtr<CSourceImageInfo> CreateSourceImageInfo();
