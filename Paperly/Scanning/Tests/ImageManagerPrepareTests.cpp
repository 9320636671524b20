#include "ScanTestSupport.h"

#include "FormFiles.h"
#include "ProgramRun.h"

#include "ImageManager.h"
#include "ImageServices.h"
#include "ImageSource.h"
#include "LongOperation.h"
#include "ShellSettings.h"

#include "FileSystem.h"
#include "TempFile.h"
#include "UserException.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <fstream>
#include <regex>

using namespace ScanTesting;
using NObj::CPtr;
using NObj::CUnicodeString;
using NObj::Testing::U;

namespace {

void LoadImageLibrary()
{
    NObj::LoadModule(U(std::string(PROGRAM_DIR) + "/Image.so").Ptr());
}

// Black-and-white pages of 64 x 32 at 300 dpi, each with a bar of its own.
void WriteTiffPages(const std::string& path, int pages)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    for (int page = 0; page < pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 64u);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 32u);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 32u);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        for (uint32_t y = 0; y < 32; ++y) {
            uint8_t row[8] = {};
            if (int(y) / 4 == page)
                std::fill(std::begin(row), std::end(row), 0xFF);
            ASSERT_EQ(TIFFWriteScanline(tiff, row, y, 0), 1);
        }
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

std::vector<uint8_t> Bytes(const CImageBytes& a) { return std::vector<uint8_t>(a.begin(), a.end()); }

void PutChunk(std::string& png, const char* type, const std::string& data)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        png += char(uint32_t(data.size()) >> shift);
    const std::string body = std::string(type, 4) + data;
    png += body;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        png += char(crc >> shift);
}

// A grey PNG of 40 x 20 with a gradient.
void WritePng(const std::string& path)
{
    std::string raw;
    for (int y = 0; y < 20; ++y) {
        raw += '\0';
        for (int x = 0; x < 40; ++x)
            raw += char(x * 6);
    }
    std::string packed(compressBound(uLong(raw.size())), '\0');
    uLongf length = uLongf(packed.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &length,
                       reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size())), Z_OK);
    packed.resize(length);
    std::string png = "\x89PNG\r\n\x1a\n";
    const std::string header{0, 0, 0, 40, 0, 0, 0, 20, 8, 0, 0, 0, 0};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    std::ofstream(path, std::ios::binary) << png;
}

class ImageManagerPrepare : public CScanTest {
protected:
    void SetUp() override
    {
        CScanTest::SetUp();
        LoadImageLibrary();
        std::filesystem::create_directories(Path("tmp"));
        std::filesystem::create_directories(Path("in"));
        NObj::TempFile::SetTemporaryDirOverride(U(Path("tmp")));
    }
    void TearDown() override
    {
        NObj::TempFile::SetTemporaryDirOverride(CUnicodeString());
        CScanTest::TearDown();
    }
    int Asked() const
    {
        return int(std::count(shown.texts.begin(), shown.texts.end(),
                              std::u16string(MSG_QW_ASK_FOR_OPEN_FIRST_PAGE_ONLY.UnicodeStr().Ptr())));
    }
    int PageCount(const CUnicodeString& path)
    {
        NObj::CArray<CFilePageInfo> pages;
        ImageManager::CreateFacade()->GetFilePages(path, pages, 0);
        return pages.Size();
    }
};

TEST_F(ImageManagerPrepare, SeveralImagesAskOnceAndKeepOnlyTheFirst)
{
    WriteTiffPages(Path("in/three.tif"), 3);
    shown.answers = {NObj::idOk};
    const CUnicodeString prepared = ImageManager::PrepareImageThroughLibrary(U(Path("in/three.tif")), true, false);
    ASSERT_FALSE(prepared.IsEmpty());
    EXPECT_EQ(Asked(), 1);
    EXPECT_EQ(shown.flags.front() & NObj::mbOkCancel, NObj::mbOkCancel);
    EXPECT_EQ(FilesIn(Path("tmp")), std::vector<std::string>{NObj::Testing::Utf8(NObj::FileSystem::GetNameExt(prepared))});
    EXPECT_EQ(NObj::Testing::Utf8(NObj::FileSystem::GetPath(prepared)), Path("tmp/"));
    EXPECT_EQ(PageCount(prepared), 1);
    const CPtr<IImageDocument> document = ImageManager::CreateFacade()->OpenDocument(prepared);
    EXPECT_EQ(document->GetImage()->GetWidth(), 64);

    // Cancel leaves silently, and nothing was written.
    std::filesystem::remove(NObj::Testing::Utf8(prepared));
    shown.answers = {NObj::idCancel};
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CUserException>(
        [&] { ImageManager::PrepareImageThroughLibrary(U(Path("in/three.tif")), true, false); }));
    EXPECT_EQ(Asked(), 2);
    EXPECT_TRUE(FilesIn(Path("tmp")).empty());

    // One image: no question; the wait shows the preparation's message.
    struct CRecorder : ILongOperationSink {
        void BeginWaitCursor() override {}
        void EndWaitCursor() override {}
        void ShowMessage(const CUnicodeString& message) override { shown.emplace_back(message.Ptr()); }
        void ShowIdleMessage() override {}
        std::vector<std::u16string> shown;
    } recorder;
    ILongOperationSink* const oldSink = SetLongOperationSink(&recorder);
    WritePng(Path("in/one.png"));
    const CUnicodeString png = ImageManager::PrepareImageThroughLibrary(U(Path("in/one.png")), true, false);
    SetLongOperationSink(oldSink);
    EXPECT_EQ(recorder.shown, std::vector<std::u16string>{MSG_QW_PREPARE_IMAGE.UnicodeStr().Ptr()});
    ASSERT_FALSE(png.IsEmpty());
    EXPECT_EQ(Asked(), 2);
    EXPECT_EQ(PageCount(png), 1);
}

TEST_F(ImageManagerPrepare, ScanOptionsSetOnlyTheirBitsAndOnlyWhenApplied)
{
    ShellSettings& settings = GetShellSettings();
    const int saved[] = {settings.CorrectSkew, settings.RemoveGarbage, settings.DiscardColors};
    const int32_t plain = ImageManager::CreatePrepareMode(false)->GetAttributes();
    struct CCase {
        int correctSkew, removeGarbage, discardColors;
        int32_t bits;
    };
    for (const CCase c : {CCase{1, 1, 1, 0x10401}, CCase{1, 0, 0, 0x1}, CCase{0, 1, 0, 0x400}, CCase{0, 0, 1, 0x10000},
                          CCase{0, 0, 0, 0}}) {
        settings.CorrectSkew = c.correctSkew;
        settings.RemoveGarbage = c.removeGarbage;
        settings.DiscardColors = c.discardColors;
        SCOPED_TRACE(c.bits);
        // A bit already on in the library's own mode stays on: options only set bits.
        EXPECT_EQ(ImageManager::CreatePrepareMode(false)->GetAttributes(), plain);
        EXPECT_EQ(ImageManager::CreatePrepareMode(true)->GetAttributes(), plain | c.bits);
    }
    settings.CorrectSkew = saved[0];
    settings.RemoveGarbage = saved[1];
    settings.DiscardColors = saved[2];
}

TEST_F(ImageManagerPrepare, ADamagedFileGivesTheEmptyPathAndWarnsOnlyWhenAsked)
{
    std::ofstream(Path("in/damaged.tif"), std::ios::binary) << "II*\0garbage";
    shown.texts.clear();
    EXPECT_TRUE(ImageManager::PrepareImageThroughLibrary(U(Path("in/damaged.tif")), true, false).IsEmpty());
    EXPECT_EQ(shown.texts.size(), 1u);
    EXPECT_TRUE(ImageManager::PrepareImageThroughLibrary(U(Path("in/damaged.tif")), false, false).IsEmpty());
    EXPECT_EQ(shown.texts.size(), 1u);
    EXPECT_TRUE(FilesIn(Path("tmp")).empty());

    // Behind the form's seam the page is left without an image.
    const auto old = ImageManager::SetPreparer(&ImageManager::PrepareImageThroughLibrary);
    EXPECT_FALSE(LoadImageDocument(U(Path("in/damaged.tif"))));
    WriteTiffPages(Path("in/one.tif"), 1);
    EXPECT_TRUE(LoadImageDocument(U(Path("in/one.tif"))));
    EXPECT_EQ(shown.texts.size(), 1u);
    ImageManager::SetPreparer(old);
}

// The converter's refusal reaches the user with its own text, read after the
// converter library that raised it has been unloaded.
TEST_F(ImageManagerPrepare, APdfFileTheConverterCannotReadIsRefusedWithItsName)
{
    const CUnicodeString path = U(Path("in/damaged.pdf"));
    std::ofstream(Path("in/damaged.pdf"), std::ios::binary) << "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\n%%EOF\n";
    shown.texts.clear();
    EXPECT_TRUE(ImageManager::PrepareImageThroughLibrary(path, true, false).IsEmpty());
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.texts[0], u"An unknown error occurred while reading the PDF file " + std::u16string(path.Ptr()) + u".");
    EXPECT_TRUE(FilesIn(Path("tmp")).empty());
}

TEST_F(ImageManagerPrepare, AnUnchangedJpegPageOfAFormKeepsItsBytes)
{
    const auto old = ImageManager::SetPreparer(&ImageManager::PrepareImageThroughLibrary);
    // The library's own JPEG of a grey page.
    WritePng(Path("in/one.png"));
    CPtr<CImageSource> png(new CImageSource);
    png->SetImageDocument(LoadImageDocument(U(Path("in/one.png"))), U(Path("in/one.png")));
    CImageBytes jpeg;
    png->GetFileContent(jpeg);
    ASSERT_GE(jpeg.Size(), 2);
    EXPECT_EQ(jpeg[0], 0xFF);
    std::ofstream(Path("in/page.jpg"), std::ios::binary).write(reinterpret_cast<const char*>(jpeg.begin()), jpeg.Size());

    const CPtr<IImageDocument> document = LoadImageDocument(U(Path("in/page.jpg")));
    ASSERT_TRUE(document);
    CPtr<CImageSource> source(new CImageSource);
    source->SetImageDocument(document, U(Path("in/page.jpg")));
    CImageBytes kept;
    source->GetFileContent(kept);
    EXPECT_EQ(Bytes(kept), Bytes(jpeg));
    // Changed, it is written again.
    ChangeImageResolution(document, 600);
    CImageBytes changed;
    source->GetFileContent(changed);
    EXPECT_NE(Bytes(changed), Bytes(jpeg));
    EXPECT_EQ(changed[0], 0xFF);
    ImageManager::SetPreparer(old);
}

// A black-and-white page of 2480 x 3508 at 300 dpi as Group 4 TIFF, in hex.
std::string TiffPageHex(const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    if (!tiff)
        return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2480u);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 3508u);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3508u);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(310);
    for (uint32_t y = 0; y < 3508; ++y) {
        std::fill(row.begin(), row.end(), y % 100 == 0 ? 0xFF : 0);
        EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    }
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string hex;
    char digits[3];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        hex += digits;
    }
    return hex;
}

class PreparedBatchCheck : public ShellTesting::CProgramFolder {
protected:
    static constexpr const char* kId = "{11111111-2222-3333-4444-555555555555}";
    const std::string drawn = ShellTesting::FormText(kId, "2024-06-01");

    void SetUp() override
    {
        CProgramFolder::SetUp();
        AddBuiltModules();
        m_environment["PAPERLY_COMMON_APPDATA"] = std::string(PROGRAM_DIR) + "/Samples/Common";
        std::filesystem::create_directories(Path("tmp"));
        std::filesystem::create_directories(Path("forms"));
        WriteBytes("forms/Data.qwdata", ShellTesting::DataText(kId, "", {{"City", "Kaunas"}}));
    }
    // The form with its page's metafile replaced by another image element.
    std::string WithPageImage(const std::string& image) const
    {
        const std::string emf =
            "<Image ImageType=\"EMF\" ImageSize=\"108\">" + ShellTesting::PageMetafileHex() + "</Image>";
        std::string pictured = drawn;
        const size_t at = pictured.find(emf);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            pictured.replace(at, emf.size(), image);
        return pictured;
    }
    std::string Log() const
    {
        const std::string bytes = ReadBytes("config/Quorvel/PaperlyBrisk/LogFile.log");
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        const std::string utf8 = NObj::Testing::Utf8(CUnicodeString(text.c_str()));
        return std::regex_replace(utf8, std::regex(R"(\(\d{1,2}:\d{1,2}:\d{1,2} \d{1,2}\.\d{1,2}\))"), "(t)");
    }
    std::string Check(const std::string& formText)
    {
        std::filesystem::remove_all(Path("config/Quorvel"));
        WriteBytes("forms/Form.mptd", formText);
        const ShellTesting::CProgramResult run =
            Run({"/check", "-form:" + Path("forms/Form.mptd"), "-data:" + Path("forms/Data.qwdata")});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        return Log();
    }
};

TEST_F(PreparedBatchCheck, AFormWithATiffPageIsCheckedWithoutReadingItAndPreparedThroughTheLibraryWhenPrinted)
{
    const std::string before = Check(drawn);
    EXPECT_TRUE(FilesOf(Path("tmp")).empty());

    const std::string hex = TiffPageHex(Path("page.tif"));
    const std::string pictured = WithPageImage("<Image ImageType=\"TIFF\" ImageSize=\"" + std::to_string(hex.size() / 2) +
                                               "\">" + hex + "</Image>");
    EXPECT_EQ(Check(pictured), before);
    // The check needs no page's pixels: nothing was prepared.
    EXPECT_TRUE(FilesOf(Path("tmp")).empty());

    // Printing reads the page: the library's prepared page is what is printed.
    std::filesystem::create_directories(Path("out"));
    m_environment["PAPERLY_PRINTER"] = "pdf:" + Path("out/Printed.pdf");
    const ShellTesting::CProgramResult run =
        Run({"/print", "-form:" + Path("forms/Form.mptd"), "-data:" + Path("forms/Data.qwdata")});
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::string> left = FilesOf(Path("tmp"));
    // Qt's printing keeps its runtime folder there too.
    std::erase(left, "runtime-root");
    ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
    EXPECT_EQ(left[0].rfind("Img", 0), 0u);
}

TEST_F(PreparedBatchCheck, AFormWhosePageImageIsDamagedIsCheckedWithThatPageWithoutAnImage)
{
    const std::string before = Check(drawn);
    EXPECT_EQ(Check(WithPageImage("<Image ImageType=\"TIFF\" ImageSize=\"11\">49492A0067617262616765</Image>")),
              before);
    // Nothing was prepared, and the page's own copy of the image went with the form.
    EXPECT_TRUE(FilesOf(Path("tmp")).empty());
}

} // namespace
