// The stand-in converter library of the program folder over the real
// converter program: page counts, sizes and document texts from "/c:info",
// text from the own reader, files the own reader refuses rendered whole,
// locked documents opened with the caller's password, and pixels exactly the
// program's BMP files.

#include "PDFTestFiles.h"

#include "PDFConverterLibrary.h"
#include "PDFLibraryFolder.h"
#include "PDFText.h"
#include "PDFTextExtractor.h"
#include "PDFToBmpConverter.h"

#include "MemoryImage.h"
#include "NimboObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace PDFTesting;
using NObj::CPtr;
using NObj::Testing::Caught;

namespace {

const std::filesystem::path& Documents()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = CorpusCopy("StandInCorpus");
        const std::string standard = "'" + (f / "standard.pdf").string() + "'";
        EXPECT_TRUE(RunCommand("qpdf --rotate=+90:1 " + standard + " '" + (f / "turned.pdf").string() + "'"));
        EXPECT_TRUE(RunCommand("qpdf --object-streams=generate " + standard + " '" + (f / "streams.pdf").string() +
                               "'"));
        EXPECT_TRUE(RunCommand("qpdf --allow-weak-crypto --encrypt user owner 128 --use-aes=y -- " + standard +
                               " '" + (f / "locked.pdf").string() + "'"));
        // Boxes inherited and their own, turned both ways, and four texts in
        // the document's two encodings.
        const std::string objects =
            Object(1, "<< /Type /Catalog /Pages 2 0 R >>") + "," +
            Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>") + "," +
            Object(3, "<< /Type /Page /Parent 2 0 R /Rotate 90 >>") + "," +
            Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [10 20 300 400] /Rotate -90 >>") + "," +
            Object(9, "<< /Title (Mano forma) /Author <FEFF004A016B0072006100740117> "
                      "/Subject (caf\\351 \\200) /Keywords (a \\(b\\) c) >>");
        EXPECT_TRUE(MakePdfFiles(f, "[" + File("boxes.pdf", objects, "", "", "\"info\": 9") + "]"));
        return f;
    }();
    return folder;
}

// The program folder's converter library, unloaded again at the end, in
// an initialised library (the text switch is read from the settings).
class StandInConverter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(NObj::Initialize(u"Software\\Quorvel\\Paperly", u"Software\\Quorvel\\Paperly"));
        SetPDFLibraryFolder(Path(PROGRAM_DIR));
    }
    void TearDown() override
    {
        UnloadConverterLibrary();
        SetPDFLibraryFolder(NObj::CUnicodeString());
        NObj::Clean();
    }
    static CPtr<IPDFExtractor> Opened(const std::string& name, IPDFPasswordCallback* callback = nullptr)
    {
        CPtr<IPDFExtractor> wrap = NObj::CreateObject<IPDFExtractor>(u"PDFExtractor");
        wrap->Open(Path(Documents() / name), callback);
        return wrap;
    }
};

// "Page    1 size:  612 x 792 pts" and "Page    1 rot:   90" for every page.
struct CPdfinfoPage {
    double width = 0;
    double height = 0;
    int rotation = 0;
};
std::vector<CPdfinfoPage> PdfinfoPages(const std::filesystem::path& file)
{
    std::istringstream out(CommandOutput("pdfinfo -f 1 -l 100000 '" + file.string() + "' 2>/dev/null"));
    std::vector<CPdfinfoPage> pages;
    std::string line;
    while (std::getline(out, line)) {
        int page = 0;
        double w = 0, h = 0;
        int rotation = 0;
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &w, &h) == 3) {
            pages.resize(size_t(page));
            pages[size_t(page - 1)].width = w;
            pages[size_t(page - 1)].height = h;
        } else if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotation) == 2) {
            pages[size_t(page - 1)].rotation = rotation;
        }
    }
    return pages;
}

TEST_F(StandInConverter, GivesPdfinfosPagesAtThreeHundredDpi)
{
    InOwnProcess([&] {
        for (const char* name : {"standard.pdf", "turned.pdf", "boxes.pdf", "type0.pdf"}) {
            const std::vector<CPdfinfoPage> expected = PdfinfoPages(Documents() / name);
            CPtr<IPDFExtractor> extractor = Opened(name);
            ASSERT_EQ(extractor->GetPageCount(), int(expected.size())) << name;
            for (int page = 0; page < extractor->GetPageCount(); ++page) {
                const CPdfinfoPage& p = expected[size_t(page)];
                const bool quarter = p.rotation % 180 != 0;
                const NObj::CSize size(int(std::lround((quarter ? p.height : p.width) * 300 / 72)),
                                       int(std::lround((quarter ? p.width : p.height) * 300 / 72)));
                for (bool grey : {false, true}) {
                    IPDFPageInfo* info = extractor->GetPageInfo(page, grey);
                    EXPECT_EQ(info->GetSize(), size) << name << " page " << page;
                    EXPECT_EQ(info->GetXResolution(), 300);
                    EXPECT_EQ(info->GetYResolution(), 300);
                }
            }
        }
    });
}

TEST_F(StandInConverter, GivesTheDocumentsFourTexts)
{
    InOwnProcess([&] {
        ASSERT_TRUE(LoadConverterLibrary());
        CPtr<IPDFToBmpAConverter> converter = NObj::CreateObject<IPDFToBmpAConverter>(kConverterClassName);
        CPtr<IPDFToBmpADocument> document = converter->OpenDocument(Path(Documents() / "boxes.pdf"), nullptr);
        CPDFDocumentStrings strings;
        document->GetDocumentStrings(strings);
        EXPECT_EQ(Utf8(strings.texts[0]), "Mano forma");
        EXPECT_EQ(Utf8(strings.texts[1]), "J\u016Brat\u0117");
        EXPECT_EQ(Utf8(strings.texts[2]), "caf\u00E9 \u2022");
        EXPECT_EQ(Utf8(strings.texts[3]), "a (b) c");
        EXPECT_FALSE(converter->CanUnload());
        document.Release();
        EXPECT_TRUE(converter->CanUnload());
    });
}

TEST(StandInConverterPages, HoldUpTo64MiBInOneChunkAndLargerOnesIn8MiBChunks)
{
    SetPDFLibraryFolder(Path(PROGRAM_DIR));
    ASSERT_TRUE(LoadConverterLibrary());
    {
        CPtr<IPDFToBmpAConverter> converter = NObj::CreateObject<IPDFToBmpAConverter>(kConverterClassName);
        CPtr<IPDFToBmpADocument> document = converter->OpenDocument(Path(Documents() / "boxes.pdf"), nullptr);
        const struct {
            int page;
            double dpi;
            int mode;
            int64_t total;
            int64_t chunk;
        } cases[] = {
            // 792 x 612 points turned: 3300 x 2550 pixels.
            {0, 300, pmColour, 3300 * 3 * 2550, 3300 * 3 * 2550},
            {0, 300, pmGrey, 3300 * 2550, 3300 * 2550},
            // 13200 x 10200 pixels.
            {0, 1200, pmColour, int64_t(13200) * 3 * 10200, 8 << 20},
            {0, 1200, pmGrey, int64_t(13200) * 10200, 8 << 20},
            // 380 x 290 points turned: 1583 x 1208 pixels, rows padded.
            {1, 300, pmColour, int64_t(1583 * 3 + 3) / 4 * 4 * 1208, int64_t(1583 * 3 + 3) / 4 * 4 * 1208},
        };
        for (const auto& c : cases) {
            CPtr<IPDFToBmpAPage> page = document->GetPage(c.page, c.dpi, c.dpi, c.mode, false);
            EXPECT_EQ(page->GetTotalSize(), c.total) << c.page << " " << c.dpi << " " << c.mode;
            EXPECT_EQ(page->GetChunkSize(), c.chunk) << c.page << " " << c.dpi << " " << c.mode;
            int bits = 0, components = 0;
            page->GetSampleLayout(&bits, &components);
            EXPECT_EQ(bits * 10 + components, c.mode == pmColour ? 83 : 81);
        }
        double x = 0, y = 0;
        document->GetPageResolution(1, true, &x, &y);
        EXPECT_EQ(x * 1000 + y, 300300);
        document->GetPageResolution(1, false, &x, &y);
        EXPECT_EQ(x * 1000 + y, 300300);
    }
    UnloadConverterLibrary();
    SetPDFLibraryFolder(NObj::CUnicodeString());
}

// Every string's text and place.
std::string Strings(IPDFPageText* text)
{
    std::string all;
    for (int i = 0; text && i < text->GetStrings()->Size(); ++i) {
        const IPDFString* s = text->GetStrings()->GetAt(i);
        all += Utf8(s->GetText()) + " @" + std::to_string(s->GetX()) + "," + std::to_string(s->GetY()) + "\n";
    }
    return all;
}

TEST_F(StandInConverter, TakesThePagesTextFromTheOwnReader)
{
    InOwnProcess([&] {
        for (const char* name : {"standard.pdf", "truetype.pdf", "type0.pdf", "turned.pdf"}) {
            CPtr<IPDFExtractor> extractor = Opened(name);
            CPtr<CPDFTextExtractor> own = OpenedReader(Documents() / name, 300);
            for (int page = 0; page < own->GetPageCount(); ++page) {
                CPtr<IPDFAuxInfo> aux;
                const std::string text = Strings(extractor->GetPageText(page, true, &aux));
                EXPECT_FALSE(text.empty()) << name << " page " << page;
                EXPECT_EQ(text, Strings(CPtr<IPDFPageText>(own->GetPageText(page, true, nullptr)))) << name;
                ASSERT_TRUE(aux);
                EXPECT_EQ(aux->GetPageSize(), extractor->GetPageInfo(page, true)->GetSize());
            }
        }
    });
}

TEST_F(StandInConverter, RendersEveryPageOfAFileTheOwnReaderRefuses)
{
    InOwnProcess([&] {
        EXPECT_TRUE(Caught<NObj::CCheckException>([] { OpenedReader(Documents() / "streams.pdf"); }));
        CPtr<IPDFExtractor> extractor = Opened("streams.pdf");
        ASSERT_EQ(extractor->GetPageCount(), 3);
        for (int page = 0; page < 3; ++page) {
            CPtr<IPDFAuxInfo> aux;
            EXPECT_EQ(extractor->GetPageText(page, true, &aux), nullptr);
            EXPECT_FALSE(aux);
            CPtr<IPDFImage> image = extractor->GetPageImage(page, true);
            auto* data = dynamic_cast<IMemoryImageData*>(image->GetMemoryImage());
            ASSERT_TRUE(data);
            std::vector<uint8_t> pixels(size_t(data->GetTotalSize()));
            data->ReadAll(pixels.data());
            // Some ink on a white page.
            EXPECT_NE(std::count(pixels.begin(), pixels.end(), uint8_t(255)), long(pixels.size())) << page;
            EXPECT_GT(std::count(pixels.begin(), pixels.end(), uint8_t(255)), long(pixels.size() / 2)) << page;
        }
    });
}

// The caller reads an exception after the extractor that unloaded the
// converter library is gone, as the image preparation of the program does:
// neither the message nor the source name may lie in the unloaded library.
TEST_F(StandInConverter, ItsExceptionsOutliveItsUnloading)
{
    InOwnProcess([&] {
        const std::filesystem::path notPdf = Folder("StandInUnloaded") / "not.pdf";
        WriteFile(notPdf, "%PDF-1.4\nnothing a reader takes\n");
        NObj::CException* refused = nullptr;
        {
            CPtr<IPDFExtractor> wrap = NObj::CreateObject<IPDFExtractor>(u"PDFExtractor");
            ASSERT_TRUE(IsConverterLibraryLoaded());
            try {
                wrap->Open(Path(notPdf), nullptr);
            } catch (NObj::CException* e) {
                refused = e;
            }
        }
        ASSERT_TRUE(refused);
        EXPECT_FALSE(IsConverterLibraryLoaded());
        // The program's one message, not a copy of it.
        auto* check = dynamic_cast<NObj::CCheckException*>(refused);
        ASSERT_TRUE(check);
        EXPECT_EQ(&check->Error(), &ERR_PDF_UNKNOWN_ERROR);
        EXPECT_EQ(Utf8(refused->GetMessageText()),
                  "An unknown error occurred while reading the PDF file " + notPdf.string() + ".");
        refused->Delete();

        NObj::CException* misused = nullptr;
        ASSERT_TRUE(LoadConverterLibrary());
        {
            CPtr<IPDFToBmpAConverter> converter = NObj::CreateObject<IPDFToBmpAConverter>(kConverterClassName);
            CPtr<IPDFToBmpADocument> document = converter->OpenDocument(Path(Documents() / "boxes.pdf"), nullptr);
            try {
                document->GetPage(0, 0, 0, pmColour, false);
            } catch (NObj::CException* e) {
                misused = e;
            }
        }
        ASSERT_TRUE(UnloadConverterLibrary());
        ASSERT_TRUE(misused);
        EXPECT_NE(Utf8(misused->GetMessageText()).find("ConverterPage,"), std::string::npos)
            << Utf8(misused->GetMessageText());
        misused->Delete();
    });
}

class CGivenPassword : public IPDFPasswordCallback {
public:
    explicit CGivenPassword(const char16_t* password) : m_password(password) {}
    bool GetPassword(const NObj::CUnicodeString& fileName, NObj::CUnicodeString& password) override
    {
        ++asked;
        askedFor = fileName;
        if (!m_password)
            return false;
        password = m_password;
        return true;
    }
    int asked = 0;
    NObj::CUnicodeString askedFor;

private:
    const char16_t* m_password;
};

TEST_F(StandInConverter, OpensALockedDocumentWithTheCallersPassword)
{
    InOwnProcess([&] {
        CGivenPassword user(u"user");
        CPtr<IPDFExtractor> extractor = Opened("locked.pdf", &user);
        EXPECT_EQ(user.asked, 1);
        EXPECT_EQ(user.askedFor, Path(Documents() / "locked.pdf"));
        EXPECT_EQ(extractor->GetPageCount(), 3);
        CPtr<IPDFImage> image = extractor->GetPageImage(0, true);
        EXPECT_GT(dynamic_cast<IMemoryImageData*>(image->GetMemoryImage())->GetTotalSize(), 0);
        // The own reader deciphers nothing: no text.
        EXPECT_EQ(extractor->GetPageText(0, true, nullptr), nullptr);

        // A caller that gives none, and no caller at all.
        CGivenPassword refusing(nullptr);
        for (IPDFPasswordCallback* callback : {static_cast<IPDFPasswordCallback*>(&refusing),
                                               static_cast<IPDFPasswordCallback*>(nullptr)}) {
            auto e = Caught<NObj::CCheckException>([&] { Opened("locked.pdf", callback); });
            ASSERT_TRUE(e);
            // The converter library's own message of that name.
            EXPECT_EQ(Utf8(e->Error().Name()), "ERR_PDF_ENCRYPTED");
            EXPECT_EQ(e->Param(0), Path(Documents() / "locked.pdf"));
        }
        EXPECT_EQ(refusing.asked, 1);
    });
}

// The program's own BMP of the page: rows top first, red-green-blue or grey,
// padded to four bytes.
std::vector<uint8_t> ProgramPixels(const std::filesystem::path& pdf, bool grey, NObj::CSize& size)
{
    const std::filesystem::path bmp = Documents() / (grey ? "page-grey.bmp" : "page-colour.bmp");
    EXPECT_TRUE(RunCommand("'" PROGRAM_DIR "/pdf2bmp/pdf2bmp' /c:print '/s:" + pdf.string() + "' '/d:" +
                           bmp.string() + "' /p:0 " + (grey ? "/f:bmpgray" : "/f:bmp16m") + " /rx:300 /ry:300"));
    const std::string data = ReadFile(bmp);
    auto le = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | uint8_t(data[at + size_t(i)]);
        return v;
    };
    size = NObj::CSize(int(le(18, 4)), int(int32_t(le(22, 4))));
    const size_t offset = le(10, 4);
    const size_t components = grey ? 1 : 3;
    const size_t stride = (size_t(size.cx) * components + 3) / 4 * 4;
    std::vector<uint8_t> pixels(stride * size_t(size.cy), 0);
    for (int y = 0; y < size.cy; ++y)
        for (size_t x = 0; x < size_t(size.cx) * components; ++x) {
            const size_t from = offset + stride * size_t(size.cy - 1 - y) + x;
            // Grey through its palette; colour turned from blue-green-red.
            const size_t at = grey ? 54 + 4 * size_t(uint8_t(data[from])) + 2 : from + 2 - 2 * (x % 3);
            pixels[stride * size_t(y) + x] = uint8_t(data[at]);
        }
    return pixels;
}

TEST_F(StandInConverter, DeliversExactlyTheProgramsPixels)
{
    InOwnProcess([&] {
        CPtr<IPDFExtractor> extractor = Opened("truetype.pdf");
        for (bool grey : {false, true}) {
            NObj::CSize size;
            const std::vector<uint8_t> expected = ProgramPixels(Documents() / "truetype.pdf", grey, size);
            EXPECT_EQ(extractor->GetPageInfo(0, grey)->GetSize(), size);
            CPtr<IPDFImage> image = extractor->GetPageImage(0, grey);
            auto* data = dynamic_cast<IMemoryImageData*>(image->GetMemoryImage());
            ASSERT_TRUE(data);
            ASSERT_EQ(data->GetTotalSize(), int64_t(expected.size()));
            // One chunk holds it all.
            EXPECT_EQ(data->GetChunkSize(), data->GetTotalSize());
            std::vector<uint8_t> pixels(expected.size());
            data->ReadAll(pixels.data());
            EXPECT_TRUE(pixels == expected) << "grey " << grey;
            // Let go once read, the page renders again for the next picture.
            if (grey) {
                CPtr<IPDFImage> again = extractor->GetPageImage(0, grey);
                std::vector<uint8_t> second(expected.size());
                dynamic_cast<IMemoryImageData*>(again->GetMemoryImage())->ReadAll(second.data());
                EXPECT_TRUE(second == expected);
            }
        }
    });
}

} // namespace
