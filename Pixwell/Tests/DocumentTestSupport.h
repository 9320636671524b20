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

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <random>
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
