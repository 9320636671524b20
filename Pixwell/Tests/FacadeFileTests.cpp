// The facade's file operations: opening prepared files, listing the pages
// of image and PDF files, and the multi-page writer.

#include "DocumentTestSupport.h"

#include "PixwellFacade.h"

#include "DocumentSaving.h"
#include "FacadePreparation.h"
#include "PrepareImageMode.h"
#include "TempImageFiles.h"

#include "ImageMessages.h"
#include "PDFExtractor.h"
#include "MemoryImage.h"
#include "BitmapTools.h"
#include "PrivateTags.h"

#include <fstream>

#include <tiffio.h>

#include <sys/stat.h>

using namespace DocumentTesting;
using NObj::CPtr;

namespace {

struct CTiffPage {
    uint32_t width = 0;
    uint16_t bits = 0;
    uint16_t compression = 0;
};

std::vector<CTiffPage> PagesOf(const std::string& path)
{
    std::vector<CTiffPage> pages;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return pages;
    do {
        CTiffPage page;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &page.bits);
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &page.compression);
        pages.push_back(page);
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

// What the fake reader's pages are like.
struct CFakePdfPages {
    int dpi = 72;
    // Bytes of a chunk; 0: the whole picture at once.
    int64_t chunk = 0;
    // Added to the picture's true size when reported.
    int64_t sizeError = 0;
};
CFakePdfPages g_fakePdf;

// A reader of the PDF library for files that start with "%PDF-": two pages
// of 100 × 200 pixels, rendered grey with a black band.
class CFakePageInfo : public IPDFPageInfo {
public:
    NObj::CSize GetSize() const override { return NObj::CSize(100, 200); }
    int GetXResolution() const override { return g_fakePdf.dpi; }
    int GetYResolution() const override { return g_fakePdf.dpi; }
};

class CFakePicture : public IPDFImage, public IMemoryImageData {
public:
    // Rows of 100 grey bytes, or of 100 colour pixels (300 bytes).
    explicit CFakePicture(bool grey) : m_row(grey ? 100 : 300), m_bytes(std::size_t(m_row) * 200, 255)
    {
        std::fill(m_bytes.begin() + m_row * 50, m_bytes.begin() + m_row * 60, uint8_t(grey ? 255 : 0));
        if (grey)
            std::fill(m_bytes.begin(), m_bytes.begin() + m_row * 50, uint8_t(0));
    }
    NObj::CUnicodeString GetFileName() override { return NObj::CUnicodeString(); }
    IMemoryImageCallback* GetMemoryImage() override { return this; }
    void GetNextData(const void*& data, int& count) override
    {
        const std::size_t left = m_bytes.size() - m_at;
        count = static_cast<int>(std::min<std::size_t>(left, std::size_t(g_fakePdf.chunk)));
        data = m_bytes.data() + m_at;
        m_at += std::size_t(count);
    }
    int64_t GetChunkSize() override { return g_fakePdf.chunk ? g_fakePdf.chunk : GetTotalSize(); }
    int64_t GetTotalSize() override { return int64_t(m_bytes.size()) + g_fakePdf.sizeError; }
    void ReadAll(void* target) override { std::copy(m_bytes.begin(), m_bytes.end(), static_cast<uint8_t*>(target)); }

private:
    std::size_t m_row;
    TBytes m_bytes;
    std::size_t m_at = 0;
};

class CFakeExtractor : public IPDFExtractor {
public:
    bool IsPDFFile(const NObj::CUnicodeString& path) override
    {
        std::ifstream in(std::string(path.CreateString(65001).Ptr()));
        std::string start(5, 0);
        in.read(start.data(), 5);
        return start == "%PDF-";
    }
    void Open(const NObj::CUnicodeString&, IPDFPasswordCallback*) override { m_open = true; }
    void Close() override { m_open = false; }
    int GetPageCount() override
    {
        NOBJ_ASSERT(m_open);
        return 2;
    }
    IPDFPageInfo* GetPageInfo(int page, bool) override
    {
        NOBJ_ASSERT(page >= 0 && page < 2);
        return &m_info;
    }
    IPDFPageText* GetPageText(int, bool, NObj::CPtr<IPDFAuxInfo>*) override { return nullptr; }
    IPDFImage* GetPageImage(int, bool grey) override { return new CFakePicture(grey); }

private:
    bool m_open = false;
    CFakePageInfo m_info;
};

// Notes the pages it is given; the files it is given are the test's.
class CPreparedFiles : public IPrepareImageCallback {
public:
    void OnFilePrepared(int page, const NObj::CUnicodeString& path) override
    {
        pages.push_back(page);
        paths.push_back(std::string(path.CreateString(65001).Ptr()));
    }
    void OnPageError(int page, const NObj::CUnicodeString&) override { errors.push_back(page); }
    std::vector<int> pages;
    std::vector<int> errors;
    std::vector<std::string> paths;
};

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

class FacadeFiles : public CDocumentTest {
protected:
    // A document whose images read the one page of the file.
    CPtr<CImageDocument> PageDocument(const std::string& name, const CPicture& p, int format, int compression)
    {
        CPtr<CFileObject> file = DiskPage(name, p, format, compression, k300);
        CPtr<CImageDocument> document = CreateImageDocument();
        document->AttachImages(file, 0, file, 0, file, -1);
        return document;
    }

    void TearDown() override
    {
        g_fakePdf = CFakePdfPages();
        m_facade.SetPdfDisabled(0);
        CDocumentTest::TearDown();
    }

    std::string PdfFile(const std::string& name)
    {
        std::ofstream(Path(name)) << "%PDF-1.4\n%%EOF\n";
        return name;
    }

    CPixwell m_facade;
};

} // namespace

TEST_F(FacadeFiles, AWriterTakesOnlyMultiPageTypesAndMakesNoFileBeforeItsFirstPage)
{
    for (const int type : {1, 8, 0, 37})
        EXPECT_TRUE(IsInternalError([&] { m_facade.CreateMultipageWriter(UPath("pages.tif"), type); })) << type;
    CPtr<IMultipageImageWriter> writer = m_facade.CreateMultipageWriter(UPath("pages.tif"), 18);
    EXPECT_NE(writer, nullptr);
    EXPECT_FALSE(Exists(Path("pages.tif")));
}

TEST_F(FacadeFiles, EveryPageAfterTheFirstIsAppended)
{
    CPtr<IMultipageImageWriter> writer = m_facade.CreateMultipageWriter(UPath("pages.tif"), 18);
    const int widths[] = {64, 48, 32};
    for (int i = 0; i < 3; ++i) {
        CPtr<CImageDocument> document =
            PageDocument("page" + std::to_string(i) + ".tif", Strokes(widths[i], 40, i + 1), 1, IC_CCITTFax4);
        writer->WritePage(document->GetImage());
        const std::vector<CTiffPage> pages = PagesOf(Path("pages.tif"));
        ASSERT_EQ(pages.size(), std::size_t(i + 1));
        for (int k = 0; k <= i; ++k) {
            EXPECT_EQ(pages[k].width, uint32_t(widths[k]));
            EXPECT_EQ(pages[k].compression, COMPRESSION_CCITTFAX4);
        }
    }
}

TEST_F(FacadeFiles, AGreyPageGoesOnlyIntoAGreyType)
{
    CPicture grey{50, 30, 1, TBytes(50 * 30, 0x60)};
    CPtr<CImageDocument> document = PageDocument("grey.tif", grey, PF_Gray8, IC_None);
    CPtr<IMultipageImageWriter> blackWhite = m_facade.CreateMultipageWriter(UPath("bw.tif"), 18);
    EXPECT_TRUE(IsInternalError([&] { blackWhite->WritePage(document->GetImage()); }));
    EXPECT_FALSE(Exists(Path("bw.tif")));
    EXPECT_TRUE(IsInternalError([&] { blackWhite->WritePage(nullptr); }));

    CPtr<IMultipageImageWriter> greyWriter = m_facade.CreateMultipageWriter(UPath("grey-pages.tif"), 20);
    greyWriter->WritePage(document->GetImage());
    const std::vector<CTiffPage> pages = PagesOf(Path("grey-pages.tif"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].bits, 8);
    EXPECT_EQ(pages[0].compression, COMPRESSION_NONE);
}

// ------------------------------------------------------------ opening and listing

TEST_F(FacadeFiles, APreparedOrPlainBlackAndWhiteFileOpensAndAnyOtherIsRefused)
{
    PageDocument("bw.tif", Strokes(64, 48, 1), 1, IC_CCITTFax4);
    CPtr<CFileObject> prepared = DiskPage("prepared.tif", Strokes(64, 48, 2), 1, IC_CCITTFax4, k300);
    WritePrivateTags(prepared, CNimboImageParams(), nullptr, nullptr);
    DiskPage("grey.tif", CPicture{20, 10, 1, TBytes(200, 0x30)}, PF_Gray8, IC_None, k300);
    DiskPage("fine.tif", Strokes(20, 10, 3), 1, IC_CCITTFax4, CImageResolution(9601, 9601));
    m_facade.SetPdfDisabled(1);

    CPtr<IImageDocument> document = m_facade.OpenDocument(UPath("prepared.tif"));
    EXPECT_TRUE(document->IsBoundToFile());
    EXPECT_EQ(document->GetImage()->GetWidth(), 64);
    document = m_facade.OpenDocument(UPath("bw.tif"));
    EXPECT_FALSE(document->IsBoundToFile());
    EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_IS_NOT_SUPPORTED_BY_SYSTEM, [&] { m_facade.OpenDocument(UPath("grey.tif")); }));
    EXPECT_TRUE(
        IsCheck(ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION, [&] { m_facade.OpenDocument(UPath("fine.tif")); }));
}

TEST_F(FacadeFiles, WithThePdfPathOnAReaderMustBeRegistered)
{
    PageDocument("bw.tif", Strokes(64, 48, 1), 1, IC_CCITTFax4);
    ASSERT_FALSE(NObj::IsRegisteredClassName(u"PDFExtractor"));
    EXPECT_TRUE(IsInternalError([&] { m_facade.OpenDocument(UPath("bw.tif")); }));
    m_facade.SetPdfDisabled(1);
    EXPECT_NE(m_facade.OpenDocument(UPath("bw.tif")), nullptr);
}

TEST_F(FacadeFiles, PdfDocumentsAreListedButNotOpenedAsDocuments)
{
    NObj::CObjectClassRegistration<CFakeExtractor> reader(u"PDFExtractor");
    PdfFile("form.pdf");
    EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_IS_NOT_SUPPORTED_BY_SYSTEM, [&] { m_facade.OpenDocument(UPath("form.pdf")); }));
    NObj::CArray<CFilePageInfo> pages;
    m_facade.GetFilePages(UPath("form.pdf"), pages, 0);
    ASSERT_EQ(pages.Size(), 2);
    for (int i = 0; i < 2; ++i) {
        const CFilePageInfo& p = pages[i];
        EXPECT_EQ(std::vector<int>({p.width, p.height, p.xResolution, p.yResolution, p.colorClass, p.fileType, p.pdf}),
                  std::vector<int>({100, 200, 72, 72, 2, 31, 1}));
    }
}

TEST_F(FacadeFiles, TheMainPagesOfAFileAreListedWithRoundedUpResolutions)
{
    CPtr<CFileObject> file = CreateDiskFileObject(UPath("three.tif"));
    const CImageResolution fine(NObj::rational(601, 2), NObj::rational(601, 2));
    PreparedPageTesting::WritePage(file, Strokes(64, 48, 1), 1, IC_CCITTFax4, fine, false);
    PreparedPageTesting::WritePage(file, CPicture{30, 20, 1, TBytes(600, 0x40)}, PF_Gray8, IC_None, fine, true);
    PreparedPageTesting::WritePage(file, CPicture{10, 8, 3, TBytes(240, 0x80)}, PF_RGB, IC_None, fine, true);
    m_facade.SetPdfDisabled(1);
    NObj::CArray<CFilePageInfo> pages;
    pages.Add(CFilePageInfo());
    m_facade.GetFilePages(UPath("three.tif"), pages, 0);
    ASSERT_EQ(pages.Size(), 3);
    const int sizes[3][2] = {{64, 48}, {30, 20}, {10, 8}};
    const int classes[3] = {ccBlackWhite, ccGrey, ccColor};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].width, sizes[i][0]);
        EXPECT_EQ(pages[i].height, sizes[i][1]);
        EXPECT_EQ(pages[i].xResolution, 301);
        EXPECT_EQ(pages[i].yResolution, 301);
        EXPECT_EQ(pages[i].colorClass, classes[i]);
        EXPECT_NE(pages[i].fileType, 0);
        EXPECT_EQ(pages[i].pdf, 0);
    }
}

// ------------------------------------------------------------ preparing

namespace {

CPtr<CPrepareImageMode> PlainMode()
{
    CPtr<CPrepareImageMode> mode(new CPrepareImageMode);
    mode->SetAttributes(-1, 0);
    return mode;
}

} // namespace

TEST_F(FacadeFiles, APreparedFileOpensInPlaceAndAnyOtherIsPreparedUnsaved)
{
    m_facade.SetPdfDisabled(1);
    CPtr<CFileObject> prepared = CreateDiskFileObject(UPath("prepared.tif"));
    PrepareColourPage(prepared, nullptr, nullptr);
    prepared = nullptr;
    DiskPage("grey.tif", CPicture{60, 40, 1, TBytes(2400, 0x20)}, PF_Gray8, IC_None, k300);
    CPtr<CPrepareImageMode> mode = PlainMode();
    mode->SetAttributes(-1, PIA_Invert | PIA_MakeThumbnail);

    CPtr<IImageDocument> inPlace = m_facade.OpenDocumentEx(UPath("prepared.tif"), mode, 0);
    EXPECT_FALSE(inPlace->IsModified());
    EXPECT_TRUE(inPlace->IsBoundToFile());
    auto* own = dynamic_cast<CImageDocument*>(inPlace.Get());
    EXPECT_EQ(static_cast<CDiskFileObject*>(own->GetFileObject()->GetImpl())->GetName(), UPath("prepared.tif"));

    CPtr<IImageDocument> made = m_facade.OpenDocumentEx(UPath("grey.tif"), mode, 0);
    EXPECT_TRUE(made->IsModified());
    EXPECT_EQ(made->GetImage()->GetColorClass(), ccBlackWhite);
    EXPECT_EQ(made->GetImage()->GetWidth(), 60);
    EXPECT_TRUE(IsInternalError([&] { m_facade.OpenDocumentEx(UPath("grey.tif"), nullptr, 0); }));
}

TEST_F(FacadeFiles, EveryMainPageOrTheOneAskedForIsPreparedIntoTheFolder)
{
    m_facade.SetPdfDisabled(1);
    CPtr<CFileObject> file = CreateDiskFileObject(UPath("three.tif"));
    for (int i = 0; i < 3; ++i)
        PreparedPageTesting::WritePage(file, Strokes(40 + 10 * i, 30, i + 1), 1, IC_CCITTFax4, k300, i > 0);
    file = nullptr;
    ASSERT_EQ(mkdir(Path("out").c_str(), 0700), 0);
    CPtr<CPrepareImageMode> mode = PlainMode();
    for (const int page : {-1, 2}) {
        SCOPED_TRACE(page);
        CPreparedFiles files;
        m_facade.PrepareImageFiles(UPath("three.tif"), page, UPath("out"), mode, &files, 0);
        EXPECT_EQ(files.pages, page == -1 ? std::vector<int>({0, 1, 2}) : std::vector<int>({2}));
        for (std::size_t i = 0; i < files.paths.size(); ++i) {
            CPtr<CFileObject> prepared = CreateDiskFileObject(NObj::CUnicodeString(files.paths[i].c_str(), 65001));
            const CPreparedPages found = FindPreparedPages(prepared);
            std::unique_ptr<CImageFile> w = OpenImagePage(prepared, found.working, 0, false);
            EXPECT_EQ(w->width, 40 + 10 * files.pages[i]);
            EXPECT_EQ(files.paths[i].rfind(Path("out/Img"), 0), 0u) << files.paths[i];
        }
    }
}

TEST_F(FacadeFiles, APreparedFileIsCopiedAsItIsWhenItSatisfiesTheMode)
{
    m_facade.SetPdfDisabled(1);
    CPtr<CFileObject> prepared = CreateDiskFileObject(UPath("prepared.tif"));
    PrepareColourPage(prepared, nullptr, nullptr);
    prepared = nullptr;
    ASSERT_EQ(mkdir(Path("out").c_str(), 0700), 0);
    CPtr<CPrepareImageMode> mode = PlainMode();
    mode->SetAttributes(-1, PIA_MakeThumbnail);
    mode->SetThumbnailSize(NObj::CSize(40, 30));
    CPreparedFiles files;
    m_facade.PrepareImageFiles(UPath("prepared.tif"), 0, UPath("out"), mode, &files, 0);
    ASSERT_EQ(files.paths.size(), 1u);
    std::ifstream a(Path("prepared.tif"), std::ios::binary), b(files.paths[0], std::ios::binary);
    EXPECT_EQ(TBytes(std::istreambuf_iterator<char>(a), {}), TBytes(std::istreambuf_iterator<char>(b), {}));
    EXPECT_TRUE(IsInternalError([&] { m_facade.PrepareImageFiles(UPath("prepared.tif"), 1, UPath("out"), mode, &files, 0); }));
}

TEST_F(FacadeFiles, APreparedFileIsPreparedAgainByTheFirstRuleThatAsks)
{
    CPtr<CFileObject> colour = CreateDiskFileObject(UPath("colour.tif"));
    PrepareColourPage(colour, nullptr, nullptr);
    CPtr<CFileObject> bare = DiskPage("bare.tif", Strokes(64, 48, 1), 1, IC_CCITTFax4, k300);
    CNimboImageParams measured;
    measured.operations = CNimboImageParams::kSkewMeasured;
    CPtr<CFileObject> plain = DiskPage("plain.tif", Strokes(64, 48, 1), 1, IC_CCITTFax4, k300);
    WritePrivateTags(plain, measured, nullptr, nullptr);
    CPtr<CFileObject> uneven = DiskPage("uneven.tif", Strokes(64, 48, 2), 1, IC_CCITTFax4, k300);
    PreparedPageTesting::WritePage(uneven, CPicture{60, 48, 1, TBytes(60 * 48, 0x30)}, PF_Gray8, IC_None, k300, true);
    WritePrivateTags(uneven, measured, nullptr, nullptr);

    struct CCase {
        const char* rule;
        CFileObject* file;
        int32_t attributes;
        int x;
        int rotation;
        int compression;
        bool expected;
    } const cases[] = {
        {"1 the mode's resolution", plain, PIA_UseModeResolution, 200, 0, 1, true},
        {"1 the same resolution", plain, PIA_UseModeResolution, 300, 0, 1, false},
        {"2 pages of other sizes", uneven, 0, 300, 0, 2, true},
        {"3 another colour compression", colour, 0, 300, 0, 0, true},
        {"3 the mode's colour compression", colour, 0, 300, 0, 1, false},
        {"4 colours discarded", colour, PIA_DiscardColors, 300, 0, 1, true},
        {"5 no thumbnail", plain, PIA_MakeThumbnail, 300, 0, 1, true},
        {"5 the thumbnail", colour, PIA_MakeThumbnail, 300, 0, 1, false},
        {"6 no parameters", bare, 0, 300, 0, 1, true},
        {"7 skew not measured", colour, PIA_CorrectSkew, 300, 0, 1, true},
        {"7 skew measured", plain, PIA_CorrectSkew, 300, 0, 1, false},
        {"7 no black squares", plain, PIA_SkewByBlackSquares, 300, 0, 1, true},
        {"8 a rotation", plain, 0, 300, 1, 1, true},
        {"8 garbage removal", plain, PIA_RemoveGarbage, 300, 0, 1, true},
        {"9 nothing asks", plain, 0, 300, 0, 1, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.rule);
        CPtr<CPrepareImageMode> mode = PlainMode();
        mode->SetAttributes(-1, c.attributes);
        mode->SetResolution(c.x, c.x);
        mode->SetRotation(c.rotation);
        mode->SetColorCompression(c.compression);
        mode->SetThumbnailSize(NObj::CSize(40, 30));
        int w = -1, p = -1, r = -1;
        FindMainPages(c.file, w, p, r);
        std::unique_ptr<CImageFile> working = OpenImagePage(c.file, w, 0, false);
        std::unique_ptr<CImageFile> primary = p != w ? OpenImagePage(c.file, p, 0, false) : nullptr;
        std::unique_ptr<CImageFile> reduced = r != -1 ? OpenImagePage(c.file, r, 0, false) : nullptr;
        CImageHeapSwitcher scope;
        EXPECT_EQ(NeedsPreparation(*mode, *working, primary ? *primary : *working, reduced.get()), c.expected);
    }
}

// ------------------------------------------------------------ pictures in memory

namespace {

// A bitmap of black stripes, every fourth row.
std::unique_ptr<CDibBitmap> StripedBitmap(int depth, int width = 48, int height = 32)
{
    auto bitmap = std::make_unique<CDibBitmap>(NObj::CSize(width, height), depth, 300, 300, true);
    const int value = depth == 1 ? 0xFF : 0;
    for (int y = 0; y < height; y += 4)
        std::fill(bitmap->Bits() + std::size_t(y) * bitmap->Stride(),
                  bitmap->Bits() + std::size_t(y + 1) * bitmap->Stride(), uint8_t(value));
    return bitmap;
}

TBytes PackedDib(const CDibBitmap& bitmap)
{
    TBytes block = bitmap.Info();
    block.insert(block.end(), bitmap.Bits(), bitmap.Bits() + bitmap.BitsSize());
    return block;
}

} // namespace

TEST_F(FacadeFiles, OnlyBlackAndWhitePicturesWithOneResolutionMakeDocuments)
{
    const std::unique_ptr<CDibBitmap> bw = StripedBitmap(1), colour = StripedBitmap(24);
    CPtr<IImageDocument> document = m_facade.CreateDocumentFromBitmap(bw.get(), 300);
    EXPECT_EQ(document->GetImage()->GetWidth(), 48);
    EXPECT_FALSE(document->IsBoundToFile());
    EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_IS_NOT_SUPPORTED_BY_SYSTEM,
                        [&] { m_facade.CreateDocumentFromBitmap(colour.get(), 300); }));
    EXPECT_TRUE(IsInternalError([&] { m_facade.CreateDocumentFromBitmap(bw.get(), 0); }));

    const TBytes rows(std::size_t(4) * 32, 0);
    CMemoryImageDescription record{1, 32, 32, 4, 300, 300, 1, 1};
    EXPECT_EQ(m_facade.CreateDocumentFromMemoryImage(record, rows.data())->GetImage()->GetHeight(), 32);
    CMemoryImageDescription grey{1, 4, 32, 4, 300, 300, 1, 8};
    CMemoryImageDescription uneven{1, 32, 32, 4, 300, 200, 1, 1};
    for (const CMemoryImageDescription* r : {&grey, &uneven})
        EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_IS_NOT_SUPPORTED_BY_SYSTEM,
                            [&] { m_facade.CreateDocumentFromMemoryImage(*r, rows.data()); }));
}

TEST_F(FacadeFiles, APreparedBitmapNeedsAResolutionFromTheCallerOrTheMode)
{
    const std::unique_ptr<CDibBitmap> bw = StripedBitmap(1);
    CPtr<CPrepareImageMode> mode = PlainMode();
    EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION,
                        [&] { m_facade.SaveBitmap(bw.get(), UPath("saved.tif"), 0, 0, mode); }));
    EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION,
                        [&] { m_facade.SaveBitmap(bw.get(), UPath("saved.tif"), 9601, 9601, mode); }));
    EXPECT_FALSE(Exists(Path("saved.tif")));
    mode->SetAttributes(-1, PIA_UseModeResolution);
    mode->SetResolution(200, 200);
    m_facade.SaveBitmap(bw.get(), UPath("saved.tif"), 0, 0, mode);
    CPtr<CFileObject> file = CreateDiskFileObject(UPath("saved.tif"));
    const CPreparedPages pages = FindPreparedPages(file);
    std::unique_ptr<CImageFile> page = OpenImagePage(file, pages.working, 0, false);
    EXPECT_EQ(page->resolution.x, NObj::rational(200));
    EXPECT_EQ(page->width, 48);

    const TBytes dib = PackedDib(*bw);
    mode->SetAttributes(-1, 0);
    CPtr<IImageDocument> converted = m_facade.ConvertDibToDocument({dib.data(), dib.size()}, 300, 300, mode);
    EXPECT_FALSE(converted->IsBoundToFile());
    EXPECT_EQ(converted->GetImage()->GetResolution(), 300);
}

TEST_F(FacadeFiles, ExportsRefuseTheOwnLosslessTypesBeforeWritingAnything)
{
    const std::unique_ptr<CDibBitmap> colour = StripedBitmap(24);
    const TBytes dib = PackedDib(*colour);
    for (const int type : {23, 27}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(IsCheck(ERR_IMG_SAVE_TYPE_NOT_WRITTEN,
                            [&] { m_facade.ExportBitmap(colour.get(), UPath("out.tif"), 300, 300, type, nullptr); }));
        EXPECT_TRUE(IsCheck(ERR_IMG_SAVE_TYPE_NOT_WRITTEN, [&] {
            m_facade.ExportDib({dib.data(), dib.size()}, UPath("out.tif"), 300, 300, type, nullptr);
        }));
        EXPECT_FALSE(Exists(Path("out.tif")));
    }
    m_facade.ExportDib({dib.data(), dib.size()}, UPath("out.tif"), 300, 300, 20, nullptr);
    const std::vector<CTiffPage> pages = PagesOf(Path("out.tif"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, 48u);
}

// ------------------------------------------------------------ pages of PDF documents

TEST(PdfResolutions, GoToTheNearestTenHalvesAwayFromZero)
{
    const int cases[][2] = {{96, 100}, {144, 140}, {145, 150}, {72, 70}, {0, 0}, {-5, -10}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundPdfResolution(c[0]), c[1]) << c[0];
}

TEST_F(FacadeFiles, TheFirstPageOfAPdfDocumentOpensPreparedAndUnsaved)
{
    NObj::CObjectClassRegistration<CFakeExtractor> reader(u"PDFExtractor");
    PdfFile("form.pdf");
    CPtr<CPrepareImageMode> mode = PlainMode();
    for (const int64_t chunk : {0, 1000}) {
        SCOPED_TRACE(chunk);
        g_fakePdf.chunk = chunk;
        CPtr<IImageDocument> document = m_facade.OpenDocumentEx(UPath("form.pdf"), mode, 0);
        EXPECT_TRUE(document->IsModified());
        EXPECT_EQ(document->GetImage()->GetColorClass(), ccBlackWhite);
        EXPECT_EQ(document->GetImage()->GetWidth(), 100);
        EXPECT_EQ(document->GetImage()->GetResolution(), 70);
        ASSERT_NE(document->GetSourceImageInfo(), nullptr);
        EXPECT_EQ(document->GetSourceImageInfo()->GetSourceFileType(), 31);
    }
}

TEST_F(FacadeFiles, APdfPictureOfTheWrongLengthIsRefusedAndOtherPagesGoOn)
{
    NObj::CObjectClassRegistration<CFakeExtractor> reader(u"PDFExtractor");
    PdfFile("form.pdf");
    ASSERT_EQ(mkdir(Path("out").c_str(), 0700), 0);
    CPtr<CPrepareImageMode> mode = PlainMode();
    CPreparedFiles files;
    m_facade.PrepareImageFiles(UPath("form.pdf"), -1, UPath("out"), mode, &files, 0);
    EXPECT_EQ(files.pages, std::vector<int>({0, 1}));
    g_fakePdf.sizeError = 4;
    EXPECT_TRUE(IsCheck(ERR_IMG_INVALID_MEMORY_IMAGE, [&] { m_facade.OpenDocumentEx(UPath("form.pdf"), mode, 0); }));
    CPreparedFiles refused;
    m_facade.PrepareImageFiles(UPath("form.pdf"), 1, UPath("out"), mode, &refused, 0);
    EXPECT_TRUE(refused.pages.empty());
    EXPECT_EQ(refused.errors, std::vector<int>({1}));
    g_fakePdf = CFakePdfPages();
    g_fakePdf.dpi = 9606;
    EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION,
                        [&] { m_facade.OpenDocumentEx(UPath("form.pdf"), mode, 0); }));
}

// ------------------------------------------------------------ temporary files

TEST_F(FacadeFiles, TemporaryFilesGoToDiskByTheirSizeInSixtyFourBits)
{
    // 32511 × 32511 × 24 bits overflows 32 bits.
    EXPECT_EQ(EstimateImageSize(32511, 32511, 8, 3), int64_t(3170895363));
    EXPECT_EQ(EstimateImageSize(3, 2, 1, 1), 1);
    const auto onDisk = [](int64_t size) {
        CImageHeapSwitcher scope;
        return dynamic_cast<CDiskFileObject*>(CreateTempImageFile(size)->GetImpl()) != nullptr;
    };
    EXPECT_FALSE(onDisk(1000));
    EXPECT_TRUE(onDisk(0x200000));
    EXPECT_TRUE(onDisk(EstimateImageSize(32511, 32511, 8, 3)));
    m_facade.SetMaxMemoryTempFileSize(-1);
    EXPECT_FALSE(onDisk(EstimateImageSize(32511, 32511, 8, 3)));
    EXPECT_TRUE(UseMemoryIntermediates());
    m_facade.SetMaxMemoryTempFileSize(0x200000);
    EXPECT_FALSE(UseMemoryIntermediates());
}

// Preparing a prepared page again with properties of the caller: the page's
// own properties go with them, the caller's value where both name one.
TEST_F(FacadeFiles, APreparedPageKeepsItsSavedPropertiesMergedWithTheCallers)
{
    const auto note = [](int number) {
        CPtr<CPageNote> n(new CPageNote);
        n->number = number;
        return n;
    };
    CPtr<CPageProperties> saved(new CPageProperties);
    saved->SetProperty(u"Saved", note(1));
    saved->SetProperty(u"Both", note(2));
    CPtr<CFileObject> prepared = CreateMemoryFileObject();
    PrepareColourPage(prepared, nullptr, saved);

    CPtr<CPageProperties> callers(new CPageProperties);
    callers->SetProperty(u"Both", note(3));
    callers->SetProperty(u"Caller's", note(4));
    struct CCase {
        const char* name;
        NObj::IObject* properties;
        std::vector<std::pair<const char16_t*, int>> expected;
    } cases[] = {
        {"the caller's", callers.Get(), {{u"Both", 3}, {u"Caller's", 4}, {u"Saved", 1}}},
        {"none", nullptr, {{u"Saved", 1}, {u"Both", 2}}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CImageFile> page =
            OpenImagePage(prepared, FindPreparedPages(prepared).working, 0, false);
        CPtr<CFileObject> output = CreateMemoryFileObject();
        WritePreparedFromPage(*page, 24, k300, c.properties, *PlainMode(), output);
        const std::unique_ptr<CImageFile> written =
            OpenImagePage(output, FindPreparedPages(output).working, 0, false);
        CPageProperties read;
        ASSERT_TRUE(ReadSerializedTag(*written, &read));
        ASSERT_EQ(read.GetPropertyCount(), int(c.expected.size()));
        for (const auto& [name, number] : c.expected) {
            const auto* kept = dynamic_cast<const CPageNote*>(read.GetProperty(name));
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->number, number);
        }
    }
}
