#pragma once
// Pages and documents for the tests of images and image documents: TIFF
// pages written by the library's own writers, documents over them or over a
// caller's memory, and the pixels of an image's rectangle.

#include "FileImage.h"
#include "ImageDocument.h"
#include "ImageHeap.h"
#include "MemoryImages.h"
#include "PixwellMessages.h"

#include "PixwellTestSupport.h"
#include "PreparedPageSupport.h"

#include "ImageTools.h"
#include "PageAccess.h"
#include "PipeLineHelpers.h"
#include "PixelFormats.h"
#include "SystemImageCreator.h"

#include "Archive.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>
#include <string>

namespace DocumentTesting {

using PreparedPageTesting::CPicture;
using PreparedPageTesting::TBytes;

inline const CImageResolution k300(300, 300);

// Black strokes at random, one byte a pixel.
inline CPicture Strokes(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    return PreparedPageTesting::RandomPicture(random, width, height, 1, true);
}

class CDocumentTest : public PixwellTesting::CLibraryTest {
protected:
    // The image tools started as the module starts them: their logs open.
    void SetUp() override
    {
        CLibraryTest::SetUp();
        InitializeImageTools(u"Pixwell", NObj::CString());
        SetImageToolsMode(1);
    }

    void TearDown() override
    {
        ShutdownImageTools();
        CLibraryTest::TearDown();
    }

    NObj::CUnicodeString UPath(const std::string& name) const { return NObj::CUnicodeString(Path(name).c_str(), 65001); }

    // A one-page file on disk.
    NObj::CPtr<CFileObject> DiskPage(const std::string& name, const CPicture& p, int format, int compression,
                                     const CImageResolution& resolution)
    {
        NObj::CPtr<CFileObject> file = CreateDiskFileObject(UPath(name));
        PreparedPageTesting::WritePage(file, p, format, compression, resolution, false);
        return file;
    }
};

// A property of the pages, stored by its class name.
class CPageNote : public NObj::IObject {
public:
    int32_t number = 0;
    void Serialize(NObj::CArchive& archive) override { archive.Serialize(number); }
};
inline NObj::CObjectClassRegistration<CPageNote> registerPageNote(u"PixwellTestPageNote");

// A 120 × 90 colour page of black strokes on red and blue halves, prepared
// with a 40 × 30 thumbnail and the own lossless coding.
inline CSystemImageReport PrepareColourPage(CFileObject* output, const CSourceImageRecord* record,
                                            NObj::IObject* properties)
{
    CPicture colour{120, 90, 3, {}};
    const CPicture text = Strokes(120, 90, 11);
    for (int i = 0; i < 120 * 90; ++i) {
        const bool ink = text.bytes[static_cast<std::size_t>(i)] != 0;
        const uint8_t rgb[3] = {static_cast<uint8_t>(ink ? 10 : 230), static_cast<uint8_t>(ink ? 10 : 40),
                                static_cast<uint8_t>(ink ? 10 : (i % 120 < 60 ? 40 : 220))};
        colour.bytes.insert(colour.bytes.end(), rgb, rgb + 3);
    }
    NObj::CPtr<CFileObject> source = CreateMemoryFileObject();
    PreparedPageTesting::WritePage(source, colour, PF_RGB, IC_None, k300, false);
    std::unique_ptr<CImageFile> page(OpenImageFileForReading(source, 0, false));
    CPreparationParameters p;
    p.colorCompression = 1;
    p.flags = PPF_MakeThumbnail;
    p.thumbnailWidth = 40;
    p.thumbnailHeight = 30;
    return CreateSystemImageFromPage(*page, k300, output, p, record, properties, true);
}

// Notes every notification it gets, with the memory manager current.
class CListener : public IImageDocumentNotification {
public:
    CListener(std::vector<std::string>& calls, std::string name) : m_calls(calls), m_name(std::move(name)) {}
    void OnBeforeResolutionChange(IImageDocument*) override { note("before resolution"); }
    void OnResolutionChanged(IImageDocument*) override { note("resolution"); }
    void OnBeforeTransform(IImageDocument*, int rotation, int flags) override
    {
        note("before transform " + std::to_string(rotation) + std::to_string(flags));
    }
    void OnTransformed(IImageDocument*, int rotation, int flags) override
    {
        note("transformed " + std::to_string(rotation) + std::to_string(flags));
    }
    void OnBeforeModify(IImageDocument*) override { note("before modify"); }
    void OnModified(IImageDocument* document) override
    {
        note("modified");
        seen = document;
        if (fail)
            NObj::GenerateCheck(ERR_IMG_INVALID_MEMORY_IMAGE);
    }
    IImageDocument* seen = nullptr;
    bool fail = false;
    NObj::IMemoryManager* manager = reinterpret_cast<NObj::IMemoryManager*>(1);

private:
    void note(const std::string& what)
    {
        manager = NObj::CMemoryManagerSwitcher::CurrentManager();
        m_calls.push_back(m_name + ": " + what);
    }
    std::vector<std::string>& m_calls;
    std::string m_name;
};

// Keeps every event it is given; Undo applies the last one and lets it go,
// so the event its undo records stands last for the redo.
class CRecordingStack : public IUndoStack {
public:
    bool CanUndo() const override { return events.Size() > 0; }
    bool CanRedo() const override { return false; }
    void Undo() override
    {
        NObj::CPtr<IUndoEvent> last = events[events.Size() - 1];
        events.DeleteAt(events.Size() - 1);
        last->Apply();
    }
    void Redo() override { Undo(); }
    void BeginGroup() override {}
    int EndGroup() override { return 0; }
    void Clear() override { events.DeleteAll(); }
    void AddEvent(IUndoEvent* event) override { events.Add(event); }
    bool IsModified() const override { return false; }
    void MarkSaved() override {}
    void MarkModified() override {}
    bool IsBusy() const override { return false; }
    int GetPosition() const override { return 0; }
    bool GetLastEvent(IUndoEvent*&, bool&) override { return false; }
    NObj::CArray<NObj::CPtr<IUndoEvent>> events;
};

// A document over pages of the file, bound to the path.
inline NObj::CPtr<CImageDocument> DocumentOver(CFileObject* file, int page0, int page1, int page2,
                                               const NObj::CUnicodeString& path)
{
    NObj::CPtr<CImageDocument> document = CreateImageDocument();
    document->AttachImages(file, page0, file, page1, file, page2);
    document->BindToFile(file, path, false);
    return document;
}

inline NObj::CPtr<CImageDocument> DocumentOver(const CImageSource& source)
{
    NObj::CPtr<CImageDocument> document = CreateImageDocument();
    document->SetSourceImages(source);
    return document;
}

inline CImage* ImageOf(const NObj::CPtr<IImage>& image)
{
    return dynamic_cast<CImage*>(image.Get());
}

// The rectangle's stream from the image's reading stage, converted to the
// pixel format when one is given.
inline TBytes ReadRect(CImage& image, const NObj::CRect& rect, int pixelFormat = 0)
{
    CImageHeapSwitcher scope;
    TBytes received;
    {
        std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
        CPipe* pipe = AddPipe(*line);
        if (pixelFormat)
            image.AttachConvertedReadPump(rect, pipe, pixelFormat);
        else
            image.AttachReadPump(rect, pipe);
        auto* sink = new PipeTesting::CSinkPump;
        pipe->Attach(sink);
        RunPipeLineToCompletion(*line);
        NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
        received = sink->received;
    }
    return received;
}

// A run-length stream as pixels, one byte a pixel, 1 for black.
inline CPicture Pixels(const TBytes& lines, int width, int height)
{
    return PreparedPageTesting::PictureOfLines(lines, width, height);
}

inline CPicture Cut(const CPicture& p, const NObj::CRect& rect)
{
    CPicture cut{rect.Width(), rect.Height(), p.samples, {}};
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            cut.bytes.insert(cut.bytes.end(), p.At(x, y), p.At(x, y) + p.samples);
    return cut;
}

inline bool IsCheck(const NObj::CError& error, const std::function<void()>& f)
{
    try {
        f();
    } catch (NObj::CCheckException* e) {
        const bool same = &e->Error() == &error;
        e->Delete();
        return same;
    } catch (NObj::CException* e) {
        e->Delete();
    }
    return false;
}

inline bool IsInternalError(const std::function<void()>& f)
{
    try {
        f();
    } catch (NObj::CInternalError* e) {
        e->Delete();
        return true;
    } catch (NObj::CException* e) {
        e->Delete();
    }
    return false;
}

} // namespace DocumentTesting
