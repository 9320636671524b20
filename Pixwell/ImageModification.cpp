#include "ImageModification.h"

#include "Archive.h"
#include "ERRORS.h"

using NObj::CArchive;
using NObj::CArray;
using NObj::CRect;

namespace {

const NObj::CObjectClassRegistration<CImageModification> g_registerModification(u"ImageModification");

constexpr int kVersion = 1;

// Any IRegion, through its rectangles.
Rgn::CRegion CopyOf(IRegion* region)
{
    NOBJ_ASSERT(region != nullptr);
    Rgn::CRegion copy;
    if (!region)
        return copy;
    CArray<CRect> rects;
    region->GetRects(rects);
    copy.SetRects(std::vector<CRect>(rects.begin(), rects.end()));
    return copy;
}

void UniteInto(Rgn::CRegion& target, const Rgn::CRegion& region)
{
    target.Combine(region, Rgn::boUnion);
}

void AddPoints(std::vector<CImageModification::CPointsEntry>& list, IRegion* region, TColor color, int radius)
{
    const Rgn::CRegion copy = CopyOf(region);
    for (auto& entry : list)
        if (entry.color == color && entry.radius == radius) {
            UniteInto(entry.region, copy);
            return;
        }
    list.push_back({copy, color, radius});
}

// A list's length as stored. Each entry takes at least entryBytes, so a
// count the archive cannot hold is damage, refused before any room is made.
int32_t SerializeCount(CArchive& archive, std::size_t size, int entryBytes)
{
    int32_t count = static_cast<int32_t>(size);
    archive.Serialize(count);
    if (archive.IsLoading()) {
        const NObj::CBaseFile* file = archive.GetFile();
        if (count < 0 || (file && count > file->GetLength() / entryBytes))
            archive.ThrowBadArchive();
    }
    return count;
}

void SerializeColor(CArchive& archive, TColor& color)
{
    int32_t value = static_cast<int32_t>(color);
    archive.Serialize(value);
    color = static_cast<TColor>(value);
}

template <class Entry, class Fields>
void SerializeList(CArchive& archive, std::vector<Entry>& list, int entryBytes, Fields&& fields)
{
    const int32_t count = SerializeCount(archive, list.size(), entryBytes);
    if (archive.IsLoading())
        list.assign(static_cast<std::size_t>(count), Entry{});
    for (Entry& entry : list) {
        entry.region.Serialize(archive);
        fields(entry);
    }
}

void SerializePoints(CArchive& archive, std::vector<CImageModification::CPointsEntry>& list)
{
    SerializeList(archive, list, 12, [&](CImageModification::CPointsEntry& entry) {
        SerializeColor(archive, entry.color);
        archive.Serialize(entry.radius);
    });
}

} // namespace

CImageModification::CImageModification(const NObj::IObject* source)
{
    const auto* other = dynamic_cast<const CImageModification*>(source);
    NOBJ_ASSERT(other != nullptr);
    if (other)
        *this = *other;
}

void CImageModification::Serialize(CArchive& archive)
{
    NOBJ_ASSERT(m_callback == nullptr);
    if (archive.IsStoring()) {
        serializeFields(archive);
        return;
    }
    CImageModification loaded;
    loaded.serializeFields(archive);
    *this = loaded;
}

void CImageModification::serializeFields(CArchive& archive)
{
    if (archive.SerializeVersion(kVersion) > kVersion)
        archive.ThrowBadVersion();
    m_area.Serialize(archive);
    archive.Serialize(m_scale);
    if (archive.IsLoading() && m_scale <= NObj::rational(0))
        archive.ThrowBadArchive();
    m_invert.Serialize(archive);
    SerializeList(archive, m_paint, 8, [&](CPaintEntry& entry) { SerializeColor(archive, entry.color); });
    SerializePoints(archive, m_textPoints);
    SerializePoints(archive, m_backgroundPoints);
    SerializeList(archive, m_dust, 12, [&](CDustEntry& entry) {
        archive.Serialize(entry.level);
        archive.Serialize(entry.flags);
    });
}

void CImageModification::SetRegion(IRegion* region)
{
    Rgn::CRegion copy = CopyOf(region);
    NOBJ_ASSERT(!copy.IsEmpty());
    m_area = copy;
}

void CImageModification::SetScale(const NObj::rational& scale)
{
    NOBJ_ASSERT(scale > NObj::rational(0));
    m_scale = scale;
}

void CImageModification::AddInvertRegion(IRegion* region)
{
    UniteInto(m_invert, CopyOf(region));
}

void CImageModification::AddPaintRegion(IRegion* region, TColor color)
{
    AddPaint(CopyOf(region), color);
}

void CImageModification::AddPaint(const Rgn::CRegion& region, TColor color)
{
    for (CPaintEntry& entry : m_paint)
        if (entry.color == color) {
            UniteInto(entry.region, region);
            return;
        }
    m_paint.push_back({region, color});
}

void CImageModification::AddTextPointsRegion(IRegion* region, TColor color, int radius)
{
    AddPoints(m_textPoints, region, color, radius);
}

void CImageModification::AddBackgroundPointsRegion(IRegion* region, TColor color, int radius)
{
    AddPoints(m_backgroundPoints, region, color, radius);
}

void CImageModification::AddDustRegion(IRegion* region, int level, int flags)
{
    const Rgn::CRegion copy = CopyOf(region);
    if (level != -1)
        for (CDustEntry& entry : m_dust)
            if (entry.level == level && entry.flags == flags) {
                UniteInto(entry.region, copy);
                return;
            }
    m_dust.push_back({copy, level, flags});
}

void CImageModification::SetBitmapModificationCallback(IBitmapModificationCallback* callback)
{
    m_callback = callback;
}
