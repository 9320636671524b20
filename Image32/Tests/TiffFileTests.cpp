// TIFF files: foreign files made by libtiff's tiffcp read as libtiff decodes
// them, own pages accepted and decoded by libtiff, multi-page files, private
// tags, directory details and damaged files.

#include "FormatTestSupport.h"

#include "ImageMessages.h"
#include "TiffFile.h"

#include "Exceptions.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

using namespace ImageTesting;
using NObj::CCheckException;
using NObj::CPtr;
using NObj::rational;
using NObj::Testing::Caught;
namespace fs = std::filesystem;

namespace {

// A command's exit code; its output goes to `output` when given.
int RunCommand(const std::string& command, std::string* output = nullptr)
{
    const fs::path log = TempFolder() / "command.log";
    const int rc = std::system(("timeout 300 " + command + " >" + log.string() + " 2>&1").c_str());
    if (output) {
        std::ifstream in(log);
        *output = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return rc;
}

std::unique_ptr<CTiffFile> OpenTiff(const CPtr<CFileObject>& file, int pixelFormat = 0)
{
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, pixelFormat, false));
    auto* tiff = dynamic_cast<CTiffFile*>(image.get());
    EXPECT_NE(tiff, nullptr);
    if (!tiff)
        return nullptr;
    image.release();
    return std::unique_ptr<CTiffFile>(tiff);
}

TBytes ReadPixels(CImageFile& image)
{
    return RunToBytes(image.CreateReadPump(0, 0));
}

// ---- foreign files

TEST(TiffForeignFiles, PixelsAreThoseLibtiffDecodes)
{
    const fs::path folder = TempFolder() / "variants";
    std::string log;
    ASSERT_EQ(RunCommand("/usr/bin/python3 " + (fs::path(TEST_DATA_DIR) / "make_tiff_variants.py").string() + " " +
                      folder.string(),
                  &log),
              0)
        << log;
    std::ifstream manifest(folder / "manifest.txt");
    std::string name;
    int width, height, pixelFormat, files = 0;
    while (manifest >> name >> width >> height >> pixelFormat) {
        SCOPED_TRACE(name);
        ++files;
        try {
            CPtr<CFileObject> file = CreateDiskFileObject(Unicode(folder / (name + ".tif")));
            std::unique_ptr<CTiffFile> tiff = OpenTiff(file, pixelFormat);
            ASSERT_NE(tiff, nullptr);
            EXPECT_EQ(tiff->width, width);
            EXPECT_EQ(tiff->height, height);
            EXPECT_EQ(ReadPixels(*tiff), ReadBytes(folder / (name + ".pixels")));
        } catch (NObj::CException* e) {
            ADD_FAILURE() << NObj::Testing::Narrow(e->GetMessageText().Ptr());
            e->Delete();
        }
    }
    EXPECT_GT(files, 100);
}

// ---- own pages

struct CPageCase {
    const char* name;
    int pixelFormat;
    int compression;
    int bits;
    int samples;
    std::vector<int> tags;
};

const std::vector<int> kGreyTags = {256, 257, 258, 259, 262, 273, 278, 279, 282, 283};
const std::vector<int> kColourTags = {256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283};

TBytes Pixels(int pixelFormat, int width, int height)
{
    const int lineBytes = int(LineBytes(PixelFormatBits(pixelFormat), width));
    TBytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < lineBytes; ++x)
            out.push_back(uint8_t((x / 7 + y) % 3 == 0 ? 0 : x * 13 + y * 5));
    // Pad bits of 1-bit lines stay clear: readers need not keep them.
    if (pixelFormat == PF_BlackWhite && width % 8)
        for (int y = 0; y < height; ++y)
            out[size_t(y * lineBytes + lineBytes - 1)] &= uint8_t(0xFF << (8 - width % 8));
    return out;
}

void WritePage(CImageFile* image, const TBytes& pixels)
{
    CPipeLine line;
    line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(pixels, 1000))->Attach(image->CreateWritePump());
    ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
}

std::vector<int> Tags(const CTiffFile& tiff)
{
    std::vector<int> tags;
    for (const CTiffEntry& e : tiff.page->entries)
        tags.push_back(e.tag);
    return tags;
}

TEST(TiffOwnPages, LibtiffAcceptsThemAndDecodesTheSamePixels)
{
    const CPageCase cases[] = {
        {"BlackWhiteNone", PF_BlackWhite, IC_None, 1, 1, kGreyTags},
        {"BlackWhitePackBits", PF_BlackWhite, IC_PackBits, 1, 1, kGreyTags},
        {"Grey8None", PF_Gray8, IC_None, 8, 1, kGreyTags},
        {"Grey8PackBits", PF_Gray8, IC_PackBits, 8, 1, kGreyTags},
        {"Grey4PackBits", PF_Gray4, IC_PackBits, 4, 1, kGreyTags},
        {"ColourNone", PF_RGB, IC_None, 8, 3, kColourTags},
        {"BlackWhiteHuffman", PF_BlackWhite, IC_CCITTHuffman, 1, 1, kGreyTags},
        {"BlackWhiteGroup4", PF_BlackWhite, IC_CCITTFax4, 1, 1, kGreyTags},
        {"BlackWhiteDeflate", PF_BlackWhite, IC_Deflate, 1, 1, kGreyTags},
        {"Grey4Deflate", PF_Gray4, IC_Deflate, 4, 1, kGreyTags},
        {"Grey8Deflate", PF_Gray8, IC_Deflate, 8, 1, kGreyTags},
        {"ColourDeflate", PF_RGB, IC_Deflate, 8, 3, kColourTags},
    };
    const int width = 203, height = 150;
    for (const CPageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = TempFolder() / (std::string(c.name) + ".tif");
        const TBytes pixels = Pixels(c.pixelFormat, width, height);
        {
            CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
            std::unique_ptr<CImageFile> image(CreateImageFileForWriting(
                file, c.pixelFormat, IFF_TIFF, c.compression, width, height, DefaultResolution(), c.bits, c.samples));
            WritePage(image.get(), pixels);
        }
        std::string info;
        EXPECT_EQ(RunCommand("tiffinfo -D " + path.string(), &info), 0);
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;

        CPtr<CFileObject> own = CreateDiskFileObject(Unicode(path));
        std::unique_ptr<CTiffFile> tiff = OpenTiff(own, c.pixelFormat);
        ASSERT_NE(tiff, nullptr);
        EXPECT_EQ(Tags(*tiff), c.tags);
        EXPECT_EQ(tiff->page->photometric, c.samples == 3 ? TP_RGB : TP_WhiteIsZero);

        // libtiff's decode, written out uncompressed.
        const fs::path decoded = TempFolder() / (std::string(c.name) + "-libtiff.tif");
        ASSERT_EQ(RunCommand("tiffcp -c none " + path.string() + " " + decoded.string()), 0);
        std::unique_ptr<CTiffFile> back = OpenTiff(CreateDiskFileObject(Unicode(decoded)), c.pixelFormat);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->page->compression, TC_None);
        EXPECT_EQ(ReadPixels(*back), pixels);
    }
}

TEST(TiffOwnPages, JpegPagesDecodeAsLibtiffDecodesThem)
{
    // Smooth pictures, so that the comparison is of decoders, not of loss.
    struct Case { const char* name; int pixelFormat; int samples; int tolerance; };
    const Case cases[] = {{"GreyJpeg", PF_Gray8, 1, 0}, {"ColourJpeg", PF_RGB, 3, 3}};
    const int width = 96, height = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBytes pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * c.samples; ++x)
                pixels.push_back(uint8_t((x * 2 + y) % 256));
        const fs::path path = TempFolder() / (std::string(c.name) + ".tif");
        {
            CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
            std::unique_ptr<CImageFile> image(CreateImageFileForWriting(file, c.pixelFormat, IFF_TIFF, IC_JPEG, width,
                                                                        height, DefaultResolution(), 8, c.samples));
            WritePage(image.get(), pixels);
        }
        std::unique_ptr<CTiffFile> own = OpenTiff(CreateDiskFileObject(Unicode(path)), c.pixelFormat);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->page->compression, TC_Jpeg);
        const TBytes ours = ReadPixels(*own);

        const fs::path decoded = TempFolder() / (std::string(c.name) + "-libtiff.tif");
        ASSERT_EQ(RunCommand("tiffcp -c none " + path.string() + " " + decoded.string()), 0);
        std::unique_ptr<CTiffFile> back = OpenTiff(CreateDiskFileObject(Unicode(decoded)), c.pixelFormat);
        ASSERT_NE(back, nullptr);
        const TBytes theirs = ReadPixels(*back);
        ASSERT_EQ(ours.size(), theirs.size());
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(TiffOwnPages, CodingsWithoutAWriterAreRefusedBeforeWriting)
{
    // Colour PackBits, black-and-white own lossless.
    for (auto [format, compression, bits, samples] :
         {std::tuple{PF_RGB, IC_PackBits, 8, 3}, std::tuple{PF_BlackWhite, IC_Lossless, 1, 1}}) {
        CPtr<CFileObject> file = CreateMemoryFileObject();
        EXPECT_TRUE(Caught<NObj::CInternalError>([&] {
            delete CreateImageFileForWriting(file, format, IFF_TIFF, compression, 8, 8, DefaultResolution(), bits,
                                             samples);
        }));
        EXPECT_TRUE(static_cast<CMemoryFileObject*>(file->GetImpl())->GetData().empty());
    }
}

// ---- multi-page files

CPtr<CFileObject> ThreePages(const fs::path& path)
{
    CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
    for (int i = 0; i < 3; ++i) {
        const int width = 10 + i;
        std::unique_ptr<CImageFile> image(
            i == 0 ? CreateImageFileForWriting(file, PF_Gray8, IFF_TIFF, IC_None, width, 4, DefaultResolution(), 8, 1)
                   : CreateImageFileForAppend(file, PF_Gray8, IFF_TIFF, IC_PackBits, width, 4, DefaultResolution(),
                                              8, 1));
        WritePage(image.get(), TBytes(size_t(width) * 4, uint8_t(i * 50)));
    }
    return file;
}

// The width and first pixel of every page, in file order.
std::vector<std::pair<int, int>> PageOrder(const CPtr<CFileObject>& file)
{
    std::vector<std::pair<int, int>> pages;
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, 0, false));
    while (image) {
        pages.emplace_back(image->width, ReadPixels(*image).at(0));
        image.reset(image->OpenNextPage(0, false));
    }
    return pages;
}

TEST(TiffPages, AppendedPagesAndMovingOneToTheFront)
{
    const fs::path path = TempFolder() / "three.tif";
    CPtr<CFileObject> file = ThreePages(path);
    EXPECT_EQ(PageOrder(file), (std::vector<std::pair<int, int>>{{10, 0}, {11, 50}, {12, 100}}));
    {
        std::unique_ptr<CTiffFile> tiff = OpenTiff(file);
        ASSERT_EQ(tiff->pageTable.size(), 3u);
        EXPECT_FALSE(tiff->MovePageToFront(3));
        EXPECT_TRUE(tiff->MovePageToFront(1));
    }
    EXPECT_EQ(PageOrder(file), (std::vector<std::pair<int, int>>{{11, 50}, {10, 0}, {12, 100}}));
    std::string info;
    EXPECT_EQ(RunCommand("tiffinfo " + path.string(), &info), 0);
    int directories = 0;
    for (size_t at = info.find("TIFF Directory"); at != std::string::npos; at = info.find("TIFF Directory", at + 1))
        ++directories;
    EXPECT_EQ(directories, 3) << info;

    {
        std::unique_ptr<CTiffFile> tiff = OpenTiff(file);
        EXPECT_TRUE(tiff->MovePageToFront(2));
    }
    EXPECT_EQ(PageOrder(file), (std::vector<std::pair<int, int>>{{12, 100}, {10, 0}, {11, 50}}));
}

TEST(TiffPages, PrivateTagsSurviveWritingAndReading)
{
    CPtr<CFileObject> file = CreateMemoryFileObject();
    {
        std::unique_ptr<CImageFile> image(
            CreateImageFileForWriting(file, PF_Gray8, IFF_TIFF, IC_None, 4, 2, DefaultResolution(), 8, 1));
        auto* tiff = static_cast<CTiffFile*>(image.get());
        const uint8_t blob[5] = {1, 2, 3, 4, 5};
        const uint8_t small[4] = {9, 8, 7, 6};
        const uint32_t longs[2] = {70000, 3};
        tiff->SetTag(TT_Opaque, 32950, blob, 5);
        tiff->SetTag(TT_Opaque, 32938, small, 4);
        tiff->SetTag(TT_Long, 32309, longs, 2);
        tiff->SetTag(TT_Ascii, 32280, "ab", 2);
        tiff->SetTag(TT_Ascii, 32280, "xy", 2);
        WritePage(image.get(), TBytes(8, 0));
    }
    std::unique_ptr<CTiffFile> tiff = OpenTiff(file);
    int type = 0;
    uint8_t buffer[16] = {};
    EXPECT_EQ(tiff->GetTag(32950, type, buffer, 16), 5);
    EXPECT_EQ(type, TT_Opaque);
    EXPECT_EQ(TBytes(buffer, buffer + 5), (TBytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(tiff->GetTag(32938, type, buffer, 16), 4);
    EXPECT_EQ(TBytes(buffer, buffer + 4), (TBytes{9, 8, 7, 6}));
    // A value larger than the buffer is cut.
    uint8_t two[2] = {};
    EXPECT_EQ(tiff->GetTag(32950, type, two, 2), 5);
    EXPECT_EQ(TBytes(two, two + 2), (TBytes{1, 2}));
    uint32_t longs[2] = {};
    EXPECT_EQ(tiff->GetTag(32309, type, longs, 8), 8);
    EXPECT_EQ(longs[1], 3u);
    EXPECT_EQ(longs[0], 70000u);
    char text[4] = {};
    EXPECT_EQ(tiff->GetTagSize(32280), 3);
    EXPECT_EQ(tiff->GetTag(32280, type, text, 4), 3);
    EXPECT_STREQ(text, "xy");
    EXPECT_EQ(tiff->GetTag(40000, type, buffer, 16), 0);
}

// ---- directories built field by field

struct CField {
    uint16_t tag;
    uint16_t type;
    std::vector<uint32_t> values; // rationals as pairs
};

// A little- or big-endian file of one 8-bit grey page of 4 x 3 pixels;
// `fields` replace or add to the default directory (a field without values
// is left out).
TBytes MakeTiff(std::vector<CField> fields, bool bigEndian = false, int32_t nextDirectory = 0)
{
    const TBytes pixels = Iota(12, 1);
    std::vector<CField> all = {{256, 3, {4}}, {257, 3, {3}}, {258, 3, {8}}, {259, 3, {1}},
                               {262, 3, {1}}, {273, 4, {8}}, {278, 3, {3}}, {279, 4, {12}}};
    for (const CField& f : fields) {
        auto it = std::find_if(all.begin(), all.end(), [&](const CField& a) { return a.tag == f.tag; });
        if (it != all.end())
            *it = f;
        else
            all.push_back(f);
    }
    all.erase(std::remove_if(all.begin(), all.end(), [](const CField& f) { return f.values.empty(); }), all.end());
    std::sort(all.begin(), all.end(), [](const CField& a, const CField& b) { return a.tag < b.tag; });

    TBytes b;
    auto put = [&](TBytes& to, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            to.push_back(uint8_t(v >> (8 * (bigEndian ? n - 1 - i : i))));
    };
    b.insert(b.end(), bigEndian ? std::initializer_list<uint8_t>{0x4D, 0x4D} : std::initializer_list<uint8_t>{0x49, 0x49});
    put(b, 42, 2);
    put(b, 20, 4);
    b.insert(b.end(), pixels.begin(), pixels.end());
    const uint32_t extraStart = 20 + 2 + 12 * uint32_t(all.size()) + 4;
    TBytes extra;
    put(b, uint32_t(all.size()), 2);
    for (const CField& f : all) {
        const int size = f.type == 3 ? 2 : 4;
        const uint32_t count = f.type == 5 ? uint32_t(f.values.size() / 2) : uint32_t(f.values.size());
        TBytes value;
        for (uint32_t v : f.values)
            put(value, v, size);
        put(b, f.tag, 2);
        put(b, f.type, 2);
        put(b, count, 4);
        if (value.size() <= 4) {
            value.resize(4, 0);
            b.insert(b.end(), value.begin(), value.end());
        } else {
            put(b, extraStart + uint32_t(extra.size()), 4);
            extra.insert(extra.end(), value.begin(), value.end());
        }
    }
    put(b, uint32_t(nextDirectory), 4);
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
}

TEST(TiffDirectory, BothByteOrdersGiveTheSamePage)
{
    for (bool bigEndian : {false, true}) {
        std::unique_ptr<CTiffFile> tiff = OpenTiff(MemoryFile(MakeTiff({}, bigEndian)), PF_Gray8);
        ASSERT_NE(tiff, nullptr);
        EXPECT_EQ(tiff->IsBigEndian(), bigEndian);
        TBytes expected = Iota(12, 1);
        for (uint8_t& v : expected)
            v = uint8_t(255 - v);
        EXPECT_EQ(ReadPixels(*tiff), expected);
    }
}

TEST(TiffDirectory, DetailsOfTheParameters)
{
    auto open = [](std::vector<CField> fields) { return OpenTiff(MemoryFile(MakeTiff(std::move(fields)))); };
    // Resolutions are rounded; centimetres become inches.
    auto tiff = open({{282, 5, {2996, 10}}, {283, 5, {4, 10}}});
    EXPECT_EQ(tiff->resolution.x, rational(300));
    EXPECT_EQ(tiff->resolution.y, rational(300));
    tiff = open({{282, 5, {118, 1}}, {283, 5, {118, 1}}, {296, 3, {3}}});
    EXPECT_EQ(tiff->resolution.x, rational(300));
    // Without strip byte counts an uncompressed page's are computed.
    tiff = open({{279, 4, {}}, {278, 3, {2}}, {273, 4, {8, 16}}});
    EXPECT_EQ(tiff->page->stripByteCounts, (std::vector<uint32_t>{8, 4}));
    EXPECT_EQ(ReadPixels(*tiff).size(), 12u);
    // The TIFF default of rows per strip, 2^32 - 1, is one strip.
    tiff = open({{278, 4, {0xFFFFFFFF}}});
    EXPECT_EQ(tiff->page->rowsPerStrip, 3);
    // Adobe's Deflate code is Deflate; a BYTE entry is not kept.
    tiff = open({{259, 3, {32946}}, {700, 1, {1}}});
    EXPECT_EQ(tiff->compression, IC_Deflate);
    EXPECT_EQ(tiff->page->FindEntry(700), -1);
    // Two SHORT values in a big-endian entry, in file order.
    tiff = OpenTiff(MemoryFile(MakeTiff({{530, 3, {2, 1}}}, true)));
    EXPECT_EQ(tiff->page->Entry(530)->GetIntegers(*tiff->page), (std::vector<uint32_t>{2, 1}));
    EXPECT_FALSE(tiff->IsSubsidiaryPage());
    tiff = open({{254, 4, {1}}});
    EXPECT_TRUE(tiff->IsSubsidiaryPage());
}

// JPEG has no samples below 8 bits: such a page is damage when it is
// opened, before any caller asks what type of page it is.
TEST(TiffDirectory, AJpegPageOfFewerThanEightBitsIsCorruptWhenOpened)
{
    for (const std::vector<CField>& fields :
         {std::vector<CField>{{258, 3, {1}}, {259, 3, {7}}}, std::vector<CField>{{258, 3, {4}}, {259, 3, {7}}},
          std::vector<CField>{{258, 3, {1}}, {259, 3, {6}}, {513, 4, {8}}}}) {
        auto e = NObj::Testing::Caught<CCheckException>(
            [&] { std::unique_ptr<CImageFile> image(OpenImageFileForReading(MemoryFile(MakeTiff(fields)), 0, false)); });
        ASSERT_TRUE(e);
        EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
    }
}

// Every damaged or foreign file ends in a check error, never an internal
// error or a crash: "corrupt" for damage, "not supported" naming the kind
// for valid pages the reader does not read.
TEST(TiffDirectory, DamagedAndUnsupportedFiles)
{
    struct CCase {
        const char* name;
        TBytes bytes;
        const NObj::CError* error;
        std::u16string kind;
    };
    TBytes oneEntry = MakeTiff({});
    oneEntry[20] = 1;
    TBytes badMagic = MakeTiff({});
    badMagic[2] = 43;
    const auto colorMap = [](int bits) { return std::vector<uint32_t>(size_t(3) << bits, 0x8000); };
    const auto palette = [&](uint32_t bits, uint32_t compression) {
        return MakeTiff({{262, 3, {3}}, {258, 3, {bits}}, {259, 3, {compression}}, {320, 3, colorMap(int(bits))}});
    };
    const NObj::CError* corrupt = &ERR_IMG32_INVALID_IMAGE_FILE;
    const NObj::CError* unsupported = &ERR_IMG32_UNSUPPORTED_IMAGE_FILE;
    const NObj::CError* notRead = &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE;
    const CCase cases[] = {
        {"ChainToItself", MakeTiff({}, false, 20), corrupt, {}},
        {"ChainBeyondTheFile", MakeTiff({}, false, 100000), corrupt, {}},
        {"OneEntryDirectory", oneEntry, corrupt, {}},
        {"NoStripOffsets", MakeTiff({{273, 4, {}}}), corrupt, {}},
        {"MiscountedStripOffsets", MakeTiff({{273, 4, {8, 12}}}), corrupt, {}},
        {"MiscountedByteCounts", MakeTiff({{279, 4, {4, 4}}}), corrupt, {}},
        {"StripPastTheEnd", MakeTiff({{279, 4, {12}}, {273, 4, {50000}}}), corrupt, {}},
        {"HugeCount", MakeTiff({{273, 4, {8, 0x40000000}}}), corrupt, {}},
        {"ZeroWidth", MakeTiff({{256, 3, {0}}}), corrupt, {}},
        {"NoHeight", MakeTiff({{257, 3, {}}}), corrupt, {}},
        {"WidthAsText", MakeTiff({{256, 4, {4, 5}}}), corrupt, {}},
        {"GroupFourGrey", MakeTiff({{259, 3, {4}}}), corrupt, {}},
        {"PaletteOfThreeBits", MakeTiff({{262, 3, {3}}, {258, 3, {3}}}), corrupt, {}},
        {"PaletteWithoutColorMap", MakeTiff({{262, 3, {3}}}), corrupt, {}},
        {"ZeroBitGrey", MakeTiff({{258, 3, {0}}}), corrupt, {}},
        {"PaletteInGroupFour", palette(8, 4), corrupt, {}},
        {"BadMagic", badMagic, &ERR_IMG32_UNRECOGNIZED_IMAGE_FORMAT, {}},
        {"ZeroRowsPerStrip", MakeTiff({{278, 3, {0}}}), corrupt, {}},
        {"Width32512", MakeTiff({{256, 4, {32512}}}), unsupported, {}},
        {"UnknownResolutionUnit", MakeTiff({{296, 3, {7}}}), unsupported, {}},
        {"Tiled", MakeTiff({{322, 3, {16}}, {323, 3, {16}}}), notRead, Kind(MSG_IMG32_FEATURE_TILED_PAGES)},
        {"UncompressedYCbCr", MakeTiff({{262, 3, {6}}, {277, 3, {3}}, {258, 3, {8, 8, 8}}}), notRead,
         Kind(MSG_IMG32_FEATURE_YCBCR_WITHOUT_JPEG)},
        {"UnknownCompression", MakeTiff({{259, 3, {34712}}}), notRead, Kind(MSG_IMG32_FEATURE_COMPRESSION, 34712)},
        {"UncompressedMode", MakeTiff({{292, 4, {2}}}), notRead, Kind(MSG_IMG32_FEATURE_FAX_UNCOMPRESSED)},
        {"GreyAndAlpha", MakeTiff({{277, 3, {2}}, {258, 3, {8, 8}}}), notRead, Kind(MSG_IMG32_FEATURE_EXTRA_SAMPLES)},
        {"RgbAndAlpha", MakeTiff({{262, 3, {2}}, {277, 3, {4}}, {258, 3, {8, 8, 8, 8}}, {338, 3, {2}}}), notRead,
         Kind(MSG_IMG32_FEATURE_EXTRA_SAMPLES)},
        {"PlanarRgb", MakeTiff({{262, 3, {2}}, {277, 3, {3}}, {258, 3, {8, 8, 8}}, {284, 3, {2}}}), notRead,
         Kind(MSG_IMG32_FEATURE_SEPARATE_PLANES)},
        {"SixteenBitRgbOfMixedDepths", MakeTiff({{262, 3, {2}}, {277, 3, {3}}, {258, 3, {16, 8, 8}}}), notRead,
         Kind(MSG_IMG32_FEATURE_MIXED_SAMPLE_BITS)},
        {"GreyOfTwelveBits", MakeTiff({{258, 3, {12}}}), notRead, Kind(MSG_IMG32_FEATURE_SAMPLE_BITS, 12)},
        {"HalfFloats", MakeTiff({{258, 3, {16}}, {339, 3, {3}}}), notRead, Kind(MSG_IMG32_FEATURE_FLOAT_SAMPLES)},
        {"SignedBytes", MakeTiff({{339, 3, {2}}}), notRead, Kind(MSG_IMG32_FEATURE_SIGNED_SAMPLES)},
        {"ComplexSamples", MakeTiff({{339, 3, {5}}}), notRead, Kind(MSG_IMG32_FEATURE_SAMPLE_FORMAT, 5)},
        {"Cmyk", MakeTiff({{262, 3, {5}}, {277, 3, {4}}, {258, 3, {8, 8, 8, 8}}}), notRead,
         Kind(MSG_IMG32_FEATURE_CMYK)},
        {"CieLab", MakeTiff({{262, 3, {8}}, {277, 3, {3}}, {258, 3, {8, 8, 8}}}), notRead,
         Kind(MSG_IMG32_FEATURE_CIELAB)},
        {"TransparencyMask", MakeTiff({{262, 3, {4}}, {258, 3, {1}}}), notRead,
         Kind(MSG_IMG32_FEATURE_PHOTOMETRIC, 4)},
        {"OneBitPalette", palette(1, 1), notRead, Kind(MSG_IMG32_FEATURE_PALETTE_BITS, 1)},
        {"TwoBitPalette", palette(2, 32773), notRead, Kind(MSG_IMG32_FEATURE_PALETTE_BITS, 2)},
        {"DeflatePalette", palette(8, 8), notRead, Kind(MSG_IMG32_FEATURE_PALETTE_DEFLATE)},
        {"PredictorOfSixteenBits", MakeTiff({{258, 3, {16}}, {259, 3, {5}}, {317, 3, {2}}}), notRead,
         Kind(MSG_IMG32_FEATURE_PREDICTOR_BITS, 16)},
        {"FloatingPointPredictor", MakeTiff({{259, 3, {8}}, {317, 3, {3}}}), notRead,
         Kind(MSG_IMG32_FEATURE_PREDICTOR, 3)},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CRefusal refusal = RefusalOf(MemoryFile(c.bytes));
        EXPECT_FALSE(refusal.otherException);
        EXPECT_EQ(refusal.error, c.error);
        EXPECT_EQ(refusal.kind, c.kind);
    }
}

} // namespace
