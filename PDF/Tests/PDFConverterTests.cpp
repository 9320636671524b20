// The converter program over Ghostscript's library: pages of the corpus, one
// turned by a quarter, rendered at the page's size and close to pdftoppm's
// pixels, in BMP files that the image library opens; a locked document, a
// file that is no PDF and a missing library end with their errors.

#include "PDFTestFiles.h"

#include "PDFPageRender.h"
#include "PDFTextExtractor.h"

#include "FileObject.h"
#include "ImageFile.h"
#include "LibraryMessages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace PDFTesting;
using NObj::CPtr;
using NObj::Testing::Caught;

namespace {

// The resolution pages are usually read at; the rasterisers differ only at edges.
constexpr int kDpi = 300;

struct CGreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // from the top left
};

uint32_t Le(const std::string& data, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | uint8_t(data[at + i]);
    return value;
}

// An 8-bit BMP with a palette, as Ghostscript's "bmpgray" writes it.
CGreyImage ReadGreyBmp(const std::filesystem::path& path)
{
    const std::string data = ReadFile(path);
    CGreyImage image;
    if (data.size() < 54 || data.compare(0, 2, "BM") != 0 || Le(data, 28, 2) != 8)
        return image;
    const uint32_t offset = Le(data, 10, 4);
    const uint32_t palette = 14 + Le(data, 14, 4);
    const int width = int(Le(data, 18, 4));
    const int height = int(int32_t(Le(data, 22, 4)));
    const size_t stride = (size_t(width) + 3) / 4 * 4;
    if (width <= 0 || height <= 0 || data.size() < offset + stride * height)
        return image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t index = uint8_t(data[offset + stride * (height - 1 - y) + x]);
            image.pixels.push_back(uint8_t(data[palette + 4 * index]));
        }
    return image;
}

CGreyImage ReadPgm(const std::filesystem::path& path)
{
    const std::string data = ReadFile(path);
    std::istringstream header(data);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    header >> magic >> width >> height >> maximum;
    CGreyImage image;
    const size_t start = size_t(header.tellg()) + 1;
    if (magic != "P5" || maximum != 255 || data.size() < start + size_t(width) * height)
        return image;
    image.width = width;
    image.height = height;
    image.pixels.assign(data.begin() + start, data.begin() + start + size_t(width) * height);
    return image;
}

double MeanDifference(const CGreyImage& a, const CGreyImage& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    return a.pixels.empty() ? 255 : sum / double(a.pixels.size());
}

// The real converter of the program folder, for the test's life.
struct CRealConverter {
    explicit CRealConverter(const std::filesystem::path& folder = PROGRAM_DIR "/pdf2bmp")
    {
        SetConverterPaths({Path(folder), Path(folder / "pdf2bmp"), Path(folder / "libgs.so.10")});
    }
    ~CRealConverter() { SetConverterPaths(ReadConverterPaths(Path(PROGRAM_DIR))); }
};

// The corpus's standard-font document, and a copy whose first page is turned
// by a quarter.
const std::filesystem::path& Documents()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = CorpusCopy("ConverterCorpus");
        EXPECT_TRUE(RunCommand("qpdf --rotate=+90:1 '" + (f / "standard.pdf").string() + "' '" +
                               (f / "turned.pdf").string() + "'"));
        return f;
    }();
    return folder;
}

class ConverterCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(ConverterCorpus, RendersEveryPageAtItsSizeAsPdftoppmDoes)
{
    CRealConverter converter;
    const std::filesystem::path document = Documents() / GetParam();
    CPtr<CPDFTextExtractor> reader = OpenedReader(document, kDpi);
    ASSERT_GT(reader->GetPageCount(), 0);
    for (int page = 0; page < reader->GetPageCount(); ++page) {
        CPtr<IPDFPageInfo> info = reader->GetPageInfo(page, true);
        ASSERT_TRUE(info);
        CPtr<IPDFImage> image = reader->GetPageImage(page, true);
        ASSERT_TRUE(image);
        const std::filesystem::path file = Utf8(image->GetFileName());

        // The image library opens the page as the BMP it is.
        std::unique_ptr<CImageFile> opened(OpenImageFileForReading(CreateDiskFileObject(Path(file)), 0, false));
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->formatCode, IFF_BMP);
        EXPECT_EQ(opened->width, info->GetSize().cx) << page;
        EXPECT_EQ(opened->height, info->GetSize().cy) << page;
        // The turned page lies on its side.
        EXPECT_EQ(opened->width > opened->height, std::string(GetParam()) == "turned.pdf" && page == 0) << page;

        const CGreyImage ours = ReadGreyBmp(file);
        const std::filesystem::path root = Documents() / (std::string(GetParam()) + "-" + std::to_string(page));
        ASSERT_TRUE(RunCommand("pdftoppm -gray -aa no -aaVector no -singlefile -r " + std::to_string(kDpi) + " -f " +
                               std::to_string(page + 1) + " -l " + std::to_string(page + 1) + " '" +
                               document.string() + "' '" + root.string() + "'"));
        const CGreyImage theirs = ReadPgm(root.string() + ".pgm");
        ASSERT_EQ(ours.width, theirs.width) << page;
        ASSERT_EQ(ours.height, theirs.height) << page;
        EXPECT_LE(MeanDifference(ours, theirs), 4.0) << page;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ConverterCorpus, ::testing::Values("standard.pdf", "truetype.pdf", "turned.pdf"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(Converter, ALockedDocumentIsEncryptedUnlessItsPasswordComesOnTheInput)
{
    CRealConverter converter;
    const std::filesystem::path locked = Documents() / "locked.pdf";
    ASSERT_TRUE(RunCommand("qpdf --encrypt user owner 256 -- '" + (Documents() / "standard.pdf").string() + "' '" +
                           locked.string() + "'"));
    auto e = Caught<NObj::CCheckException>([&] { RenderPage(Path(locked), 0, false, kDpi); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_PDF_ENCRYPTED);
    // Given on the input with /w, the password opens it; a wrong one does
    // not. (Debian's Ghostscript 10.0.0 crashes on a wrong password of 256-bit
    // AES: the 128-bit form here.)
    const std::filesystem::path aes128 = Documents() / "locked128.pdf";
    ASSERT_TRUE(RunCommand("qpdf --allow-weak-crypto --encrypt user owner 128 --use-aes=y -- '" +
                           (Documents() / "standard.pdf").string() + "' '" + aes128.string() + "'"));
    const std::filesystem::path page = Documents() / "unlocked.bmp";
    for (const auto& [password, status] : {std::pair{"user", 0}, std::pair{"wrong", 251}}) {
        const std::string command = std::string("printf '%s\\n' ") + password + " | '" PROGRAM_DIR
                                    "/pdf2bmp/pdf2bmp' /c:print '/s:" + aes128.string() + "' '/d:" + page.string() +
                                    "' /p:0 /f:bmpgray /rx:72 /ry:72 /w";
        const int result = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(result), status) << password;
        EXPECT_EQ(ReadFile(page).substr(0, 2) == "BM", status == 0) << password;
    }
}

// A copy of the converter beside the stand-in library, or beside none.
std::filesystem::path ConverterCopy(const std::string& name, bool withLibrary)
{
    const std::filesystem::path folder = Folder(name);
    std::filesystem::copy_file(PROGRAM_DIR "/pdf2bmp/pdf2bmp", folder / "pdf2bmp",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(folder / "libgs.so.10");
    std::filesystem::remove(folder / "started");
    if (withLibrary)
        std::filesystem::copy_file(FAKE_GHOSTSCRIPT, folder / "libgs.so.10");
    return folder;
}

TEST(Converter, AFileThatIsNoPdfIsRefusedBeforeTheInterpreterStarts)
{
    const std::filesystem::path folder = ConverterCopy("StandInConverter", true);
    CRealConverter converter(folder);
    const std::filesystem::path text = Documents() / "letter.pdf";
    WriteFile(text, "(not a PDF) show showpage\n");
    auto e = Caught<NObj::CCheckException>([&] { RenderPage(Path(text), 0, false, kDpi); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_PDF_INVALID_PDF_FILE);
    EXPECT_FALSE(std::filesystem::exists(folder / "started"));
    // A PDF file does start it, with at most 2 GiB of address space.
    e = Caught<NObj::CCheckException>([&] { RenderPage(Path(Documents() / "standard.pdf"), 0, false, kDpi); });
    // (The sanitizer's build sets no limit: its shadow memory needs more.)
    EXPECT_TRUE(std::filesystem::exists(folder / "started"));
    if (!NOBJ_TEST_SANITIZED) {
        EXPECT_EQ(ReadFile(folder / "started"), std::to_string(2ull << 30) + "\n");
    }
}

TEST(Converter, APageBeyondTheLastOrADamagedFileIsNoPdf)
{
    CRealConverter converter;
    const std::filesystem::path damaged = Documents() / "damaged.pdf";
    WriteFile(damaged, "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R >>\n%%EOF\n");
    for (const auto& [file, page] : {std::pair{Documents() / "standard.pdf", 3}, std::pair{damaged, 0}}) {
        auto e = Caught<NObj::CCheckException>([&] { RenderPage(Path(file), page, false, kDpi); });
        ASSERT_TRUE(e) << file;
        EXPECT_EQ(&e->Error(), &ERR_PDF_INVALID_PDF_FILE) << file;
    }
}

TEST(Converter, TheLibrarysRevisionAndPresenceAreChecked)
{
    const struct {
        bool library;
        const char* revision;
        const NObj::CError* error;
    } cases[] = {{false, nullptr, &NObj::ERR_CANT_LOAD_DLL}, {true, "9999", &ERR_PDF_INVALID_GSDLL_VERSION}};
    for (const auto& c : cases) {
        const std::filesystem::path folder = ConverterCopy("CheckedConverter", c.library);
        if (c.revision)
            WriteFile(folder / "revision", c.revision);
        CRealConverter converter(folder);
        auto e = Caught<NObj::CCheckException>(
            [&] { RenderPage(Path(Documents() / "standard.pdf"), 0, false, kDpi); });
        ASSERT_TRUE(e) << c.library;
        EXPECT_EQ(&e->Error(), c.error);
        EXPECT_EQ(NObj::Testing::Text(e->Param(0)), NObj::Testing::Text(Path(folder / "libgs.so.10")));
        EXPECT_FALSE(std::filesystem::exists(folder / "started"));
    }
}

} // namespace
