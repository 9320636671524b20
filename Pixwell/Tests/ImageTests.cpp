// Images of a document: file pages with their resolution checks, rows and
// columns read from them, the own lossless coding decoded with the working
// image, the library-wide list of file images, and the images over a
// caller's memory, callback, bitmap and packed DIB.

#include "DocumentTestSupport.h"

#include "BitmapTools.h"
#include "ImageMessages.h"
#include "PrivateTags.h"
#include "RegionReadOut.h"

#include "SystemImageCreator.h"

#include <cstring>
#include <random>

using namespace DocumentTesting;
using NObj::CPtr;
using NObj::CRect;
using NObj::CUnicodeString;
using NObj::rational;
using PreparedPageTesting::RandomPicture;

namespace {

CPicture Black(int width, int height)
{
    return CPicture{width, height, 1, TBytes(static_cast<std::size_t>(width) * height, 1)};
}

// A colour picture with strokes of black text over coloured boxes.
CPicture ColourPage(int width, int height)
{
    const CPicture text = Strokes(width, height, 9);
    CPicture p{width, height, 3, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool ink = text.bytes[static_cast<std::size_t>(y) * width + x] != 0;
            const uint8_t box = static_cast<uint8_t>((x / 16 + y / 16) % 3);
            const uint8_t rgb[3] = {static_cast<uint8_t>(ink ? 0 : box == 0 ? 230 : 40),
                                    static_cast<uint8_t>(ink ? 0 : box == 1 ? 210 : 60),
                                    static_cast<uint8_t>(ink ? 0 : box == 2 ? 220 : 90)};
            p.bytes.insert(p.bytes.end(), rgb, rgb + 3);
        }
    return p;
}

class FileImages : public CDocumentTest {};

} // namespace

TEST_F(FileImages, TakeOnlySquarePixelsOfAUsableResolution)
{
    const CPicture page = Strokes(40, 30, 1);
    struct {
        const char* name;
        CImageResolution resolution;
        int expected; // 0: refused
    } cases[] = {
        {"300 by 300", k300, 300},
        {"300 by 600", CImageResolution(300, 600), 0},
        {"9600 by 9600", CImageResolution(9600, 9600), 9600},
        {"9601 by 9601", CImageResolution(9601, 9601), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("page") + std::to_string(c.expected) + ".tif";
        CPtr<CFileObject> file = DiskPage(name, page, 1, IC_CCITTFax4, c.resolution);
        if (c.expected) {
            CPtr<CImageDocument> document = DocumentOver(file, 0, 0, -1, UPath(name));
            EXPECT_EQ(document->GetImage()->GetResolution(), c.expected);
            EXPECT_EQ(document->GetImage()->GetWidth(), 40);
            EXPECT_EQ(document->GetImage()->GetHeight(), 30);
            continue;
        }
        CPtr<CImageDocument> document = CreateImageDocument();
        NObj::CCheckException* refused = nullptr;
        try {
            document->AttachImages(file, 0, file, 0, file, -1);
        } catch (NObj::CCheckException* e) {
            refused = e;
        }
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(&refused->Error(), &ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION);
        EXPECT_EQ(NObj::Testing::Text(refused->Param(0)), NObj::Testing::Text(UPath(name)));
        refused->Delete();
        // Nothing was attached.
        EXPECT_EQ(document->GetImage(), nullptr);
    }
}

TEST_F(FileImages, ResolutionsAreRoundedUpAndRefusedOutsideTheirRange)
{
    // The landed readers state whole numbers; the rule takes any fraction.
    const CUnicodeString name(u"scan.tif");
    struct {
        CImageResolution resolution;
        int expected; // 0: refused
    } cases[] = {
        {CImageResolution(rational(1201, 4), rational(1201, 4)), 301},
        {CImageResolution(rational(600, 2), rational(300)), 300},
        {CImageResolution(rational(4, 3), rational(4, 3)), 2},
        {CImageResolution(rational(1, 3), rational(1, 3)), 0},
        {CImageResolution(rational(300), rational(600)), 0},
        {CImageResolution(rational(1201, 4), rational(1202, 4)), 0},
        {CImageResolution(rational(0), rational(0)), 0},
        {CImageResolution(rational(-300), rational(-300)), 0},
        {CImageResolution(rational(9600), rational(9600)), 9600},
        {CImageResolution(rational(38401, 4), rational(38401, 4)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        if (c.expected)
            EXPECT_EQ(SquareResolution(c.resolution, name), c.expected);
        else
            EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION, [&] { SquareResolution(c.resolution, name); }));
    }
}

TEST_F(FileImages, ReadRowsAndColumnsWithWhiteOutsideThePage)
{
    const CPicture page = Black(20, 6);
    CPtr<CFileObject> file = DiskPage("black.tif", page, 1, IC_CCITTFax4, k300);
    CPtr<CImageDocument> document = DocumentOver(file, 0, 0, -1, UPath("black.tif"));
    CImage& image = *ImageOf(document->GetImage());
    EXPECT_EQ(image.GetPumpPixelFormat(), PF_RLE);
    EXPECT_EQ(image.GetDataSize(), (20 * 6 + 7) / 8);

    const CPicture read = Pixels(ReadRect(image, CRect(-5, 1, 10, 4)), 15, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 15; ++x)
            EXPECT_EQ(*read.At(x, y), x < 5 ? 0 : 1) << x << ", " << y;
    const CPicture right = Pixels(ReadRect(image, CRect(18, 0, 24, 6)), 6, 6);
    EXPECT_EQ(*right.At(1, 5), 1);
    EXPECT_EQ(*right.At(2, 5), 0);

    // Converted on request: 8-bit grey, black 0.
    const TBytes grey = ReadRect(image, CRect(-1, 0, 2, 1), PF_Gray8);
    EXPECT_EQ(grey, (TBytes{0, 255, 255}));
    // The rows must lie inside the page.
    EXPECT_TRUE(IsInternalError([&] { delete image.CreateReadPump(CRect(0, 4, 5, 7)); }));
}

TEST_F(FileImages, AreTheSameImageOnlyForOneFileObjectAndPage)
{
    const CPicture page = Strokes(16, 8, 2);
    CPtr<CFileObject> file = DiskPage("same.tif", page, 1, IC_CCITTFax4, k300);
    PreparedPageTesting::WritePage(file, page, 1, IC_CCITTFax4, k300, true);
    CPtr<CFileObject> again = CreateDiskFileObject(UPath("same.tif"));
    CPtr<CImageDocument> document = CreateImageDocument();
    const CPtr<CFileImage> a = CreateFileImage(document, 0, file, 0);
    const CPtr<CFileImage> b = CreateFileImage(document, 1, file, 0);
    const CPtr<CFileImage> otherPage = CreateFileImage(document, 1, file, 1);
    const CPtr<CFileImage> otherObject = CreateFileImage(document, 1, again, 0);
    EXPECT_TRUE(a->IsSameImage(b));
    EXPECT_FALSE(a->IsSameImage(otherPage));
    EXPECT_FALSE(a->IsSameImage(otherObject));
    EXPECT_TRUE(a->IsValid());
    // Only the primary image has a mask.
    EXPECT_TRUE(IsInternalError([&] { a->GetMaskImage(); }));
}

TEST_F(FileImages, LiveInOneListThatTheLastOneDeletes)
{
    const CPicture page = Strokes(16, 8, 3);
    CPtr<CFileObject> file = DiskPage("list.tif", page, 1, IC_CCITTFax4, k300);
    CPtr<CFileObject> moved = CreateDiskFileObject(UPath("list.tif"));
    EXPECT_FALSE(HasFileImageList());
    {
        CPtr<CImageDocument> document = DocumentOver(file, 0, 0, -1, UPath("list.tif"));
        EXPECT_TRUE(HasFileImageList());
        MoveFileImages(file, moved);
        auto* working = dynamic_cast<CFileImage*>(document->GetWorkingImage().Get());
        EXPECT_EQ(working->GetFileObject(), moved.Get());
        EXPECT_NE(working->GetImageFile(), nullptr);
        EXPECT_EQ(Pixels(ReadRect(*working, CRect(0, 0, 16, 8)), 16, 8).bytes, page.bytes);
    }
    EXPECT_FALSE(HasFileImageList());
    CPtr<CImageDocument> document = DocumentOver(file, 0, 0, -1, UPath("list.tif"));
    EXPECT_TRUE(HasFileImageList());
}

TEST_F(FileImages, ALosslessColourPageDecodesWithTheWholeBlackAndWhitePage)
{
    const CPicture colour = ColourPage(96, 70);
    CPtr<CFileObject> source = CreateMemoryFileObject();
    PreparedPageTesting::WritePage(source, colour, PF_RGB, IC_None, k300, false);
    std::unique_ptr<CImageFile> sourcePage(OpenImageFileForReading(source, 0, false));
    CPreparationParameters p;
    p.colorCompression = 1;
    CPtr<CFileObject> prepared = CreateDiskFileObject(UPath("lossless.tif"));
    CreateSystemImageFromPage(*sourcePage, k300, prepared, p, nullptr, nullptr, true);

    std::unique_ptr<CImageFile> bw(OpenImagePage(prepared, 0, 0, false));
    std::unique_ptr<CImageFile> coloured(OpenImagePage(prepared, 1, 0, false));
    ASSERT_EQ(coloured->compression, IC_Lossless);
    const CPicture layer = PreparedPageTesting::ReadPage(*bw);
    const CPicture whole = PreparedPageTesting::ReadPage(*coloured, &layer);

    CPtr<CImageDocument> document = DocumentOver(prepared, 0, 1, -1, UPath("lossless.tif"));
    CImage& primary = *ImageOf(document->GetPrimaryImage());
    for (const CRect rect : {CRect(0, 0, 96, 70), CRect(0, 33, 96, 61), CRect(10, 20, 50, 21)}) {
        SCOPED_TRACE(rect.top);
        EXPECT_EQ(ReadRect(primary, rect), Cut(whole, rect).bytes);
    }
}

// ------------------------------------------------------------ memory kinds

namespace {

class MemoryImages : public CDocumentTest {};

CMemoryImageDescription Packed(int width, int height, int stride, int dpi = 300)
{
    CMemoryImageDescription r;
    r.format = 1;
    r.width = width;
    r.height = height;
    r.lineStride = stride;
    r.xResolution = r.yResolution = dpi;
    return r;
}

// Rows of 1-bit pixels a stride apart, the padding black.
TBytes PackedRows(const CPicture& p, int stride)
{
    const TBytes rows = PreparedPageTesting::BitmapRows(p);
    const int bytes = (p.width + 7) / 8;
    TBytes out;
    for (int y = 0; y < p.height; ++y) {
        out.insert(out.end(), rows.begin() + y * bytes, rows.begin() + (y + 1) * bytes);
        out.insert(out.end(), static_cast<std::size_t>(stride - bytes), 0xFF);
    }
    return out;
}

// Hands the bytes out in blocks and counts its calls.
class CCountedBlocks : public IMemoryImageCallback {
public:
    explicit CCountedBlocks(TBytes data) : m_data(std::move(data)) {}
    void GetNextData(const void*& data, int& count) override
    {
        ++calls;
        count = static_cast<int>(std::min<std::size_t>(100, m_data.size() - m_position));
        data = m_data.data() + m_position;
        m_position += static_cast<std::size_t>(count);
    }
    void Rewind() { m_position = 0; }
    int calls = 0;

private:
    TBytes m_data;
    std::size_t m_position = 0;
};

CImageSource Buffer(const CMemoryImageDescription& record, const void* data)
{
    CImageSource s;
    s.kind = CImageSource::Memory;
    s.record = record;
    s.data = data;
    return s;
}

} // namespace

TEST_F(MemoryImages, PackedLinesAreReadUpToTheirWidthAndThePaddingSkipped)
{
    const CPicture picture = Strokes(1000, 3, 4);
    const TBytes rows = PackedRows(picture, 128);
    CPtr<CImageDocument> document = DocumentOver(Buffer(Packed(1000, 3, 128), rows.data()));
    CImage& image = *ImageOf(document->GetImage());
    EXPECT_EQ(Pixels(ReadRect(image, CRect(0, 0, 1000, 3)), 1000, 3).bytes, picture.bytes);
    EXPECT_EQ(image.GetDataSize(), 375);
    EXPECT_FALSE(document->IsBoundToFile());

    // Too short a stride shows when the image is read.
    CPtr<CImageDocument> narrow = DocumentOver(Buffer(Packed(1000, 3, 124), rows.data()));
    EXPECT_TRUE(IsInternalError([&] { delete ImageOf(narrow->GetImage())->CreateReadPump(CRect(0, 0, 1, 1)); }));
}

TEST_F(MemoryImages, ARectangleIsCutFromTheWholePicture)
{
    const CPicture picture = Strokes(40, 30, 5);
    const TBytes lines = PreparedPageTesting::RunLengthLines(picture);
    CMemoryImageDescription record = Packed(40, 30, 0);
    record.format = 0;
    const CRect rect(10, 10, 20, 20);
    CPtr<CImageDocument> document = DocumentOver(Buffer(record, lines.data()));
    EXPECT_EQ(Pixels(ReadRect(*ImageOf(document->GetImage()), rect), 10, 10).bytes, Cut(picture, rect).bytes);
    CPtr<CImageDocument> bytesTooWide = DocumentOver(Buffer(record, lines.data()));
    EXPECT_TRUE(IsInternalError([&] { delete ImageOf(bytesTooWide->GetImage())->CreateReadPump(CRect(35, 0, 41, 2)); }));

    // The callback's blocks give the same.
    CCountedBlocks blocks(lines);
    CImageSource source;
    source.kind = CImageSource::MemoryCallback;
    source.record = record;
    source.callback = &blocks;
    CPtr<CImageDocument> called = DocumentOver(source);
    EXPECT_EQ(Pixels(ReadRect(*ImageOf(called->GetImage()), rect), 10, 10).bytes, Cut(picture, rect).bytes);
    EXPECT_GT(blocks.calls, 0);
}

TEST_F(MemoryImages, RecordsAreCheckedWhenTheImageIsMade)
{
    const TBytes data(64, 0);
    struct {
        const char* name;
        CMemoryImageDescription record;
        bool accepted;
    } cases[] = {
        {"300 by 300", Packed(8, 8, 1), true},
        {"300 by 200", [] { auto r = Packed(8, 8, 1); r.yResolution = 200; return r; }(), false},
        {"run-length lines of 8 bits", [] { auto r = Packed(8, 8, 1); r.format = 0; r.bitsPerSample = 8; return r; }(), true},
        {"packed lines of 8 bits", [] { auto r = Packed(8, 8, 1); r.bitsPerSample = 8; return r; }(), false},
        {"no width", Packed(0, 8, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPtr<CImageDocument> document = CreateImageDocument();
        EXPECT_EQ(!IsInternalError([&] { document->SetSourceImages(Buffer(c.record, data.data())); }), c.accepted);
    }
    CPtr<CImageDocument> document = CreateImageDocument();
    EXPECT_TRUE(IsInternalError([&] { document->SetSourceImages(Buffer(Packed(8, 8, 1), nullptr)); }));
}

TEST_F(MemoryImages, BitmapsAndDibsOfOneBitAreRead)
{
    const CPicture picture = Strokes(21, 9, 6);
    const TBytes rows = PreparedPageTesting::BitmapRows(picture);
    const int stride = DibStride(21, 1);
    TBytes padded;
    for (int y = 0; y < 9; ++y) {
        padded.insert(padded.end(), rows.begin() + y * 3, rows.begin() + (y + 1) * 3);
        padded.insert(padded.end(), static_cast<std::size_t>(stride - 3), 0);
    }
    std::unique_ptr<CDibBitmap> bitmap(CreateDibSectionBitmap(NObj::CSize(21, 9), 1, 300, 300, padded.data(), stride,
                                                              false));
    CImageSource source;
    source.kind = CImageSource::Bitmap;
    source.bitmap = bitmap.get();
    source.resolution = 200;
    CPtr<CImageDocument> document = DocumentOver(source);
    CImage& image = *ImageOf(document->GetImage());
    EXPECT_EQ(image.GetResolution(), 200);
    EXPECT_EQ(Pixels(ReadRect(image, CRect(0, 0, 21, 9)), 21, 9).bytes, picture.bytes);

    // The same bitmap as a packed DIB block.
    TBytes dib = bitmap->Info();
    dib.insert(dib.end(), bitmap->Bits(), bitmap->Bits() + bitmap->BitsSize());
    CImageSource packed;
    packed.kind = CImageSource::Dib;
    packed.dib = CPackedDib{dib.data(), dib.size()};
    packed.resolution = 300;
    CPtr<CImageDocument> fromDib = DocumentOver(packed);
    EXPECT_EQ(Pixels(ReadRect(*ImageOf(fromDib->GetImage()), CRect(3, 2, 12, 9)), 9, 7).bytes,
              Cut(picture, CRect(3, 2, 12, 9)).bytes);
    EXPECT_TRUE(ImageOf(fromDib->GetImage())->IsSameImage(ImageOf(fromDib->GetPrimaryImage())));
    EXPECT_FALSE(ImageOf(fromDib->GetImage())->IsSameImage(&image));

    std::unique_ptr<CDibBitmap> colour(new CDibBitmap(NObj::CSize(4, 4), 24, 300, 300, true));
    source.bitmap = colour.get();
    CPtr<CImageDocument> refused = CreateImageDocument();
    EXPECT_TRUE(IsInternalError([&] { refused->SetSourceImages(source); }));
}

TEST_F(MemoryImages, GoingAwayLeavesTheCallersDataAlone)
{
    const CPicture picture = Strokes(30, 4, 7);
    const TBytes lines = PreparedPageTesting::RunLengthLines(picture);
    const TBytes kept = lines;
    CCountedBlocks blocks(lines);
    CMemoryImageDescription record = Packed(30, 4, 0);
    record.format = 0;
    {
        CPtr<CImageDocument> document = DocumentOver(Buffer(record, lines.data()));
        CImageSource source;
        source.kind = CImageSource::MemoryCallback;
        source.record = record;
        source.callback = &blocks;
        CPtr<CImageDocument> called = DocumentOver(source);
        EXPECT_TRUE(IsInternalError([&] { ImageOf(called->GetImage())->GetMaskImage(); }));
    }
    EXPECT_EQ(blocks.calls, 0);
    EXPECT_EQ(lines, kept);
    EXPECT_EQ(GetImageHeap().BlockCount(), 0);
}

namespace {

// Gathers what a region read-out delivers.
class CGathered : public ITransferCallback {
public:
    void Transfer(const void* data, int count) override
    {
        const auto* b = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), b, b + count);
    }
    TBytes bytes;
};

class ReadRegions : public CDocumentTest {
protected:
    // A page whose parameters give the skew.
    CPtr<IImage> Page(const CPicture& p, int format, int num = 0, int den = 1)
    {
        CPtr<CFileObject> file = DiskPage("page.tif", p, format, format == PF_RLE ? IC_CCITTFax4 : IC_None, k300);
        CNimboImageParams params;
        params.skew = CSkewFraction{num, den};
        WritePrivateTags(file, params, nullptr, nullptr);
        m_document = DocumentOver(file, 0, 0, -1, UPath("page.tif"));
        return m_document->GetImage();
    }

    static CPtr<IRegion> RegionOf(std::initializer_list<CRect> rects)
    {
        CPtr<IRegion> region = NObj::CreateObject<IRegion>(u"Region");
        for (const CRect& r : rects)
            region->AddRect(r);
        return region;
    }

    static TBytes Read(IImage& image, IRegion* region, int flags, int dustLevel = 0, TColor background = 0xFFFFFF)
    {
        CGathered gathered;
        image.ReadRegion(region, &gathered, flags, dustLevel, background);
        return gathered.bytes;
    }

    CPtr<CImageDocument> m_document;
};

CPicture Filled(int width, int height, std::initializer_list<uint8_t> pixel)
{
    CPicture p{width, height, static_cast<int>(pixel.size()), {}};
    for (int i = 0; i < width * height; ++i)
        p.bytes.insert(p.bytes.end(), pixel.begin(), pixel.end());
    return p;
}

} // namespace

TEST_F(ReadRegions, ArgumentsAreCheckedBeforeTheDocumentLink)
{
    CPtr<IImage> image = Page(Black(40, 20), PF_RLE);
    CGathered gathered;
    const CPtr<IRegion> inside = RegionOf({CRect(0, 0, 10, 10)});
    const std::pair<const char*, std::function<void()>> broken[] = {
        {"empty region", [&] { image->ReadRegion(RegionOf({}), &gathered, 0, 0, 0); }},
        {"outside", [&] { image->ReadRegion(RegionOf({CRect(35, 0, 41, 5)}), &gathered, 0, 0, 0); }},
        {"negative dust level", [&] { image->ReadRegion(inside, &gathered, 0, -1, 0); }},
        {"no callback", [&] { image->ReadRegion(inside, nullptr, 0, 0, 0); }},
    };
    m_document->DetachImages();
    for (const auto& [name, call] : broken)
        EXPECT_TRUE(IsInternalError(call)) << name;
    EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_DOCUMENT_IS_DELETED_OR_MODIFIED, [&] { Read(*image, inside, 0); }));
    EXPECT_TRUE(gathered.bytes.empty());
}

TEST_F(ReadRegions, LinesFromColumnZeroAreWhiteOnTheLeftOrBlackBeyondTheScan)
{
    struct {
        const char* name;
        CPicture page;
        int format;
        TBytes left, right; // a pixel before column 100 and one after
    } cases[] = {
        {"black and white", Black(300, 40), PF_RLE, {0}, {1}},
        {"grey", Filled(300, 40, {100}), PF_Gray8, {255}, {100}},
        {"colour", Filled(300, 40, {10, 200, 30}), PF_RGB, {0, 0, 0}, {10, 200, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPtr<IImage> image = Page(c.page, c.format);
        const CPtr<IRegion> region = RegionOf({CRect(100, 10, 200, 20)});
        const TBytes bytes = Read(*image, region, 0x4);
        const CPicture read = c.format == PF_RLE ? Pixels(bytes, 200, 10) : CPicture{200, 10, c.page.samples, bytes};
        ASSERT_EQ(read.bytes.size(), std::size_t(200 * 10 * c.page.samples));
        for (const int x : {0, 99, 100, 199}) {
            const uint8_t* p = read.At(x, 9);
            EXPECT_EQ(TBytes(p, p + c.page.samples), x < 100 ? c.left : c.right) << x;
        }
        EXPECT_EQ(region->GetBoundingRect(), CRect(100, 10, 200, 20));
    }
}

TEST_F(ReadRegions, OutsideTheRegionIsTheBackgroundAndBeyondTheScanBlack)
{
    // Two boxes: the gap between them in their bounding box takes the fill.
    const CPtr<IRegion> two = RegionOf({CRect(0, 0, 10, 10), CRect(20, 0, 30, 10)});
    CPtr<IImage> grey = Page(Filled(1000, 800, {100}), PF_Gray8);
    const CPicture g{30, 10, 1, Read(*grey, two, 0, 0, 0x0000FF)};
    EXPECT_EQ(*g.At(5, 5), 100);
    EXPECT_EQ(*g.At(15, 5), 255 - 76); // red's grey, as darkness
    CPtr<IImage> colour = Page(Filled(40, 10, {10, 200, 30}), PF_RGB);
    const CPicture c{30, 10, 3, Read(*colour, two, 0, 0, 0x0000FF)};
    EXPECT_EQ(TBytes(c.At(15, 5), c.At(15, 5) + 3), (TBytes{255, 0, 0}));
    EXPECT_EQ(TBytes(c.At(25, 5), c.At(25, 5) + 3), ReadRect(*ImageOf(colour), CRect(25, 5, 26, 6), PF_RGB));

    // Deskewed by -199/2000 the scan is 920 x 709 inside 1000 x 800: the
    // bottom right corner lies beyond it, the middle of the page inside.
    CPtr<IImage> skewed = Page(Filled(1000, 800, {100}), PF_Gray8, -199, 2000);
    const CPicture s{1000, 800, 1, Read(*skewed, RegionOf({CRect(0, 0, 1000, 800)}), 0)};
    EXPECT_EQ(*s.At(999, 799), 255);
    EXPECT_EQ(*s.At(500, 400), 100);
}

TEST_F(ReadRegions, DustIsFilteredAtLevelOneWithFlagTwoAndNotAtLevelZero)
{
    CPicture page{60, 30, 1, TBytes(60 * 30, 0)};
    page.bytes[10 * 60 + 10] = 1; // an isolated point
    for (int y = 20; y < 24; ++y)
        for (int x = 40; x < 44; ++x)
            page.bytes[static_cast<std::size_t>(y) * 60 + x] = 1;
    CPtr<IImage> image = Page(page, PF_RLE);
    const CPtr<IRegion> whole = RegionOf({CRect(0, 0, 60, 30)});
    struct {
        int flags, level;
        bool pointKept;
    } cases[] = {{0x2, 0, false}, {0, 0, true}, {0, 1, false}, {0x2, 3, false}};
    for (const auto& c : cases) {
        const CPicture read = Pixels(Read(*image, whole, c.flags, c.level), 60, 30);
        EXPECT_EQ(*read.At(10, 10), c.pointKept ? 1 : 0) << c.flags << " " << c.level;
        EXPECT_EQ(*read.At(41, 21), 1);
    }
}

TEST_F(ReadRegions, FlagEightGivesGreyFromColourAndLeavesBlackAndWhiteAlone)
{
    const CRect box(3, 2, 30, 12);
    CPtr<IImage> colour = Page(ColourPage(40, 20), PF_RGB);
    const TBytes grey = Read(*colour, RegionOf({box}), 0x8);
    EXPECT_EQ(grey, ReadRect(*ImageOf(colour), box, PF_Gray8));
    EXPECT_EQ(grey.size(), std::size_t(27 * 10));

    CPtr<IImage> page = Page(Strokes(40, 20, 5), PF_RLE);
    EXPECT_EQ(Read(*page, RegionOf({box}), 0x8), Read(*page, RegionOf({box}), 0));
    // Inverted, the strokes turn white.
    const CPicture plain = Pixels(Read(*page, RegionOf({box}), 0), 27, 10);
    const CPicture inverted = Pixels(Read(*page, RegionOf({box}), 0x1), 27, 10);
    for (std::size_t i = 0; i < plain.bytes.size(); ++i)
        EXPECT_EQ(inverted.bytes[i], 1 - plain.bytes[i]) << i;
}

TEST(ReadRegionFormat, FollowsTheColourClassAndTheGreyFlag)
{
    struct {
        int pump, flags, format;
    } cases[] = {{PF_RLE, 0, PF_RLE}, {PF_RLE, 0x8, PF_RLE}, {PF_BlackWhite, 0, PF_RLE}, {PF_Gray8, 0, PF_Gray8},
                 {PF_Gray4, 0x8, PF_Gray8}, {PF_YCC, 0, PF_RGB}, {PF_RGB, 0x8, PF_Gray8}};
    for (const auto& c : cases)
        EXPECT_EQ(ChooseReadRegionFormat(c.pump, c.flags), c.format) << c.pump << " " << c.flags;
    EXPECT_EQ(ReadRegionFillPixel(PF_Gray8, 0xFFFFFF)[0], 0);
    EXPECT_TRUE(IsInternalError([] { ReadRegionFillPixel(PF_RLE, 0); }));
}
