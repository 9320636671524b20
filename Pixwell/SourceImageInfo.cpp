#include "SourceImageInfo.h"

#include "ERRORS.h"

namespace {

int RoundUp(int32_t numerator, int32_t denominator)
{
    if (numerator > 0)
        return static_cast<int>((int64_t(numerator) + denominator - 1) / denominator);
    return static_cast<int>(-(-int64_t(numerator) / denominator));
}

} // namespace

bool CSourceImageInfo::ReadFromPage(const CImageFile& page)
{
    CRecord record;
    if (!ReadSourceImageInfoRecord(page, record))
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
