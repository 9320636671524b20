#include "SourceImageInfo.h"

#include "ImageTools.h"
#include "LittleEndian.h"
#include "PixelFormats.h"
#include "TiffFile.h"

#include "ERRORS.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTagTypeOpaque = 7;

// Offsets of the fields in the tag's bytes.
constexpr int kFirstResolutionAt = 8;
constexpr int kSecondResolutionAt = 24;
constexpr int kFileTypeAt = 40;
constexpr int kTextAt = 44;
constexpr int kNumberAt = 80;
constexpr int kFlagsAt = 84;

int32_t Get(const uint8_t* bytes, int at)
{
    return static_cast<int32_t>(GetLE32(bytes + at));
}

void Put(uint8_t* bytes, int at, int32_t value)
{
    PutLE16(bytes + at, static_cast<uint16_t>(value));
    PutLE16(bytes + at + 2, static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16));
}

int RoundUp(int32_t numerator, int32_t denominator)
{
    if (numerator > 0)
        return static_cast<int>((int64_t(numerator) + denominator - 1) / denominator);
    return static_cast<int>(-(-int64_t(numerator) / denominator));
}

} // namespace

void CSourceImageInfo::Encode(const CRecord& r, uint8_t* bytes)
{
    Put(bytes, 0, r.version);
    Put(bytes, 4, r.size);
    for (int i = 0; i < 4; ++i) {
        Put(bytes, kFirstResolutionAt + 4 * i, r.firstResolution[i]);
        Put(bytes, kSecondResolutionAt + 4 * i, r.secondResolution[i]);
    }
    Put(bytes, kFileTypeAt, r.fileType);
    std::memcpy(bytes + kTextAt, r.text, sizeof r.text);
    Put(bytes, kNumberAt, r.number);
    Put(bytes, kFlagsAt, r.flags);
}

bool CSourceImageInfo::Decode(const uint8_t* bytes, int byteCount, CRecord& out)
{
    // What the tag does not hold keeps its default: the flags of version 600.
    uint8_t whole[kRecordBytes];
    Encode(CRecord(), whole);
    std::memcpy(whole, bytes, static_cast<std::size_t>(std::clamp(byteCount, 0, kRecordBytes)));
    const int32_t version = Get(whole, 0);
    const int32_t size = Get(whole, 4);
    const bool known = (byteCount == size && version == 700) ||
                       (byteCount == 88 && (version == 601 || version == 602)) || (byteCount == 84 && version == 600);
    if (!known)
        return false;
    CRecord r;
    r.size = size;
    for (int i = 0; i < 4; ++i) {
        r.firstResolution[i] = Get(whole, kFirstResolutionAt + 4 * i);
        r.secondResolution[i] = Get(whole, kSecondResolutionAt + 4 * i);
    }
    // A denominator of 0 would divide by zero when the resolution is read.
    for (int i = 1; i < 4; i += 2)
        if (r.firstResolution[i] <= 0 || r.secondResolution[i] <= 0)
            return false;
    const int32_t fileType = Get(whole, kFileTypeAt);
    r.fileType = IsValidFileType(fileType) ? fileType : 0;
    std::memcpy(r.text, whole + kTextAt, sizeof r.text - 1);
    r.number = Get(whole, kNumberAt);
    r.flags = Get(whole, kFlagsAt);
    out = r;
    return true;
}

bool CSourceImageInfo::ReadFromPage(const CImageFile& page)
{
    const auto* tiff = dynamic_cast<const CTiffFile*>(&page);
    if (!tiff)
        return false;
    uint8_t bytes[kRecordBytes] = {};
    int type = 0;
    const int count = tiff->GetTag(GetImageToolsTags().sourceImage, type, bytes, kRecordBytes);
    CRecord record;
    if (count == 0 || type != kTagTypeOpaque || !Decode(bytes, count, record))
        return false;
    m_record = record;
    m_attributes = (record.flags & 0x1) | (record.flags & 0x2);
    return true;
}

int CSourceImageInfo::GetFirstXResolution() const
{
    CImageHeapSwitcher scope;
    return RoundUp(m_record.firstResolution[0], m_record.firstResolution[1]);
}

int CSourceImageInfo::GetFirstYResolution() const
{
    CImageHeapSwitcher scope;
    return RoundUp(m_record.firstResolution[2], m_record.firstResolution[3]);
}

int CSourceImageInfo::GetSecondXResolution() const
{
    CImageHeapSwitcher scope;
    return RoundUp(m_record.secondResolution[0], m_record.secondResolution[1]);
}

int CSourceImageInfo::GetSecondYResolution() const
{
    CImageHeapSwitcher scope;
    return RoundUp(m_record.secondResolution[2], m_record.secondResolution[3]);
}

int CSourceImageInfo::GetSourceFileType() const
{
    CImageHeapSwitcher scope;
    return m_record.fileType;
}

NObj::CUnicodeString CSourceImageInfo::GetSourceText() const
{
    CImageHeapSwitcher scope;
    NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
    return NObj::CUnicodeString(m_record.text, 0);
}

int CSourceImageInfo::GetSourceNumber() const
{
    CImageHeapSwitcher scope;
    return m_record.number;
}

NObj::CPtr<CSourceImageInfo> CreateSourceImageInfo()
{
    CImageHeapSwitcher scope;
    return NObj::CPtr<CSourceImageInfo>(new CSourceImageInfo);
}
