// Output requests of an image: files of every offered save type decoded by
// independent readers, scaled saves, bitmap sizes and depths, the division
// into groups read once each, and the rules of the out arrays.
#include "DocumentTestSupport.h"

#include "BitmapInMemory.h"
#include "DebugOptions.h"
#include "FileFormats.h"
#include "OutputRequests.h"

#include "BitmapTools.h"

#include <sys/stat.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>

using namespace DocumentTesting;
using NObj::CPtr;
using NObj::CRect;
using NObj::rational;

namespace {

// What /usr/bin/python3 with python3-pil sees in a file: its size, its
// resolution and its pixels as 8-bit grey or RGB.
struct CDecoded {
    int width = -1;
    int height = -1;
    int dpi = -1;
    TBytes pixels;
};

CDecoded DecodeWithPil(const std::string& path, bool colour)
{
    const std::string script =
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "dpi = round(im.info.get('dpi', (-1, -1))[0])\nim = im.convert(sys.argv[2])\n"
        "sys.stdout.buffer.write(('%d %d %d\\n' % (im.size[0], im.size[1], dpi)).encode())\n"
        "sys.stdout.buffer.write(im.tobytes())\n";
    const std::string command =
        "/usr/bin/python3 -c \"" + script + "\" '" + path + "' " + (colour ? "RGB" : "L") + " 2>/dev/null";
    CDecoded d;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return d;
    if (std::fscanf(pipe, "%d %d %d", &d.width, &d.height, &d.dpi) == 3 && std::fgetc(pipe) == '\n') {
        uint8_t buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            d.pixels.insert(d.pixels.end(), buffer, buffer + n);
    }
    pclose(pipe);
    return d;
}

bool HavePil()
{
    static const bool have = std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
    return have;
}

// A TIFF written by libtiff in strips of the given height: 8-bit grey
// (darkness given as brightness) or RGB, deflated.
void WriteTiff(const std::string& path, const CPicture& p, int rowsPerStrip)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, p.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, p.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    for (int y = 0; y < p.height; ++y) {
        TBytes row(p.At(0, y), p.At(0, y) + p.width * p.samples);
        if (p.samples == 1)
            for (uint8_t& b : row)
                b = static_cast<uint8_t>(255 - b);
        TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(tiff);
}

CPicture Black(int width, int height)
{
    return CPicture{width, height, 1, TBytes(static_cast<std::size_t>(width) * height, 1)};
}

CPicture Gradient(int width, int height)
{
    CPicture p{width, height, 1, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.bytes.push_back(static_cast<uint8_t>((x * 7 + y * 13) % 256));
    return p;
}

CPicture Colours(int width, int height)
{
    CPicture p{width, height, 3, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (const int c : {x * 9 % 256, y * 11 % 256, (x + y) * 5 % 256})
                p.bytes.push_back(static_cast<uint8_t>(c));
    return p;
}

// The page as an 8-bit brightness or RGB picture, as a decoder gives it.
TBytes Expected(const CPicture& page, int format, bool colour)
{
    TBytes out;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const uint8_t* p = page.At(x, y);
            uint8_t rgb[3] = {p[0], p[0], p[0]};
            if (format == PF_RLE)
                rgb[0] = rgb[1] = rgb[2] = p[0] ? 0 : 255;
            else if (format == PF_Gray8)
                rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(255 - p[0]);
            else
                std::copy(p, p + 3, rgb);
            if (colour)
                out.insert(out.end(), rgb, rgb + 3);
            else
                out.push_back(static_cast<uint8_t>((77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2]) >> 8));
        }
    return out;
}

// The largest and the mean difference of two pictures of one size.
std::pair<int, double> Difference(const TBytes& a, const TBytes& b)
{
    int largest = 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        largest = std::max(largest, d);
        sum += d;
    }
    return {largest, a.empty() ? 0 : sum / double(a.size())};
}

bool Jpeg(int type)
{
    return type == iftJpeg || type == iftJpegColor || type == iftTiffGreyJpeg || type == iftTiffColorJpeg;
}

bool Jpeg2000(int type)
{
    return type == iftJpeg2000Grey || type == iftJpeg2000Color;
}

int Mean(const TBytes& bytes)
{
    int64_t sum = 0;
    for (const uint8_t b : bytes)
        sum += b;
    return bytes.empty() ? -1 : int(sum / int64_t(bytes.size()));
}

TBytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

// Counts the reads of the page: each is one decoding of its strips.
class CCountingFileImage : public CFileImage {
public:
    CPump* CreateReadPump(const CRect& rect) override
    {
        reads.push_back(rect);
        return CFileImage::CreateReadPump(rect);
    }
    std::vector<CRect> reads;
};

class OutputRequests : public CDocumentTest {
protected:
    void TearDown() override
    {
        DebugOptions::ShowFullColorBitmap.Set(false);
        DebugOptions::AlwaysDivideMultipleRequest.Set(false);
        CDocumentTest::TearDown();
    }

    CPtr<IImage> Page(const std::string& name, const CPicture& p, int format)
    {
        CPtr<CFileObject> file = DiskPage(name, p, format, format == PF_RLE ? IC_CCITTFax4 : IC_None, k300);
        m_documents.push_back(DocumentOver(file, 0, 0, -1, UPath(name)));
        return m_documents.back()->GetImage();
    }

    static CPtr<IImageModification> Modification(const CRect& area, rational scale = rational(1))
    {
        CPtr<IImageModification> m = NObj::CreateObject<IImageModification>(u"ImageModification");
        CPtr<IRegion> region = NObj::CreateObject<IRegion>(u"Region");
        region->SetRect(area);
        m->SetRegion(region);
        m->SetScale(scale);
        return m;
    }

    void Save(IImage& image, const std::vector<std::pair<std::string, CPtr<IImageModification>>>& files, int type)
    {
        NObj::CArray<CImageSaveRequest> requests;
        for (const auto& [name, modification] : files)
            requests.Add(CImageSaveRequest{UPath(name), static_cast<TImageFileType>(type), modification, nullptr});
        image.Save(requests);
    }

    std::vector<CPtr<CImageDocument>> m_documents;
};

} // namespace

TEST_F(OutputRequests, AWholePageIsSavedUnchangedInEveryOfferedType)
{
    if (!HavePil())
        GTEST_SKIP() << "python3-pil is missing: the independent decoder is missing";
    const struct {
        const char* name;
        CPicture page;
        int format;
    } pages[] = {
        {"black and white", Strokes(37, 23, 4), PF_RLE},
        {"grey", Gradient(37, 23), PF_Gray8},
        {"colour", Colours(37, 23), PF_RGB},
    };
    for (const auto& page : pages) {
        CPtr<IImage> image = Page("page.tif", page.page, page.format);
        for (int i = 0; i < kSaveFormatCount; ++i) {
            const int type = GetSaveFileFormat(i).GetSaveType();
            if (page.format != PF_RLE && IsBlackWhiteFileType(type))
                continue;
            SCOPED_TRACE(std::string(page.name) + ", type " + std::to_string(type));
            const std::string name = "saved" + std::to_string(type) + "." + NObj::Testing::Utf8(GetSaveFileFormat(i).GetExtension());
            Save(*image, {{name, nullptr}}, type);
            const bool colour = IsColorFileType(type);
            const CDecoded d = DecodeWithPil(Path(name), colour);
            ASSERT_EQ(d.width, 37);
            ASSERT_EQ(d.height, 23);
            if (!Jpeg2000(type)) {
                EXPECT_EQ(d.dpi, 300);
            }
            const TBytes expected = Expected(page.page, page.format, colour);
            const auto [largest, mean] = Difference(d.pixels, expected);
            ASSERT_EQ(d.pixels.size(), std::size_t(37 * 23 * (colour ? 3 : 1)));
            if (Jpeg(type)) {
                EXPECT_LT(mean, 20.0);
            } else if (Jpeg2000(type)) {
                // At the writer's rates a small busy page keeps little more
                // than its brightness.
                EXPECT_NEAR(Mean(d.pixels), Mean(expected), 12);
            } else {
                // Lossless: every sample as it went in, colour into grey by
                // the library's weighting.
                EXPECT_EQ(largest, 0);
            }
        }
    }
}

TEST_F(OutputRequests, HalfScaleHalvesTheSizeRoundedUpAndTheResolution)
{
    CPtr<IImage> image = Page("page.tif", Gradient(37, 23), PF_Gray8);
    Save(*image, {{"half.tif", Modification(CRect(0, 0, 37, 23), rational(1, 2))}}, iftTiffGrey);
    TIFF* tiff = TIFFOpen(Path("half.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint32_t width = 0, height = 0;
    float x = 0, y = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y);
    TIFFClose(tiff);
    EXPECT_EQ(width, 19u);
    EXPECT_EQ(height, 12u);
    EXPECT_EQ(x, 150.0f);
    EXPECT_EQ(y, 150.0f);
    // An area of the page: its own size.
    Save(*image, {{"part.tif", Modification(CRect(5, 3, 25, 13))}}, iftTiffGrey);
    tiff = TIFFOpen(Path("part.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    uint16_t photometric = 0;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TBytes row(width);
    TIFFReadScanline(tiff, row.data(), 2, 0);
    TIFFClose(tiff);
    EXPECT_EQ(width, 20u);
    EXPECT_EQ(height, 10u);
    const uint8_t darkness = Gradient(37, 23).At(9, 5)[0];
    EXPECT_EQ(row[4], photometric == PHOTOMETRIC_MINISWHITE ? darkness : 255 - darkness);
}

TEST_F(OutputRequests, AFailedSaveLeavesTheOldFileAsItWas)
{
    CPtr<IImage> image = Page("page.tif", Black(8, 8), PF_RLE);
    Save(*image, {{"kept.tif", nullptr}}, iftTiffCCITTFax4);
    const TBytes before = FileBytes(Path("kept.tif"));
    CPtr<IImage> grey = Page("grey.tif", Gradient(8, 8), PF_Gray8);
    // A grey image cannot go into a black-and-white file type.
    EXPECT_TRUE(IsInternalError([&] { Save(*grey, {{"kept.tif", nullptr}}, iftTiffCCITTFax4); }));
    EXPECT_EQ(FileBytes(Path("kept.tif")), before);
    // Nothing of the attempt stays beside it, and a saved file is not private.
    for (const auto& entry : std::filesystem::directory_iterator(Path("")))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    std::ofstream(Path("plain.bin")) << "x";
    struct stat saved {}, plain {};
    ASSERT_EQ(stat(Path("kept.tif").c_str(), &saved), 0);
    ASSERT_EQ(stat(Path("plain.bin").c_str(), &plain), 0);
    EXPECT_EQ(saved.st_mode & 0777, plain.st_mode & 0777);
    EXPECT_TRUE(IsInternalError([&] { Save(*grey, {}, iftTiffGrey); }));
}

// The second target is a folder: moving the written file over it fails after
// the first target was replaced. Every target is as it was, and nothing of
// the attempt stays.
TEST_F(OutputRequests, ASaveOfSeveralFilesThatFailsAtALaterTargetLeavesEveryOldTargetIntact)
{
    CPtr<IImage> image = Page("page.tif", Black(8, 8), PF_RLE);
    Save(*image, {{"first.tif", nullptr}}, iftTiffCCITTFax4);
    Save(*image, {{"third.tif", nullptr}}, iftTiffBlackWhite);
    const TBytes first = FileBytes(Path("first.tif")), third = FileBytes(Path("third.tif"));
    std::filesystem::create_directory(Path("folder.tif"));
    std::ofstream(Path("folder.tif/inside")) << "x";
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(Path("")))
            found.insert(entry.path().filename().string());
        return found;
    };
    const std::set<std::string> before = names();
    CPtr<IImage> other = Page("other.tif", Strokes(8, 8, 9), PF_RLE);
    const std::vector<std::vector<std::string>> orders = {{"first.tif", "folder.tif", "third.tif"},
                                                          {"folder.tif", "first.tif", "third.tif"},
                                                          {"first.tif", "third.tif", "folder.tif"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0] + " " + order[1] + " " + order[2]);
        std::vector<std::pair<std::string, CPtr<IImageModification>>> files;
        for (const std::string& name : order)
            files.push_back({name, nullptr});
        bool failed = false;
        try {
            Save(*other, files, iftTiffCCITTFax4);
        } catch (NObj::CException* e) {
            failed = true;
            e->Delete();
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(FileBytes(Path("first.tif")), first);
        EXPECT_EQ(FileBytes(Path("third.tif")), third);
        EXPECT_TRUE(std::filesystem::is_directory(Path("folder.tif")));
        EXPECT_TRUE(std::filesystem::exists(Path("folder.tif/inside")));
        std::set<std::string> after = names();
        after.erase("other.tif");
        EXPECT_EQ(after, before);
    }
}

TEST_F(OutputRequests, BitmapSizesFollowTheAreaTheScaleAndTheFlags)
{
    CPtr<IImage> page = Page("big.tif", Black(1001, 2001), PF_RLE);
    // Never read: only its size counts.
    WriteTiff(Path("colour.tif"), CPicture{3000, 3000, 3, TBytes(3000 * 3000 * 3, 200)}, 3000);
    CPtr<CFileObject> file = CreateDiskFileObject(UPath("colour.tif"));
    m_documents.push_back(DocumentOver(file, 0, 0, -1, UPath("colour.tif")));
    CPtr<IImage> colour = m_documents.back()->GetImage();
    struct {
        const char* name;
        IImage* image;
        rational scale;
        int flags;
        bool fullColour;
        int64_t size;
    } cases[] = {
        {"1/1", page, rational(1), 0, false, 256'128},
        {"no pixel buffer", page, rational(1), BF_NoPixelBuffer, false, 0},
        {"smooth at 1/2", page, rational(1, 2), BF_SmoothReduced, false, 252'252},
        {"smooth at 1/2, full colour", page, rational(1, 2), BF_SmoothReduced, true, 64 * 1001},
        {"smooth at 1/1", page, rational(1), BF_SmoothReduced, false, 256'128},
        {"colour 10/1", colour, rational(10), 0, false, 2'700'000'000},
        {"reduced colour", colour, rational(1), BF_ReducedColor, false, 6000 * 3000},
        {"reduced colour, full colour", colour, rational(1), BF_ReducedColor, true, 9000 * 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DebugOptions::ShowFullColorBitmap.Set(c.fullColour);
        const CRect area(0, 0, c.image->GetWidth(), c.image->GetHeight());
        EXPECT_EQ(c.image->GetBitmapSize(Modification(area, c.scale), c.flags), c.size);
    }
    DebugOptions::ShowFullColorBitmap.Set(false);
    EXPECT_EQ(page->GetBitmapSize(nullptr, 0), 256'128);
    // Branch pipes hold four times their area's bytes, in bounds.
    EXPECT_EQ(BranchPipeSize(PF_RLE, 10, 10), 1024);
    EXPECT_EQ(BranchPipeSize(PF_Gray8, 100, 10), 4000);
    EXPECT_EQ(BranchPipeSize(PF_RGB, 30000, 30000), 0x80000);
}

TEST_F(OutputRequests, BitmapsHaveTheDepthOfTheirFlagsAndTheSizeGetBitmapSizeTold)
{
    CPtr<IImage> colour = Page("colour.tif", Colours(30, 10), PF_RGB);
    CPtr<IImage> page = Page("page.tif", Strokes(30, 10, 6), PF_RLE);
    struct {
        const char* name;
        IImage* image;
        int flags;
        bool fullColour;
        rational scale;
        int depth;
    } cases[] = {
        {"colour", colour, 0, false, rational(1), 24},
        {"reduced colour", colour, BF_ReducedColor, false, rational(1), 16},
        {"reduced colour, full colour", colour, BF_ReducedColor, true, rational(1), 24},
        {"black and white", page, 0, false, rational(1), 1},
        {"smooth at 1/2", page, BF_SmoothReduced, false, rational(1, 2), 4},
        {"smooth at 1/2, full colour", page, BF_SmoothReduced, true, rational(1, 2), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DebugOptions::ShowFullColorBitmap.Set(c.fullColour);
        const CPtr<IImageModification> m = Modification(CRect(0, 0, 30, 10), c.scale);
        NObj::CArray<CImageBitmapRequest> requests;
        requests.Add(CImageBitmapRequest{m, c.flags, nullptr});
        NObj::CArray<CDibBitmap*> bitmaps;
        c.image->CreateBitmaps(requests, bitmaps);
        ASSERT_EQ(bitmaps.Size(), 1);
        std::unique_ptr<CDibBitmap> bitmap(bitmaps[0]);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->Header().biBitCount, c.depth);
        EXPECT_EQ(int64_t(bitmap->BitsSize()), c.image->GetBitmapSize(m, c.flags));

        NObj::CArray<CImageMemoryBitmapRequest> memoryRequests;
        memoryRequests.Add(CImageMemoryBitmapRequest{m, c.flags});
        NObj::CArray<CPtr<IBitmapInMemory>> inMemory;
        c.image->CreateBitmapsInMemory(memoryRequests, inMemory);
        ASSERT_EQ(inMemory.Size(), 1);
        EXPECT_EQ(int64_t(inMemory[0]->GetBufferSize()), c.image->GetBitmapSize(m, c.flags));
        std::unique_ptr<CDibBitmap> made(inMemory[0]->CreateBitmap());
        EXPECT_EQ(TBytes(made->Bits(), made->Bits() + made->BitsSize()),
                  TBytes(bitmap->Bits(), bitmap->Bits() + bitmap->BitsSize()));
    }
}

// The reading chain's line check hands bytes on in the unit both of its
// neighbours take, whatever the decoder before it delivers.
TEST_F(OutputRequests, GreyPagesOfEveryStripCodingDrawAsBitmaps)
{
    for (const int compression : {int(IC_None), int(IC_JPEG), int(IC_Deflate)}) {
        SCOPED_TRACE(compression);
        CPtr<CFileObject> file =
            DiskPage("grey" + std::to_string(compression) + ".tif", Gradient(64, 48), PF_Gray8, compression, k300);
        m_documents.push_back(DocumentOver(file, 0, 0, -1, UPath("grey.tif")));
        NObj::CArray<CImageBitmapRequest> requests;
        requests.Add(CImageBitmapRequest{});
        NObj::CArray<CDibBitmap*> bitmaps;
        m_documents.back()->GetPrimaryImage()->CreateBitmaps(requests, bitmaps);
        ASSERT_EQ(bitmaps.Size(), 1);
        std::unique_ptr<CDibBitmap> bitmap(bitmaps[0]);
        EXPECT_EQ(bitmap->Header().biBitCount, 8);
    }
}

TEST_F(OutputRequests, AnOutArrayHoldingAHandleIsAnInternalErrorAfterTheWork)
{
    CPtr<IImage> page = Page("page.tif", Strokes(30, 10, 6), PF_RLE);
    NObj::CArray<CImageBitmapRequest> requests;
    requests.Add(CImageBitmapRequest{Modification(CRect(0, 0, 10, 10)), 0, nullptr});
    requests.Add(CImageBitmapRequest{Modification(CRect(10, 0, 30, 5)), 0, nullptr});
    auto* old = new CDibBitmap(NObj::CSize(1, 1), 1, 300, 300, true);
    NObj::CArray<CDibBitmap*> bitmaps;
    bitmaps.Add(old);
    EXPECT_TRUE(IsInternalError([&] { page->CreateBitmaps(requests, bitmaps); }));
    ASSERT_EQ(bitmaps.Size(), 3);
    EXPECT_EQ(bitmaps[0], old);
    EXPECT_EQ(bitmaps[1]->Header().biWidth, 10);
    EXPECT_EQ(bitmaps[2]->Header().biWidth, 20);
    for (int i = 0; i < bitmaps.Size(); ++i)
        delete bitmaps[i];

    NObj::CArray<CImageMemoryBitmapRequest> memoryRequests;
    memoryRequests.Add(CImageMemoryBitmapRequest{nullptr, 0});
    NObj::CArray<CPtr<IBitmapInMemory>> inMemory;
    inMemory.Add(CPtr<IBitmapInMemory>());
    EXPECT_TRUE(IsInternalError([&] { page->CreateBitmapsInMemory(memoryRequests, inMemory); }));
    ASSERT_EQ(inMemory.Size(), 2);
    EXPECT_EQ(inMemory[1]->GetWidth(), 30);
    NObj::CArray<CImageBitmapRequest> none;
    NObj::CArray<CDibBitmap*> empty;
    EXPECT_TRUE(IsInternalError([&] { page->CreateBitmaps(none, empty); }));
}

TEST_F(OutputRequests, RequestsInOneStripAreReadOnceAndFarApartSeparately)
{
    WriteTiff(Path("strips.tif"), Gradient(200, 160), 16);
    CPtr<CFileObject> file = CreateDiskFileObject(UPath("strips.tif"));
    m_documents.push_back(DocumentOver(file, 0, 0, -1, UPath("strips.tif")));
    CPtr<CCountingFileImage> image(new CCountingFileImage);
    image->InitFromPage(m_documents.back(), 0, file, 0);
    ASSERT_EQ(image->GetImageFile()->GetBlockRows(), 16);

    const CPtr<IImageModification> a = Modification(CRect(10, 20, 50, 30));
    const CPtr<IImageModification> b = Modification(CRect(60, 18, 90, 31));
    const CPtr<IImageModification> far = Modification(CRect(10, 130, 50, 140));
    using TGroups = std::vector<std::vector<int>>;
    EXPECT_EQ(DivideRequests(*image, {a, b}), (TGroups{{0, 1}}));
    EXPECT_EQ(DivideRequests(*image, {a, far, b}), (TGroups{{0, 2}, {1}}));
    EXPECT_EQ(DivideRequests(*image, {a, nullptr, far}), (TGroups{{0, 1, 2}}));

    Save(*image, {{"a.tif", a}, {"b.tif", b}}, iftTiffGrey);
    EXPECT_EQ(image->reads, (std::vector<CRect>{CRect(10, 18, 90, 31)}));
    const TBytes together[2] = {FileBytes(Path("a.tif")),
                                FileBytes(Path("b.tif"))};
    image->reads.clear();
    Save(*image, {{"a.tif", a}, {"far.tif", far}}, iftTiffGrey);
    EXPECT_EQ(image->reads, (std::vector<CRect>{CRect(10, 20, 50, 30), CRect(10, 130, 50, 140)}));

    DebugOptions::AlwaysDivideMultipleRequest.Set(true);
    EXPECT_EQ(DivideRequests(*image, {a, b}), (TGroups{{0}, {1}}));
    image->reads.clear();
    Save(*image, {{"a.tif", a}, {"b.tif", b}}, iftTiffGrey);
    EXPECT_EQ(image->reads, (std::vector<CRect>{CRect(10, 20, 50, 30), CRect(60, 18, 90, 31)}));
    EXPECT_EQ(FileBytes(Path("a.tif")), together[0]);
    EXPECT_EQ(FileBytes(Path("b.tif")), together[1]);
}

TEST_F(OutputRequests, AMemoryImageMakesOneGroupWhateverTheAreas)
{
    static const TBytes rows(16 * 100, 0);
    CMemoryImageDescription record;
    record.format = 1;
    record.width = record.height = 100;
    record.lineStride = 16;
    record.xResolution = record.yResolution = 300;
    CImageSource source;
    source.kind = CImageSource::Memory;
    source.record = record;
    source.data = rows.data();
    m_documents.push_back(DocumentOver(source));
    CImage& image = *ImageOf(m_documents.back()->GetPrimaryImage());
    const std::vector<std::vector<int>> one = {{0, 1, 2}};
    EXPECT_EQ(DivideRequests(image, {Modification(CRect(0, 0, 5, 5)), Modification(CRect(0, 90, 5, 100)),
                                     Modification(CRect(50, 40, 60, 50))}),
              one);
}

TEST_F(OutputRequests, TheFormatParametersOfARequestReachItsWriter)
{
    CPtr<IImage> grey = Page("grey.tif", Gradient(40, 20), PF_Gray8);
    CPtr<IImage> colour = Page("colour.tif", Colours(40, 20), PF_RGB);
    CPtr<IJpegExtendedParams> params = NObj::CreateObject<IJpegExtendedParams>(u"JpegExtendedParams");
    params->SetQuality(30);
    params->SetAttributes(-1, 0x1);
    for (const auto& [image, type] : {std::pair{grey.Get(), iftTiffGreyJpeg}, std::pair{colour.Get(), iftTiffColorJpeg}}) {
        SCOPED_TRACE(type);
        NObj::CArray<CImageSaveRequest> requests;
        requests.Add(CImageSaveRequest{UPath("jpeg.tif"), type, nullptr, params});
        requests.Add(CImageSaveRequest{UPath("plain.tif"), type, nullptr, nullptr});
        image->Save(requests);
        for (const auto& [name, compression, quantiser] :
             {std::tuple{"jpeg.tif", COMPRESSION_OJPEG, 27}, std::tuple{"plain.tif", COMPRESSION_JPEG, -1}}) {
            TIFF* tiff = TIFFOpen(Path(name).c_str(), "r");
            ASSERT_NE(tiff, nullptr);
            uint16_t code = 0;
            TIFFGetField(tiff, TIFFTAG_COMPRESSION, &code);
            TIFFClose(tiff);
            EXPECT_EQ(code, compression) << name;
            // libjpeg's first luminance quantiser: 16 scaled by quality 30.
            const TBytes bytes = FileBytes(Path(name));
            int first = -1;
            for (std::size_t i = 0; i + 5 < bytes.size() && first < 0; ++i)
                if (bytes[i] == 0xFF && bytes[i + 1] == 0xDB)
                    first = bytes[i + 5];
            if (quantiser > 0)
                EXPECT_EQ(first, quantiser) << name;
            else
                EXPECT_NE(first, 27) << name;
        }
    }
}

TEST_F(OutputRequests, TheModificationsEditsShowInTheSavedFile)
{
    if (!HavePil())
        GTEST_SKIP() << "python3-pil is missing: the independent decoder is missing";
    CPtr<IImage> grey = Page("grey.tif", Gradient(40, 20), PF_Gray8);
    const CPtr<IImageModification> m = Modification(CRect(10, 5, 30, 15));
    CPtr<IRegion> box = NObj::CreateObject<IRegion>(u"Region");
    box->SetRect(CRect(12, 6, 14, 8));
    m->AddPaintRegion(box, 0x000000);
    Save(*grey, {{"painted.png", m}}, iftPngGrey);
    const CDecoded d = DecodeWithPil(Path("painted.png"), false);
    ASSERT_EQ(d.width, 20);
    ASSERT_EQ(d.height, 10);
    // The paint lands at (2, 1) of the area; the rest is the page.
    EXPECT_EQ(d.pixels[1 * 20 + 2], 0);
    EXPECT_EQ(d.pixels[5 * 20 + 5], 255 - *Gradient(40, 20).At(15, 10));
}
