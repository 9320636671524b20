#include "PrivateTags.h"

#include "ImageLog.h"
#include "ImageTools.h"
#include "PixelFormats.h"
#include "SkewGeometry.h"

#include "LittleEndian.h"
#include "TiffFile.h"

#include "Archive.h"
#include "ERRORS.h"
#include "Exceptions.h"
#include "MemoryFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Offsets of the fields of the source-image record.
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
    PutLE32(bytes + at, static_cast<uint32_t>(value));
}

const CTiffFile* AsTiff(const CImageFile& page)
{
    return dynamic_cast<const CTiffFile*>(&page);
}

// A skew the corrections can use on a page of this size: a fraction below one
// pixel per pixel whose two shears leave at least a pixel of the page.
bool IsUsableSkew(const CSkewFraction& skew, int width, int height)
{
    if (skew.den <= 0 || std::llabs(static_cast<int64_t>(skew.num)) >= skew.den)
        return false;
    const int shearedWidth = width - GetHorizontalSkewExtent(skew.num, skew.den, height);
    return shearedWidth > 0 && GetHorizontalSkewExtent(skew.num, skew.den, shearedWidth) < height;
}

// A stored object as its archive: a memory file with a 4096-byte storing archive.
std::vector<uint8_t> Stored(NObj::IObject& object)
{
    NObj::CMemoryFile memory(1024);
    {
        NObj::CArchive archive(&memory, NObj::CArchive::store, 4096);
        object.Serialize(archive);
        archive.Close();
    }
    const uint8_t* data = memory.GetData();
    return std::vector<uint8_t>(data, data + memory.GetLength());
}

void LogUnreadableObject(const NObj::CException& e)
{
    if (ImageFileLog.IsOpen())
        ImageFileLog.Write(u"WARNING: ImageTools: Serialized object of the page does not load: ")
            .Write(e.GetMessageText())
            .Write(u"\r\n");
}

} // namespace

void CSourceImageRecord::Encode(uint8_t* bytes) const
{
    Put(bytes, 0, version);
    Put(bytes, 4, size);
    for (int i = 0; i < 4; ++i) {
        Put(bytes, kFirstResolutionAt + 4 * i, firstResolution[i]);
        Put(bytes, kSecondResolutionAt + 4 * i, secondResolution[i]);
    }
    Put(bytes, kFileTypeAt, fileType);
    std::memcpy(bytes + kTextAt, text, sizeof text);
    Put(bytes, kNumberAt, number);
    Put(bytes, kFlagsAt, flags);
}

bool CSourceImageRecord::Decode(const uint8_t* bytes, int byteCount, CSourceImageRecord& out)
{
    // What the tag does not hold keeps its default: the flags of version 600.
    uint8_t whole[kBytes];
    CSourceImageRecord().Encode(whole);
    std::memcpy(whole, bytes, static_cast<std::size_t>(std::clamp(byteCount, 0, kBytes)));
    const int32_t version = Get(whole, 0);
    const int32_t size = Get(whole, 4);
    const bool known = (byteCount == size && version == 700) ||
                       (byteCount == 88 && (version == 601 || version == 602)) || (byteCount == 84 && version == 600);
    if (!known)
        return false;
    CSourceImageRecord r;
    r.size = size;
    for (int i = 0; i < 4; ++i) {
        r.firstResolution[i] = Get(whole, kFirstResolutionAt + 4 * i);
        r.secondResolution[i] = Get(whole, kSecondResolutionAt + 4 * i);
    }
    // A denominator of 0 would divide by zero when the resolution is read.
    for (int i = 1; i < 4; i += 2)
        if (r.firstResolution[i] == 0 || r.secondResolution[i] == 0)
            return false;
    const int32_t fileType = Get(whole, kFileTypeAt);
    r.fileType = IsValidFileType(fileType) ? fileType : 0;
    std::memcpy(r.text, whole + kTextAt, sizeof r.text - 1);
    r.number = Get(whole, kNumberAt);
    r.flags = Get(whole, kFlagsAt);
    out = r;
    return true;
}

void WritePrivateTags(CFileObject* file, const CNimboImageParams& params, const CSourceImageRecord* record,
                      NObj::IObject* object)
{
    // The object is stored first: if it fails, the file is as it was.
    const std::vector<uint8_t> stored = object ? Stored(*object) : std::vector<uint8_t>();
    std::unique_ptr<CImageFile> page(OpenImageFileForReading(file, 0, false));
    auto* tiff = dynamic_cast<CTiffFile*>(page.get());
    if (!NOBJ_ASSERT(tiff))
        return;
    const bool hasNext = tiff->HasNextPage();
    const CImageToolsTags& tags = GetImageToolsTags();
    tiff->ReopenForWriting();
    if (record) {
        uint8_t bytes[CSourceImageRecord::kBytes];
        record->Encode(bytes);
        tiff->SetTag(TT_Opaque, tags.sourceImage, bytes, std::clamp(record->size, 1, CSourceImageRecord::kBytes));
    }
    if (!stored.empty())
        tiff->SetTag(TT_Opaque, tags.serializedObject, stored.data(), static_cast<int>(stored.size()));
    if (hasNext) {
        const NObj::CString& marker = GetCopyPageMarker();
        tiff->SetTag(TT_Ascii, tags.copyPageMarker, static_cast<const char*>(marker), marker.Length());
    }
    uint8_t bytes[CNimboImageParams::kBytes];
    params.Encode(bytes);
    tiff->SetTag(TT_Opaque, tags.imageParams, bytes, std::clamp(params.size, 1, CNimboImageParams::kBytes));
    tiff->WriteDirectory();
}

bool ReadImageParams(const CImageFile& page, CNimboImageParams& params)
{
    const CTiffFile* tiff = AsTiff(page);
    if (!tiff)
        return false;
    uint8_t bytes[CNimboImageParams::kBytes];
    CNimboImageParams().Encode(bytes);
    int type = 0;
    const int count = tiff->GetTag(GetImageToolsTags().imageParams, type, bytes, CNimboImageParams::kBytes);
    CNimboImageParams read;
    read.Decode(bytes);
    const bool known = type == TT_Opaque && ((count == read.size && read.version == 700) ||
                                             (count == CNimboImageParams::kBytes && read.version == 600));
    if (!known || !IsUsableSkew(read.skew, page.width, page.height))
        return false;
    params = read;
    return true;
}

bool HasImageParams(const CImageFile& page)
{
    CNimboImageParams scratch;
    return ReadImageParams(page, scratch);
}

bool ReadSourceImageInfoRecord(const CImageFile& page, CSourceImageRecord& record)
{
    const CTiffFile* tiff = AsTiff(page);
    if (!tiff)
        return false;
    uint8_t bytes[CSourceImageRecord::kBytes] = {};
    int type = 0;
    const int count = tiff->GetTag(GetImageToolsTags().sourceImage, type, bytes, CSourceImageRecord::kBytes);
    CSourceImageRecord read;
    if (count == 0 || type != TT_Opaque || !CSourceImageRecord::Decode(bytes, count, read))
        return false;
    read.version = 700;
    record = read;
    return true;
}

bool ReadSerializedTag(const CImageFile& page, NObj::IObject* object)
{
    const CTiffFile* tiff = AsTiff(page);
    if (!tiff)
        return false;
    const uint16_t tag = GetImageToolsTags().serializedObject;
    const int size = tiff->GetTagSize(tag);
    // The size is the file's word: beyond the file's length there is no such object.
    if (size <= 0 || (page.stream && size > page.stream->GetLength()))
        return false;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    int type = 0;
    if (tiff->GetTag(tag, type, bytes.data(), size) != size || type != TT_Opaque)
        return false;
    if (!NOBJ_ASSERT(object))
        return false;
    NObj::CMemoryFile memory(1024);
    memory.Write(bytes.data(), size);
    memory.Seek(0, NObj::CBaseFile::begin);
    try {
        NObj::CArchive archive(&memory, NObj::CArchive::load, 4096);
        object->Serialize(archive);
    } catch (NObj::CException* e) {
        // The stored classes' loaders read the file's bytes: whatever they
        // raise, an internal or a memory error included, is damaged data.
        LogUnreadableObject(*e);
        e->Delete();
        return false;
    }
    return true;
}
