#include "OutputRequests.h"

#include "BitmapInMemory.h"
#include "BitmapPumps.h"
#include "DebugOptions.h"
#include "FileFormats.h"
#include "FileImage.h"
#include "JpegExtendedParams.h"
#include "ModificationStages.h"

#include "FileObject.h"
#include "FormatConvertPump.h"
#include "ImageFile.h"
#include "PipeLineHelpers.h"
#include "PixelFormat.h"
#include "PixelFormats.h"
#include "PumpBuilders.h"

#include "BitmapTools.h"

#include "ERRORS.h"
#include "FileSystem.h"
#include "TempFile.h"

#include <algorithm>
#include <memory>
#include <utility>

using NObj::CRect;

namespace {

constexpr int kMainPipeSize = 0x80000;

const CImageModification* Library(IImageModification* modification)
{
    const auto* copy = dynamic_cast<const CImageModification*>(modification);
    NOBJ_ASSERT(copy != nullptr);
    return copy;
}

std::vector<int> AllOf(std::size_t count)
{
    std::vector<int> group(count);
    for (std::size_t i = 0; i < count; ++i)
        group[i] = static_cast<int>(i);
    return group;
}

int64_t CeilScaled(int64_t value, const NObj::rational& scale)
{
    const int64_t num = scale.Numerator(), den = scale.Denominator();
    return (value * num + den - 1) / den;
}

int64_t RoundUp4(int64_t bytes) { return (bytes + 3) / 4 * 4; }

// Smoothing for a reduced black-and-white picture, and 16-bit colour.
struct CBitmapChoice {
    bool smooth = false;
    bool reducedColor = false;
    int format = PF_BlackWhite;
};

CBitmapChoice ChooseBitmap(int streamFormat, int flags, const NObj::rational& scale)
{
    const bool fullColor = DebugOptions::ShowFullColorBitmap.Get();
    const TColorClass colorClass = GetPixelFormatColorClass(streamFormat);
    CBitmapChoice c;
    c.smooth = (flags & BF_SmoothReduced) && colorClass == ccBlackWhite && scale.Numerator() < scale.Denominator();
    c.reducedColor = (flags & BF_ReducedColor) && colorClass == ccColor && !fullColor;
    switch (colorClass) {
    case ccBlackWhite:
        c.format = c.smooth && !fullColor ? PF_Gray4 : PF_BlackWhite;
        break;
    case ccGrey:
        c.format = PF_Gray8;
        break;
    case ccColor:
        c.format = PF_RGB;
        break;
    default:
        NOBJ_ASSERT(!"pixel format of a bitmap request");
    }
    return c;
}

CImageResolution ResolutionOf(const CImage& image)
{
    return CImageResolution(image.GetResolution(), image.GetResolution());
}

// The working copy fitted to the stream and the change-point records.
std::vector<CPointEntry> PrepareBranch(CImage& image, CImageModification& copy, const CRect& box, int streamFormat)
{
    OffsetModification(copy, -box.left, -box.top);
    ConvertChangePointsToPaint(GetPixelFormatColorClass(streamFormat), copy);
    return BuildChangePointList(image.GetColorClass(), copy);
}

void AttachStream(CImage& image, CImageModification& copy, const CRect& box, CPipeLine& line, CPipe* pipe,
                  int streamFormat, int& width, int& height)
{
    std::vector<CPointEntry> records = PrepareBranch(image, copy, box, streamFormat);
    width = box.Width();
    height = box.Height();
    AppendModificationStages(image, box, copy, std::move(records), line, pipe, streamFormat, width, height);
}

// Result slots filled once each, in request order.
template <class T>
class CResultSlots {
public:
    explicit CResultSlots(std::size_t count) : m_slots(count) {}
    void Put(int index, T value)
    {
        NOBJ_ASSERT(!m_slots[static_cast<std::size_t>(index)]);
        m_slots[static_cast<std::size_t>(index)] = std::move(value);
    }
    std::vector<T>& Slots() { return m_slots; }

private:
    std::vector<T> m_slots;
};

std::vector<IImageModification*> ModificationsOf(const auto& requests)
{
    std::vector<IImageModification*> modifications;
    for (int i = 0; i < requests.Size(); ++i)
        modifications.push_back(requests[i].modification.Get());
    return modifications;
}

// A file is written beside its target and moved over it once complete, so a
// failed save leaves the old file as it was.
struct CPendingFile {
    NObj::CUnicodeString target;
    NObj::CUnicodeString written;
    std::unique_ptr<CImageFile> writer;
};

NObj::CUnicodeString FolderOf(const NObj::CUnicodeString& path)
{
    const NObj::CUnicodeString folder = NObj::FileSystem::GetPath(path);
    return folder.IsEmpty() ? NObj::CUnicodeString(u".") : folder;
}

// A copy of an existing file beside it, under a name of its own that no
// temporary-file clean-up takes; empty when there is no file.
NObj::CUnicodeString CopyAside(const NObj::CUnicodeString& path)
{
    if (!NObj::FileSystem::AccessFile(path, NObj::FileSystem::kExists) ||
        (NObj::FileSystem::GetAttributes(path) & NObj::faDirectory))
        return {};
    const NObj::CUnicodeString copy = NObj::TempFile::NewInDir(FolderOf(path), u"pxb");
    NObj::TempFile::MakePermanent(copy, copy);
    try {
        NObj::FileSystem::Copy(copy, path);
    } catch (NObj::CException*) {
        NObj::FileSystem::RemoveIgnoreErrors(copy);
        throw;
    }
    return copy;
}

// Moves every written file over its target, or none: the old targets are
// copied aside first and put back when a later move fails.
void ReplaceTargets(std::vector<CPendingFile>& files)
{
    std::vector<NObj::CUnicodeString> copies;
    std::size_t moved = 0;
    try {
        for (const CPendingFile& file : files)
            copies.push_back(CopyAside(file.target));
        for (; moved < files.size(); ++moved)
            NObj::TempFile::MakePermanent(files[moved].written, files[moved].target);
    } catch (NObj::CException*) {
        for (std::size_t i = 0; i < moved; ++i) {
            try {
                if (copies[i].IsEmpty())
                    NObj::FileSystem::Remove(files[i].target);
                else
                    NObj::FileSystem::Move(files[i].target, std::exchange(copies[i], NObj::CUnicodeString()));
            } catch (NObj::CException* e) {
                // What cannot be put back stays as written; the first failure is reported.
                e->Delete();
            }
        }
        for (std::size_t i = moved; i < files.size(); ++i)
            NObj::TempFile::Delete(files[i].written);
        for (const NObj::CUnicodeString& copy : copies)
            if (!copy.IsEmpty())
                NObj::FileSystem::RemoveIgnoreErrors(copy);
        throw;
    }
    for (const NObj::CUnicodeString& copy : copies)
        if (!copy.IsEmpty())
            NObj::FileSystem::RemoveIgnoreErrors(copy);
}

} // namespace

std::vector<std::vector<int>> DivideRequests(CImage& image, const std::vector<IImageModification*>& modifications)
{
    std::vector<std::vector<int>> groups;
    if (DebugOptions::AlwaysDivideMultipleRequest.Get()) {
        for (std::size_t i = 0; i < modifications.size(); ++i)
            groups.push_back({static_cast<int>(i)});
        return groups;
    }
    auto* fileImage = dynamic_cast<CFileImage*>(&image);
    bool whole = fileImage == nullptr || fileImage->GetImageFile() == nullptr;
    for (IImageModification* m : modifications)
        whole = whole || m == nullptr || Library(m)->Area().IsEmpty();
    if (whole)
        return {AllOf(modifications.size())};

    const int s = std::max(fileImage->GetImageFile()->GetBlockRows(), 1);
    Rgn::CRegion bands;
    std::vector<int> tops;
    for (IImageModification* m : modifications) {
        const CRect r = Library(m)->Area().GetBoundingRect();
        tops.push_back(r.top);
        bands.AddRect(CRect(0, r.top / s * s, image.GetWidth(), (r.bottom + s - 1) / s * s));
    }
    std::vector<CRect> rects;
    bands.GetBandRects(rects);
    groups.resize(rects.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        const auto band = std::find_if(rects.begin(), rects.end(), [&](const CRect& r) { return r.bottom >= tops[i]; });
        if (NOBJ_ASSERT(band != rects.end()))
            groups[static_cast<std::size_t>(band - rects.begin())].push_back(static_cast<int>(i));
    }
    std::erase_if(groups, [](const std::vector<int>& g) { return g.empty(); });
    return groups;
}

int BranchPipeSize(int pixelFormat, int width, int height)
{
    int bits = 0, samples = 0;
    GetPixelFormatSampleLayout(pixelFormat, bits, samples);
    const int64_t bytes = (int64_t(width) * height * bits * samples + 7) / 8;
    return static_cast<int>(std::clamp<int64_t>(4 * bytes, 1024, kMainPipeSize));
}

int64_t BitmapBufferSize(CImage& image, IImageModification* modification, int flags)
{
    const NObj::CPtr<CImageModification> copy = NormalizeModification(image, modification);
    if (!NOBJ_ASSERT(!copy->Area().IsEmpty()))
        return 0;
    const CRect r = copy->Area().GetBoundingRect();
    const int64_t w = CeilScaled(r.Width(), copy->Scale());
    const int64_t h = CeilScaled(r.Height(), copy->Scale());
    const CBitmapChoice c = ChooseBitmap(image.GetPumpPixelFormat(), flags, copy->Scale());
    if (flags & BF_NoPixelBuffer)
        return 0;
    int64_t line = 0;
    switch (c.format) {
    case PF_BlackWhite:
        line = (w + 7) / 8;
        break;
    case PF_Gray4:
        line = (4 * w + 7) / 8;
        break;
    case PF_Gray8:
        line = w;
        break;
    default:
        line = c.reducedColor ? 2 * w : 3 * w;
    }
    return RoundUp4(line) * h;
}

void RunRequestGroups(CImage& image, const std::vector<IImageModification*>& modifications,
                      const TRequestStages& stages)
{
    const int f = image.GetPumpPixelFormat();
    for (const std::vector<int>& group : DivideRequests(image, modifications)) {
        std::vector<IImageModification*> own;
        for (const int i : group)
            own.push_back(modifications[static_cast<std::size_t>(i)]);
        const std::vector<NObj::CPtr<CImageModification>> copies = PrepareRequestModifications(image, own);
        ResolveAutomaticDustLevels(image, copies);

        std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
        CPipe* main = AddPipe(*line, kMainPipeSize);
        CRect u;
        for (const auto& copy : copies)
            u.UnionRect(u, copy->Area().GetBoundingRect());
        image.AttachConvertedReadPump(u, main, f);
        for (std::size_t k = copies.size(); k-- > 0;) {
            CImageModification& copy = *copies[k];
            const CRect r = copy.Area().GetBoundingRect();
            if (!NOBJ_ASSERT(!r.IsRectEmpty()))
                return;
            int width = u.Width(), height = u.Height();
            CPipe* pipe = main;
            if (k > 0) {
                CPump* branch = CreateBranchLineFilterPump(f, r.top - u.top, r.bottom - u.top, width, height);
                main->Attach(branch);
                pipe = AddPipe(*line, BranchPipeSize(f, r.Width(), r.Height()))->Attach(branch, 1);
            } else {
                pipe->Attach(CreateLineRangeFilterPump(f, r.top - u.top, r.bottom - u.top, width, height));
            }
            pipe->Attach(CreateColumnCutPump(f, r.left - u.left, r.right - u.left, width));
            NOBJ_ASSERT(width == r.Width() && height == r.Height());
            stages(group[k], copy, r, *line, pipe, f);
        }
        RunPipeLineToCompletion(*line);
    }
}

// ------------------------------------------------------------ the image's slots

void CImage::Save(const NObj::CArray<CImageSaveRequest>& requests)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(requests.Size() > 0))
        return;
    CheckDocument();
    for (int i = 0; i < requests.Size(); ++i)
        CheckWrittenFileType(requests[i].fileType);
    std::vector<CPendingFile> files(static_cast<std::size_t>(requests.Size()));
    try {
        RunRequestGroups(*this, ModificationsOf(requests), [&](int index, CImageModification& copy, const CRect& box,
                                                              CPipeLine& line, CPipe* pipe, int f) {
            const CImageSaveRequest& request = requests[index];
            const int type = request.fileType;
            if (IsBlackWhiteFileType(type) && GetPixelFormatColorClass(f) != ccBlackWhite) {
                NOBJ_ASSERT(!"a grey or colour image into a black-and-white file type");
                return;
            }
            // A colour stream goes to the writer as it is: a pass through the
            // other colour format would round every sample.
            const bool colourStream = IsColorFileType(type) && GetPixelFormatColorClass(f) == ccColor;
            int working = 0;
            if (IsBlackWhiteFileType(type))
                working = PF_RLE;
            else if (IsGrayFileType(type))
                working = PF_Gray8;
            else if (IsColorFileType(type))
                working = colourStream ? f : GetFileTypePixelFormat(type);
            if (!NOBJ_ASSERT(working != 0))
                return;
            const CImageResolution resolution = ResolutionOf(*this);
            if (f != working)
                pipe->Attach(new CFormatConvertPump(static_cast<TPixelFormat>(f), static_cast<TPixelFormat>(working),
                                                    box.Width(), resolution, false));
            int width = 0, height = 0;
            AttachStream(*this, copy, box, line, pipe, working, width, height);

            TImageFileFormat format = IFF_TIFF;
            TImageCompression compression = IC_Default;
            int bits = 0, samples = 0;
            GetFileTypeParameters(type, format, compression, bits, samples);
            const int written = colourStream ? working : GetFileTypePixelFormat(type);
            CImageResolution scaled = resolution;
            pipe->Attach(CreateScalePump(working, written, width, height, scaled, copy.Scale()));
            CPendingFile& file = files[static_cast<std::size_t>(index)];
            NOBJ_ASSERT(!file.writer);
            file.target = request.fileName;
            file.written = NObj::TempFile::NewInDir(FolderOf(request.fileName), u"pxw");
            file.writer.reset(CreateImageFileForWriting(CreateDiskFileObject(file.written), written, format,
                                                        compression, width, height, scaled, bits, samples));
            ApplyJpegExtendedParams(*file.writer, request.formatParameters.Get());
            pipe->Attach(file.writer->CreateWritePump());
        });
    } catch (...) {
        for (CPendingFile& file : files) {
            file.writer.reset();
            if (!file.written.IsEmpty())
                NObj::TempFile::Delete(file.written);
        }
        throw;
    }
    // Deleting a writer completes and closes its file.
    for (CPendingFile& file : files) {
        NOBJ_ASSERT(file.writer != nullptr);
        file.writer.reset();
    }
    ReplaceTargets(files);
}

int64_t CImage::GetBitmapSize(IImageModification* modification, int flags) const
{
    CImageHeapSwitcher scope;
    CheckDocument();
    return BitmapBufferSize(const_cast<CImage&>(*this), modification, flags);
}

void CImage::CreateBitmaps(const NObj::CArray<CImageBitmapRequest>& requests, NObj::CArray<CDibBitmap*>& bitmaps)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(requests.Size() > 0))
        return;
    CheckDocument();
    CResultSlots<std::unique_ptr<CBitmapHolder>> results(static_cast<std::size_t>(requests.Size()));
    RunRequestGroups(*this, ModificationsOf(requests), [&](int index, CImageModification& copy, const CRect& box,
                                                          CPipeLine& line, CPipe* pipe, int f) {
        const CImageBitmapRequest& request = requests[index];
        const CBitmapChoice c = ChooseBitmap(f, request.flags, copy.Scale());
        int width = 0, height = 0;
        AttachStream(*this, copy, box, line, pipe, f, width, height);
        CImageResolution resolution = ResolutionOf(*this);
        pipe->Attach(CreateScalePump(f, c.format, width, height, resolution, copy.Scale()));
        auto holder = std::make_unique<CBitmapHolder>();
        pipe->Attach(new CBitmapPicturePump(c.format, NObj::CSize(width, height), resolution, c.reducedColor,
                                            !(request.flags & BF_NoPixelBuffer), request.pictureCallback,
                                            holder.get()));
        results.Put(index, std::move(holder));
    });
    NOBJ_ASSERT(results.Slots().size() == static_cast<std::size_t>(requests.Size()));
    {
        NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
        for (auto& holder : results.Slots())
            bitmaps.Add(holder ? holder->Take() : nullptr);
    }
    NOBJ_ASSERT(bitmaps.Size() == requests.Size());
}

void CImage::CreateBitmapsInMemory(const NObj::CArray<CImageMemoryBitmapRequest>& requests,
                                   NObj::CArray<NObj::CPtr<IBitmapInMemory>>& bitmaps)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(requests.Size() > 0))
        return;
    CheckDocument();
    CResultSlots<NObj::CPtr<CBitmapInMemory>> results(static_cast<std::size_t>(requests.Size()));
    RunRequestGroups(*this, ModificationsOf(requests), [&](int index, CImageModification& copy, const CRect& box,
                                                          CPipeLine& line, CPipe* pipe, int f) {
        const CBitmapChoice c = ChooseBitmap(f, requests[index].flags, copy.Scale());
        int width = 0, height = 0;
        AttachStream(*this, copy, box, line, pipe, f, width, height);
        CImageResolution resolution = ResolutionOf(*this);
        pipe->Attach(CreateScalePump(f, c.format, width, height, resolution, copy.Scale()));
        NObj::CPtr<CBitmapInMemory> bitmap = CreateBitmapInMemory(width, height, resolution, c.format, c.reducedColor);
        pipe->Attach(new CBitmapInMemoryPump(c.format, NObj::CSize(width, height), c.reducedColor, bitmap->GetBuffer()));
        results.Put(index, std::move(bitmap));
    });
    {
        NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
        for (auto& bitmap : results.Slots())
            bitmaps.Add(NObj::CPtr<IBitmapInMemory>(bitmap.Get()));
    }
    NOBJ_ASSERT(bitmaps.Size() == requests.Size());
}
