// Preparing pages into the library's page layout: black-and-white, grey and
// colour sources through each entry, with the operations one by one and
// together, checked page by page in the prepared file, by libtiff where it
// can read it, and by measuring the prepared page again.

#include "SystemImageCreator.h"

#include "CalculateSkewPump.h"
#include "ImageToolsMessages.h"
#include "PageAccess.h"
#include "PumpBuilders.h"

#include "ImageLogTestSupport.h"
#include "PreparedPageSupport.h"
#include "SyntheticPage.h"

#include "PipeLineHelpers.h"

#include "Archive.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

using namespace PreparedPageTesting;
using NObj::CCheckException;
using NObj::CInternalError;
using NObj::CPtr;
using NObj::rational;
using PipeTesting::Caught;

namespace {

// Runs the page preparation on small generated pictures and reopens what it wrote to check page
// order, colour class, compression, size, pixels and tags. Most tests write a one-page TIFF into
// memory and pass it to the fixture's helper, which prepares page 0 into a second memory file and
// expects the tmp directory to be empty afterwards. Tests that need a page pair, a pump as source,
// a caller's record or an expected exception call the library directly. In the output the
// black-and-white page comes first, then a colour or grey page if one is kept, then the thumbnail
// if one was asked for. The random generators have fixed seeds, so a failing picture comes back on
// the next run.
const CImageResolution k300(300, 300);

// The operations as plain numbers.
constexpr int32_t kSkew = PIA_CorrectSkew, kMirror = PIA_Mirror, kGarbage = PIA_RemoveGarbage,
                  kDiscard = PIA_DiscardColors, kThumbnail = PPF_MakeThumbnail, kFilter = PPF_PreprocessFilter,
                  kAdjust = PPF_AdjustColors;

// Fields not set here keep the defaults of the parameter type. The mode selects how the colour
// page is stored: the table in the colour test expects compression 1 for mode 2, 11 for mode 1 and
// 7 for mode 0.
CPreparationParameters Parameters(int32_t flags, int mode = 2)
{
    CPreparationParameters p;
    p.flags = flags;
    p.colorCompression = mode;
    return p;
}

// The generator is seeded afresh on each call, so equal sizes and seeds give equal pictures and a
// test can compare against its own copy. One byte holds one pixel, 1 for black.
CPicture Strokes(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    return RandomPicture(random, width, height, 1, true);
}

// A page of text lines; colour pages tinted from its grey.
CPicture TextPage(int format, int width, int height, int dpi, double angle)
{
    CSyntheticPageOptions options;
    options.width = width;
    options.height = height;
    options.dpi = dpi;
    options.angle = angle;
    const CSyntheticPage page(options);
    // The grey values are darkness: 0 is white paper and 255 full ink. The colour branch below
    // therefore subtracts them from 255.
    const std::vector<uint8_t> grey = page.Grey();
    if (format == 1)
        return CPicture{width, height, 1, page.Pixels()};
    if (format == 9)
        return CPicture{width, height, 1, grey};
    CPicture p{width, height, 3, TBytes(3 * grey.size())};
    for (std::size_t i = 0; i < grey.size(); ++i) {
        // Each channel darkens by a different share, so ink is tinted while paper stays white.
        // Darkness 0 gives 255, 255, 255 and darkness 255 gives 0, 55, 135.
        p.bytes[3 * i] = static_cast<uint8_t>(255 - grey[i]);
        p.bytes[3 * i + 1] = static_cast<uint8_t>(255 - grey[i] * 200 / 255);
        p.bytes[3 * i + 2] = static_cast<uint8_t>(255 - grey[i] * 120 / 255);
    }
    return p;
}

CPtr<CFileObject> FileWithPage(const CPicture& p, int format, int compression, const CImageResolution& resolution,
                               const std::vector<CTag>& tags = {})
{
    CPtr<CFileObject> file = CreateMemoryFileObject();
    WritePage(file, p, format, compression, resolution, false, tags);
    return file;
}

// What the prepared file holds, page by page.
struct CPageInfo {
    int colorClass, compression, width, height;
    CImageResolution resolution;
    bool subsidiary;
};

std::vector<CPageInfo> Pages(CFileObject* file)
{
    std::vector<CPageInfo> pages;
    // Format 0 is passed so that one loop can walk black-and-white, grey and colour pages.
    std::unique_ptr<CImageFile> page(OpenImageFileForReading(file, 0, false));
    while (page) {
        pages.push_back({page->colorClass, page->compression, page->width, page->height, page->resolution,
                         page->IsSubsidiaryPage()});
        // The next page is opened from the current one, and reset deletes the old page after that
        // call has returned. A null pointer ends the loop.
        page.reset(page->HasNextPage() ? page->OpenNextPage(0, false) : nullptr);
    }
    return pages;
}

bool HasTag(CImageFile& page, uint16_t tag)
{
    // The cast is unchecked, so the page must come from a TIFF file. A tag without data counts as
    // absent.
    return static_cast<CTiffFile&>(page).GetTagSize(tag) > 0;
}

// The measured skew of a black-and-white page.
CSkewFraction Measured(CImageFile& page)
{
    // The pump takes run-length words as a byte stream. The data length counts words of 4 bytes,
    // hence the factor 4 when the bytes are copied for the source.
    const CRLEImage lines = ReadRLEImage(page);
    const auto* words = reinterpret_cast<const uint8_t*>(lines->Data());
    CPipeLine line;
    // The plain pointer is kept because the result is read from the pump after the run, while the
    // pipeline is still in scope.
    CCalculateSkewPump* pump = new CCalculateSkewPump(page.width, page.height, page.resolution, 3);
    line.AddPipe(0x80000)
        ->Attach(new PipeTesting::CSourcePump(TBytes(words, words + 4 * lines.GetDataLength()), 1 << 20))
        ->Attach(pump);
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    // Running the line feeds the page to the pump; the fraction must be computed from what was
    // gathered before GetSkew is asked for it.
    pump->ComputeResult();
    return pump->GetSkew();
}

// An object of a caller.
class CNote : public NObj::IObject {
public:
    int32_t number = 0;
    // The same method serves writing and reading: the test with all the operations stores 77
    // through it and then fills a fresh note from the file.
    void Serialize(NObj::CArchive& archive) override { archive.Serialize(number); }
};

class SystemImage : public ImageLogsOn {
protected:
    // Lists the tmp directory below the test's own path; an empty list means that a preparation
    // has cleaned up after itself.
    std::vector<std::string> IntermediateFiles() const { return FilesIn(Path("tmp")); }

    // The page of the file prepared with the parameters into a new memory file.
    CPtr<CFileObject> Prepared(CFileObject* source, const CPreparationParameters& p, CSystemImageReport* report = nullptr,
                               const CImageResolution* resolution = nullptr)
    {
        std::unique_ptr<CImageFile> page(OpenImageFileForReading(source, 0, false));
        CPtr<CFileObject> output = CreateMemoryFileObject();
        // Without an explicit resolution the page is prepared at the one it was stored with, so
        // tests with unequal axes set it when they write the source.
        const CSystemImageReport r =
            CreateSystemImageFromPage(*page, resolution ? *resolution : page->resolution, output, p, nullptr,
                                      nullptr, false);
        if (report)
            *report = r;
        // Checked here, the clean-up is part of each test that uses this helper. EXPECT is needed
        // instead of ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(IntermediateFiles().empty());
        return output;
    }
};

TEST_F(SystemImage, ABlackAndWhitePageWithoutOperationsIsOneGroup4PageWithTheDefaultRecord)
{
    const CPicture black = Strokes(200, 100, 1);
    CPtr<CFileObject> output = Prepared(FileWithPage(black, 1, IC_CCITTFax4, k300), Parameters(0));
    const std::vector<CPageInfo> pages = Pages(output);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].compression, IC_CCITTFax4);
    std::unique_ptr<CImageFile> page(OpenImageFileForReading(output, 0, false));
    EXPECT_TRUE(ReadPage(*page).bytes == black.bytes);
    CNimboImageParams params;
    // An impossible value is set first. If the read left the structure untouched, the comparison
    // with a default record below would fail.
    params.operations = -1;
    ASSERT_TRUE(ReadImageParams(*page, params));
    EXPECT_EQ(params, CNimboImageParams());
    // The test that corrects skew and passes a record and a note finds these same tags present, so
    // here their absence shows that nothing is written for what was not asked.
    for (const uint16_t tag : {32938, 32309, 32280})
        EXPECT_FALSE(HasTag(*page, tag)) << tag;
}

TEST_F(SystemImage, ColourPagesAreKeptDroppedOrMadeGreyAsAsked)
{
    // A colour page, one that is black and white only, and one of neutral greys.
    // Colours Y, Cb, Cr can hold: no channel near its ends.
    std::mt19937 random(3);
    CPicture colour = RandomPicture(random, 60, 40, 3, false);
    // Bytes 0 to 255 map to 64 to 191, which leaves room on both sides for the rounding of the
    // colour conversion.
    for (uint8_t& b : colour.bytes)
        b = static_cast<uint8_t>(64 + b / 2);
    CPicture twoTone = colour, neutral = colour;
    for (std::size_t i = 0; i < colour.bytes.size(); i += 3) {
        // The first channel decides for the whole pixel: 127 becomes black in all three channels
        // and 128 white.
        const uint8_t v = colour.bytes[i] < 128 ? 0 : 255;
        twoTone.bytes[i] = twoTone.bytes[i + 1] = twoTone.bytes[i + 2] = v;
        // Copying the first channel into the other two leaves a pixel without any colour but with
        // its range of greys.
        neutral.bytes[i + 1] = neutral.bytes[i + 2] = neutral.bytes[i];
    }
    struct CCase {
        const char* name;
        const CPicture* picture;
        int32_t flags;
        int mode;
        // Expected: the pages' colour classes and compressions, where the
        // colour page came from, and the restriction found.
        std::vector<std::pair<int, int>> pages;
        bool fromStream;
        int restriction;
    };
    // The restriction stays -1 unless colour adjustment is asked for; then 0 means that colours
    // are needed, 1 that black and white suffice and 2 that grey suffices. The last row shows that
    // the finding is still reported when the colours are discarded anyway. The mirrored row is the
    // one whose colour page is expected to come from the stream.
    const CCase cases[] = {
        {"unchanged", &colour, 0, 2, {{0, 4}, {2, 1}}, false, -1},
        {"lossless", &colour, 0, 1, {{0, 4}, {2, 11}}, false, -1},
        {"JPEG", &colour, 0, 0, {{0, 4}, {2, 7}}, false, -1},
        {"mirrored", &colour, kMirror, 2, {{0, 4}, {2, 1}}, true, -1},
        {"colours discarded", &colour, kDiscard, 1, {{0, 4}}, false, -1},
        {"colours needed", &colour, kAdjust, 2, {{0, 4}, {2, 1}}, false, 0},
        {"black and white only", &twoTone, kAdjust, 2, {{0, 4}}, false, 1},
        {"grey only", &neutral, kAdjust, 2, {{0, 4}, {1, 1}}, false, 2},
        {"grey only, colours discarded", &neutral, kAdjust | kDiscard, 2, {{0, 4}}, false, 2},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSystemImageReport report;
        CPtr<CFileObject> output = Prepared(FileWithPage(*c.picture, 11, IC_None, k300), Parameters(c.flags, c.mode),
                                            &report);
        const std::vector<CPageInfo> pages = Pages(output);
        // The sizes must agree before the loop, which indexes the expected list by the pages
        // found.
        ASSERT_EQ(pages.size(), c.pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].colorClass, c.pages[i].first) << "page " << i;
            EXPECT_EQ(pages[i].compression, c.pages[i].second) << "page " << i;
            EXPECT_EQ(pages[i].width, 60);
            EXPECT_EQ(pages[i].height, 40);
        }
        EXPECT_EQ(report.colourFromStream, c.fromStream);
        EXPECT_EQ(report.restriction, c.restriction);
        // With one page there is no colour page to compare, and mode 0 stores JPEG, whose losses
        // have no fixed bound to test against.
        if (pages.size() < 2 || c.mode == 0)
            continue;
        // Without scaling or skew the colour page keeps every pixel.
        std::unique_ptr<CImageFile> first(OpenImageFileForReading(output, 0, false));
        // The black-and-white page is read first because the lossless colour page of mode 1 is
        // decoded with it as a layer.
        const CPicture layer = ReadPage(*first);
        const bool grey = c.pages[1].first == 1;
        std::unique_ptr<CImageFile> second = OpenImagePage(output, 1, grey ? 9 : 11, false);
        CPicture expected = *c.picture;
        if (c.flags & kMirror)
            expected = Turned(turnFlipH, expected);
        if (grey)
            expected = Make(60, 40, 1, [&](int x, int y) {
                // The callback returns a pointer to the pixel, so the value has to outlive the
                // call; a plain local would be gone before it is read.
                static uint8_t v;
                // The weights 77, 150 and 29 add up to 256, so a neutral pixel keeps its value
                // before it is turned into darkness: 100, 100, 100 gives 255 - 100 = 155.
                v = static_cast<uint8_t>(255 - (77 * c.picture->At(x, y)[0] + 150 * c.picture->At(x, y)[1] +
                                                 29 * c.picture->At(x, y)[2]) / 256);
                return &v;
            });
        const CPicture read = ReadPage(*second, c.mode == 1 ? &layer : nullptr);
        if (grey) {
            EXPECT_TRUE(read.bytes == expected.bytes);
            continue;
        }
        // Colour pages travel as Y, Cb, Cr, each time within 2 of their
        // samples; the lossless coding keeps 6 bits of each.
        ASSERT_EQ(read.bytes.size(), expected.bytes.size());
        // A colour page taken from the stream is converted twice, so it may be off by 2 x 2 = 4,
        // against 2 for a single conversion. Mode 1 gets 10 because of the shortened samples.
        const int tolerance = c.mode == 1 ? 10 : c.fromStream ? 4 : 2;
        int differing = 0;
        for (std::size_t i = 0; i < read.bytes.size(); ++i)
            differing += std::abs(read.bytes[i] - expected.bytes[i]) > tolerance;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(SystemImage, AFaxPageBecomesSquare)
{
    // 204 by 98 dots per inch: the lines grow by 204/98, rounded up.
    const CPicture fax = Strokes(172, 100, 4);
    CPtr<CFileObject> output = Prepared(FileWithPage(fax, 1, IC_CCITTFax4, CImageResolution(204, 98)), Parameters(0));
    const std::vector<CPageInfo> pages = Pages(output);
    ASSERT_EQ(pages.size(), 1u);
    // The finer axis sets the resolution: the 172 columns at 204 stay as they are, and only rows
    // are added until both axes read 204.
    EXPECT_EQ(pages[0].width, 172);
    EXPECT_EQ(pages[0].height, 209); // ceiling(100 x 204 / 98)
    EXPECT_EQ(pages[0].resolution.x, rational(204));
    EXPECT_EQ(pages[0].resolution.y, rational(204));
}

TEST_F(SystemImage, AQuarterTurnTurnsTheResolutionToo)
{
    // 200 across and 100 down: turned, the page is 100 across and is made square by its width.
    const CPicture page = Strokes(50, 30, 5);
    CPreparationParameters p = Parameters(0);
    p.rotation = irRight;
    CPtr<CFileObject> output = Prepared(FileWithPage(page, 1, IC_CCITTFax4, CImageResolution(200, 100)), p);
    const std::vector<CPageInfo> pages = Pages(output);
    ASSERT_EQ(pages.size(), 1u);
    // After the turn the page is 30 wide at 100 and 50 high at 200. The width grows to 30 x 200 /
    // 100 = 60 and the height stays 50.
    EXPECT_EQ(pages[0].width, 60);
    EXPECT_EQ(pages[0].height, 50);
    EXPECT_EQ(pages[0].resolution.x, rational(200));
}

TEST_F(SystemImage, TheThumbnailTakesTheSmallerRatio)
{
    const CPicture blank{2480, 3508, 1, TBytes(std::size_t(2480) * 3508, 0)};
    CPreparationParameters p = Parameters(kThumbnail);
    p.thumbnailWidth = 64;
    p.thumbnailHeight = 90;
    CSystemImageReport report;
    CPtr<CFileObject> output = Prepared(FileWithPage(blank, 1, IC_CCITTFax4, k300), p, &report);
    // 90/3508 is about 0.02566 and 64/2480 about 0.02581, so the height limits the size. The width
    // becomes 2480 x 90 / 3508 = 63.6, rounded up to 64, which still fits the box.
    EXPECT_EQ(report.thumbnailFactor, rational(90, 3508));
    const std::vector<CPageInfo> pages = Pages(output);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].colorClass, 1);
    EXPECT_EQ(pages[1].compression, IC_None);
    EXPECT_EQ(pages[1].width, 64);
    EXPECT_EQ(pages[1].height, 90);
    EXPECT_TRUE(pages[1].subsidiary);
    // This file has no colour page, so the second index comes back as 0, the black-and-white page,
    // and the thumbnail is found at index 1.
    int first, second, reduced;
    FindMainPages(output, first, second, reduced);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(reduced, 1);
}

TEST_F(SystemImage, ALosslessPageNeedsItsBlackAndWhitePage)
{
    const CPicture black = Strokes(48, 32, 6);
    std::mt19937 random(7);
    const CPicture colour = RandomPicture(random, 48, 32, 3, false);
    CPtr<CFileObject> source = CreateMemoryFileObject();
    WritePage(source, black, 1, IC_CCITTFax4, k300, false);
    // The lossless page is encoded against the black-and-white picture, which therefore has to be
    // passed when writing it and again when reading it.
    WritePage(source, colour, 12, IC_Lossless, k300, true, {}, &black);
    std::unique_ptr<CImageFile> bw(OpenImageFileForReading(source, 0, false));
    std::unique_ptr<CImageFile> lossless(bw->OpenNextPage(0, false));

    CPtr<CFileObject> refused = CreateMemoryFileObject();
    // Given alone, the lossless page lacks the layer it is decoded with, so the single-page call
    // must refuse it.
    const auto error = Caught<CCheckException>([&] {
        CreateSystemImageFromPage(*lossless, k300, refused, Parameters(0, 1), nullptr, nullptr, true);
    });
    ASSERT_TRUE(error);
    // Error descriptions are compared by address: the exception must refer to this very object.
    EXPECT_EQ(&error->Error(), &ERR_IMGTL_CANT_PREPARE_IMAGE);

    CPtr<CFileObject> output = CreateMemoryFileObject();
    CreateSystemImageFromPagePair(*bw, *lossless, k300, output, Parameters(0, 1), nullptr, nullptr, true);
    std::unique_ptr<CImageFile> first(OpenImageFileForReading(output, 0, false));
    EXPECT_TRUE(ReadPage(*first).bytes == black.bytes);
    std::unique_ptr<CImageFile> second(first->OpenNextPage(0, false));
    EXPECT_EQ(second->compression, IC_Lossless);
    // Both sides are decoded with the same layer and compared with each other. The original
    // colours would not do as a reference, because the coding shortens the samples.
    EXPECT_TRUE(ReadPage(*second, &black).bytes == ReadPage(*lossless, &black).bytes);
    EXPECT_TRUE(IsBinarCopyPagePair(output, 0, 1));
}

TEST_F(SystemImage, ASkewedColourPageIsPreparedWithEverything)
{
    // Half an A4 page at 150 dots per inch, its text drawn at 1.5 degrees.
    const CPicture colour = TextPage(11, 1240, 1754, 150, 1.5);
    const CImageResolution k150(150, 150);
    CPtr<CFileObject> source = FileWithPage(colour, 11, IC_None, k150);
    std::unique_ptr<CImageFile> page(OpenImageFileForReading(source, 0, false));
    CPreparationParameters p = Parameters(kSkew | kThumbnail | kFilter, 1);
    p.thumbnailWidth = 64;
    p.thumbnailHeight = 90;
    CSourceImageRecord record;
    record.fileType = 24;
    record.number = 3;
    const CPtr<CNote> note(new CNote);
    note->number = 77;
    const std::string path = Path("prepared.tif");
    // The output goes to disk so that the command-line tools can open it by its path. 65001 is the
    // code page number of UTF-8.
    CPtr<CFileObject> output = CreateDiskFileObject(NObj::CUnicodeString(path.c_str(), 65001));
    const CSystemImageReport report = CreateSystemImageFromPage(*page, k150, output, p, &record, note, false);
    EXPECT_TRUE(IntermediateFiles().empty());
    EXPECT_EQ(report.params.operations, 1);
    EXPECT_EQ(report.params.reliable, 1);
    // The skew is a fraction that stands for the tangent of the angle. tan(1.5 degrees) is about
    // 0.0262, and the tolerance of 0.002 is roughly a tenth of a degree.
    EXPECT_NEAR(double(report.params.skew.num) / report.params.skew.den, std::tan(1.5 * std::acos(-1.0) / 180), 0.002);

    const std::vector<CPageInfo> pages = Pages(output);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].compression, IC_CCITTFax4);
    // Straightening turns the page, and the rectangle that holds the turned page is larger in both
    // directions than 1240 by 1754.
    EXPECT_GT(pages[0].width, 1240);
    EXPECT_GT(pages[0].height, 1754);
    EXPECT_EQ(pages[1].compression, IC_Lossless);
    // The lossless page is decoded with the first page as its layer, so the two must agree in
    // size.
    EXPECT_EQ(pages[1].width, pages[0].width);
    EXPECT_EQ(pages[1].height, pages[0].height);
    EXPECT_EQ(pages[1].resolution.x, rational(150));
    EXPECT_EQ(pages[1].resolution.y, rational(150));
    EXPECT_EQ(pages[2].colorClass, 1);
    EXPECT_TRUE(pages[2].subsidiary);

    std::unique_ptr<CImageFile> first(OpenImageFileForReading(output, 0, false));
    // The record, the note and the skew correction are all present in this run, so all four tags
    // must exist; 32950 is not among those checked in the plain run.
    for (const uint16_t tag : {32309, 32280, 32938, 32950})
        EXPECT_TRUE(HasTag(*first, tag)) << tag;
    CNote back;
    EXPECT_TRUE(ReadSerializedTag(*first, &back));
    EXPECT_EQ(back.number, 77);
    EXPECT_TRUE(IsBinarCopyPagePair(output, 0, 1));
    // The page is straight now.
    const CSkewFraction left = Measured(*first);
    // 1/2000 is a drift of one row over 2000 columns, far below the 0.0262 the text was drawn
    // with.
    EXPECT_LE(std::abs(double(left.num) / left.den), 1.0 / 2000);

    // libtiff reads the file and decodes its standard pages.
    const std::string copy = Path("copy.tif");
    EXPECT_EQ(std::system(("tiffinfo " + path + " > /dev/null 2>&1").c_str()), 0);
    // The numbers after the path select pages counted from 0. Page 1 is left out because its
    // lossless coding belongs to this library and libtiff has no decoder for it. ASSERT stops here
    // on failure, as the rest reads the copy.
    ASSERT_EQ(std::system(("tiffcp -c none " + path + ",0,2 " + copy + " 2>/dev/null").c_str()), 0);
    CPtr<CFileObject> decoded = CreateDiskFileObject(NObj::CUnicodeString(copy.c_str(), 65001));
    std::unique_ptr<CImageFile> theirs(OpenImageFileForReading(decoded, 1, false));
    EXPECT_TRUE(ReadPage(*theirs).bytes == ReadPage(*first).bytes);
    std::unique_ptr<CImageFile> thumbnail = OpenImagePage(output, 2, 0, false);
    // Marked as a reduced image: NewSubfileType 1, a LONG.
    int type = 0;
    // The buffer has room for 8 bytes, but a single LONG fills 4. The value 1 appears as 1, 0, 0,
    // 0, low byte first.
    uint8_t subfileType[8] = {};
    EXPECT_EQ(static_cast<CTiffFile&>(*thumbnail).GetTag(254, type, subfileType, 8), 4);
    EXPECT_EQ(TBytes(subfileType, subfileType + 4), TBytes({1, 0, 0, 0}));
    // The copy holds just the two selected pages, so its second page corresponds to page 2 of the
    // prepared file.
    std::unique_ptr<CImageFile> theirThumbnail(theirs->OpenNextPage(0, false));
    EXPECT_TRUE(ReadPage(*theirThumbnail).bytes == ReadPage(*thumbnail).bytes);
}

// The stored pixels of an upright picture under a TIFF Orientation, by the
// TIFF definition: row 0 and column 0 of the stored image lie at 1
// top/left, 2 top/right, 3 bottom/right, 4 bottom/left, 5 left/top, 6
// right/top, 7 right/bottom, 8 left/bottom of the upright picture.
CPicture Stored(const CPicture& p, int orientation)
{
    const int w = p.width, h = p.height, s = p.samples;
    // Each callback gets a stored position and returns the upright pixel that belongs there.
    // Orientations 5 to 8 exchange the axes, so their pictures are h wide and w high. For 6,
    // stored position 0, 0 reads At(w - 1, 0), the top right corner, and going along the stored
    // row moves down the upright page.
    switch (orientation) {
    case 2:
        return Make(w, h, s, [&](int x, int y) { return p.At(w - 1 - x, y); });
    case 3:
        return Make(w, h, s, [&](int x, int y) { return p.At(w - 1 - x, h - 1 - y); });
    case 4:
        return Make(w, h, s, [&](int x, int y) { return p.At(x, h - 1 - y); });
    case 5:
        return Make(h, w, s, [&](int x, int y) { return p.At(y, x); });
    case 6:
        return Make(h, w, s, [&](int x, int y) { return p.At(w - 1 - y, x); });
    case 7:
        return Make(h, w, s, [&](int x, int y) { return p.At(w - 1 - y, h - 1 - x); });
    case 8:
        return Make(h, w, s, [&](int x, int y) { return p.At(y, h - 1 - x); });
    }
    // Orientation 1 ends up here, as does a number outside 1 to 8: the picture is stored as it is.
    return p;
}

TEST_F(SystemImage, PagesOfEveryOrientationComeOutUpright)
{
    const CPicture black = Strokes(37, 23, 8);
    std::mt19937 random(9);
    const CPicture grey = RandomPicture(random, 37, 23, 1, false);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        // 274 is the TIFF Orientation tag. The pixels are stored turned to match it, so undoing
        // the tag must give back the same upright picture for each of the eight values.
        const std::vector<CTag> tags = {ShortTag(274, static_cast<uint16_t>(orientation))};
        CPtr<CFileObject> bw = Prepared(FileWithPage(Stored(black, orientation), 1, IC_CCITTFax4, k300, tags),
                                        Parameters(0));
        std::unique_ptr<CImageFile> page(OpenImageFileForReading(bw, 0, false));
        EXPECT_TRUE(ReadPage(*page).bytes == black.bytes);

        CPtr<CFileObject> colour =
            Prepared(FileWithPage(Stored(grey, orientation), 9, IC_None, k300, tags), Parameters(0));
        // A grey source yields a black-and-white page 0 as well, so the grey page to compare is
        // page 1.
        std::unique_ptr<CImageFile> greyPage = OpenImagePage(colour, 1, 0, false);
        EXPECT_TRUE(ReadPage(*greyPage).bytes == grey.bytes);
    }
}

// A grey source that delivers its rows and then, when told, breaks off.
class CGreySource : public PipeTesting::CProbePump {
public:
    // The picture is held by reference and must outlive the run. The pump breaks off once
    // failAfter rows are out; -1 never matches a row number, so such a source runs to its end.
    CGreySource(const CPicture& picture, int failAfter) : m_picture(picture), m_failAfter(failAfter)
    {
        step = [this](CProbePump&) { return Produce(); };
    }

private:
    TPumpStepResult Produce()
    {
        // A grey pixel takes one byte, so a row is as many bytes as the picture is wide.
        const int line = m_picture.width;
        while (m_row < m_picture.height) {
            // The test stands before the row is written, so with 200 exactly rows 0 to 199 are
            // delivered. A limit equal to the height has no effect, because the loop ends first.
            if (m_row == m_failAfter)
                return PSR_Abort;
            // A row is written whole or not at all. The row counter is kept in the object, so the
            // next call goes on with the same row.
            if (GetOutputSpace(0, line) < line)
                return PSR_Wait;
            std::memcpy(GetOutputBuffer(0), m_picture.bytes.data() + static_cast<std::size_t>(m_row) * line, line);
            CommitOutput(0, line);
            ++m_row;
        }
        return PSR_Complete;
    }

    const CPicture& m_picture;
    int m_failAfter;
    int m_row = 0;
};

TEST_F(SystemImage, APumpOfUnknownHeightIsHeldForATurn)
{
    std::mt19937 random(10);
    const CPicture grey = RandomPicture(random, 41, 29, 1, false);
    CPreparationParameters p = Parameters(0);
    // The last source row forms an edge column of the turned page, so no output row can be
    // completed until the source has ended; with the height unknown, the page has to be held until
    // then.
    p.rotation = irLeft;
    CPtr<CFileObject> output = CreateMemoryFileObject();
    CreateSystemImageFromPump(new CGreySource(grey, -1), 9, 41, kUnknownHeight, k300, output, p, nullptr, nullptr,
                              false);
    EXPECT_TRUE(IntermediateFiles().empty());
    std::unique_ptr<CImageFile> greyPage = OpenImagePage(output, 1, 0, false);
    // The 29 rows of the source become the columns of the turned page.
    EXPECT_EQ(greyPage->width, 29);
    EXPECT_TRUE(ReadPage(*greyPage).bytes == Turned(turnLeft, grey).bytes);
}

TEST_F(SystemImage, AFailedRunLeavesNoIntermediateFile)
{
    std::mt19937 random(11);
    const CPicture grey = RandomPicture(random, 64, 300, 1, false);
    // The unturned run announces its 300 rows, while the turned one gives an unknown height and
    // must be held first. Both are cut off after row 200 and have to clean up.
    for (const int rotation : {0, 1}) {
        CPreparationParameters p = Parameters(kSkew | kThumbnail, 1);
        p.rotation = rotation;
        p.thumbnailWidth = p.thumbnailHeight = 10;
        CPtr<CFileObject> output = CreateMemoryFileObject();
        const auto error = Caught<CCheckException>([&] {
            CreateSystemImageFromPump(new CGreySource(grey, 200), 9, 64, rotation ? kUnknownHeight : 300, k300,
                                      output, p, nullptr, nullptr, false);
        });
        ASSERT_TRUE(error) << "rotation " << rotation;
        // The abort inside the pump must reach the caller as the general preparation error.
        EXPECT_EQ(&error->Error(), &ERR_IMGTL_CANT_PREPARE_IMAGE);
        EXPECT_TRUE(IntermediateFiles().empty()) << "rotation " << rotation;
    }
}

TEST_F(SystemImage, AnOperationNoStepKnowsIsAnInternalErrorAtTheEnd)
{
    const CPicture black = Strokes(30, 20, 12);
    CPtr<CFileObject> source = FileWithPage(black, 1, IC_CCITTFax4, k300);
    std::unique_ptr<CImageFile> page(OpenImageFileForReading(source, 0, false));
    CPtr<CFileObject> output = CreateMemoryFileObject();
    // 0x8 is a flag that none of the steps takes up. The complaint comes after the page is
    // written, which is why the output can still be opened and compared below.
    EXPECT_TRUE(Caught<CInternalError>(
        [&] { CreateSystemImageFromPage(*page, k300, output, Parameters(0x8), nullptr, nullptr, true); }));
    // Everything else was done.
    std::unique_ptr<CImageFile> prepared(OpenImageFileForReading(output, 0, false));
    EXPECT_TRUE(HasImageParams(*prepared));
    EXPECT_TRUE(ReadPage(*prepared).bytes == black.bytes);
}

TEST_F(SystemImage, GarbageIsRemovedFromTheBlackAndWhitePage)
{
    CSyntheticPageOptions options;
    options.width = 1240;
    options.height = 1754;
    options.dpi = 150;
    options.specks = 3000;
    const CSyntheticPage synthetic(options);
    const CPicture page{1240, 1754, 1, synthetic.Pixels()};
    CSystemImageReport report;
    CPtr<CFileObject> output =
        Prepared(FileWithPage(page, 1, IC_CCITTFax4, CImageResolution(150, 150)), Parameters(kGarbage), &report);
    EXPECT_GT(report.garbageLevel, 0);
    std::unique_ptr<CImageFile> prepared(OpenImageFileForReading(output, 0, false));
    const CPicture cleaned = ReadPage(*prepared);
    // Black pixels are stored as 1, so counting ones measures the ink.
    const auto blackPixels = [](const CPicture& p) { return std::count(p.bytes.begin(), p.bytes.end(), 1); };
    EXPECT_LT(blackPixels(cleaned), blackPixels(page));
    // The lower bound guards against a clean-up that removes the text along with the specks.
    EXPECT_GT(blackPixels(cleaned), blackPixels(page) / 2);
}

} // namespace
