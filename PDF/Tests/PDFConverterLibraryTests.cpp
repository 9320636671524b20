// The converter-library path over a stand-in library whose answers the
// tests set: memory or file pictures, page infos, text from the own reader
// made once, the text switch, BMP files from chunks cut anywhere, the
// library's unloading; and the extractor object's choice between the paths.

#include "PDFTestFiles.h"

#include "Modules/FakeConverterScript.h"

#include "PDFAuxInfoImpl.h"
#include "PDFConverterLibrary.h"
#include "PDFDebugOptions.h"
#include "PDFLibraryFolder.h"
#include "PDFText.h"
#include "PDFTextExtractorAPDFL.h"
#include "PDFTextExtractorWrap.h"

#include "LibraryMessages.h"
#include "MemoryImage.h"
#include "NimboObjects.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <dlfcn.h>

using namespace PDFTesting;
using NObj::CPtr;
using NObj::Testing::Caught;

namespace {

// A page of the letter size that shows "Hello" in Helvetica.
const std::filesystem::path& TextFile()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path f = Folder("ConverterLibrary");
        const std::string objects =
            BasePage("/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R") + "," +
            Stream(4, "", "BT /F1 12 Tf 72 720 Td (Hello) Tj ET") + "," +
            Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        EXPECT_TRUE(MakePdfFiles(f, "[" + File("hello.pdf", objects) + "]"));
        return f / "hello.pdf";
    }();
    return file;
}

std::string PageText(IPDFPageText* text)
{
    std::string all;
    for (int i = 0; text && i < text->GetStrings()->Size(); ++i)
        all += Utf8(text->GetStrings()->GetAt(i)->GetText());
    return all;
}

// The stand-in library loaded from its folder for the test's life; the
// script is reset with every load. The library is initialised, as the text
// switch is read from the settings.
class ConverterLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(NObj::Initialize(u"Software\\Quorvel\\Paperly", u"Software\\Quorvel\\Paperly"));
        SetPDFLibraryFolder(Path(FAKE_CONVERTER_DIR));
        ASSERT_TRUE(LoadConverterLibrary());
        EXPECT_EQ(fegetround(), FE_TONEAREST);
        void* handle = dlopen(FAKE_CONVERTER_DIR "/Pdf2BmpA.so", RTLD_NOW | RTLD_NOLOAD);
        ASSERT_TRUE(handle);
        script = reinterpret_cast<TFakeConverterScript>(dlsym(handle, "FakeConverterScript"))();
        dlclose(handle);
        *script = CFakeConverterScript();
        script->fileName = Utf8ToU16(TextFile());
    }
    void TearDown() override
    {
        UnloadConverterLibrary();
        SetPDFLibraryFolder(NObj::CUnicodeString());
        NObj::Clean();
    }

    static std::u16string Utf8ToU16(const std::filesystem::path& path)
    {
        const NObj::CUnicodeString text = Path(path);
        return std::u16string(text.Ptr(), static_cast<size_t>(text.Length()));
    }

    CPtr<CPDFTextExtractorAPDFL> OpenedExtractor()
    {
        CPtr<CPDFTextExtractorAPDFL> extractor = new CPDFTextExtractorAPDFL;
        extractor->Open(Path(TextFile()), nullptr);
        return extractor;
    }

    CFakeConverterScript* script = nullptr;
};

TEST_F(ConverterLibrary, KeepsRenderingsThatFitOneChunkInMemoryAndOthersInFiles)
{
    InOwnProcess([&] {
        const struct {
            int64_t memoryChunk;
            bool toFile;
            int getPageCalls;
        } cases[] = {
            // The colour rendering is 40 x 30 x 3 = 3600 bytes, the grey one 1200.
            {3600, false, 2},
            {3599, true, 4},
            {1200, true, 4},
        };
        for (const auto& c : cases) {
            script->memoryChunk = c.memoryChunk;
            script->getPageCalls = 0;
            CPtr<CPDFTextExtractorAPDFL> extractor = OpenedExtractor();
            for (bool grey : {false, true}) {
                CPtr<IPDFImage> image = extractor->GetPageImage(1, grey);
                EXPECT_EQ(image->GetMemoryImage() == nullptr, c.toFile) << c.memoryChunk << " grey " << grey;
                EXPECT_EQ(image->GetFileName().IsEmpty(), !c.toFile) << c.memoryChunk << " grey " << grey;
            }
            EXPECT_EQ(script->getPageCalls, c.getPageCalls) << c.memoryChunk;
        }
    });
}

TEST_F(ConverterLibrary, MemoryPicturesDeliverTheConvertersChunks)
{
    InOwnProcess([&] {
        script->memoryChunk = 4000;
        CPtr<CPDFTextExtractorAPDFL> extractor = OpenedExtractor();
        CPtr<IPDFImage> image = extractor->GetPageImage(0, false);
        auto* data = dynamic_cast<IMemoryImageData*>(image->GetMemoryImage());
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetTotalSize(), 3600);
        EXPECT_EQ(data->GetChunkSize(), 4000);
        std::vector<uint8_t> all(3600);
        data->ReadAll(all.data());
        EXPECT_EQ(all[0], FakeSample(0, 0));
        EXPECT_EQ(all[3599], FakeSample(29, 119));
        const void* block = nullptr;
        int count = -1;
        data->GetNextData(block, count);
        EXPECT_EQ(count, 0);
    });
}

TEST_F(ConverterLibrary, UnequalHeightsAreAnInternalError)
{
    InOwnProcess([&] {
        script->greyHeight = 31;
        CPtr<CPDFTextExtractorAPDFL> extractor = OpenedExtractor();
        EXPECT_TRUE(Caught<NObj::CInternalError>([&] { extractor->GetPageInfo(0, false); }));
    });
}

TEST_F(ConverterLibrary, RoundsResolutionsToTensInThePageInfo)
{
    InOwnProcess([&] {
        const struct {
            double dpi;
            int rounded;
        } cases[] = {{296.4, 300}, {299.96, 300}, {304.9, 300}, {305, 310}, {294.9, 290}, {72, 70}};
        for (const auto& c : cases) {
            script->xResolution = c.dpi;
            script->yResolution = 150;
            CPtr<CPDFTextExtractorAPDFL> extractor = OpenedExtractor();
            IPDFPageInfo* info = extractor->GetPageInfo(0, true);
            EXPECT_EQ(info->GetXResolution(), c.rounded) << c.dpi;
            EXPECT_EQ(info->GetYResolution(), 150) << c.dpi;
            EXPECT_EQ(info->GetSize(), NObj::CSize(40, 30));
            EXPECT_EQ(extractor->GetPageInfo(0, true), info);
        }
    });
}

TEST_F(ConverterLibrary, ReadsAPagesTextOnceAndGivesItTheConvertersSizeAndTexts)
{
    InOwnProcess([&] {
        script->strings.texts[0] = u"Title";
        script->strings.texts[1] = u"Author";
        script->strings.texts[2] = u"Subject";
        script->strings.texts[3] = u"Keywords";
        const std::string original = ReadFile(TextFile());
        CPtr<CPDFTextExtractorAPDFL> extractor = OpenedExtractor();
        CPtr<IPDFAuxInfo> aux;
        CPtr<IPDFPageText> text = extractor->GetPageText(0, false, &aux);
        EXPECT_EQ(PageText(text), "Hello");
        ASSERT_TRUE(aux);
        EXPECT_EQ(aux->GetPageSize(), NObj::CSize(40, 30));
        CPDFDocumentStrings strings;
        aux->GetDocumentStrings(strings);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(strings.texts[i], script->strings.texts[i]) << i;

        // With the file gone bad, the same page and rendering give what was read.
        WriteFile(TextFile(), "not a PDF any more");
        CPtr<IPDFAuxInfo> again;
        EXPECT_EQ(extractor->GetPageText(0, false, &again), text.Get());
        EXPECT_EQ(again.Get(), aux.Get());
        // Asked without an out pointer, the text still comes with its aux info.
        EXPECT_EQ(extractor->GetPageText(0, false, nullptr), text.Get());
        // The other rendering reads the file for itself, and finds nothing.
        EXPECT_EQ(extractor->GetPageText(0, true, &again), nullptr);
        EXPECT_FALSE(again);
        WriteFile(TextFile(), original);
    });
}

TEST_F(ConverterLibrary, TheTextSwitchKeepsTextOnlyAtThreeHundredDpi)
{
    InOwnProcess([&] {
        PDFDebugOptions::TextDegradation.Set(true);
        const struct {
            double x;
            double y;
            bool kept;
        } cases[] = {{299.96, 300, true}, {300, 300, true}, {299.9, 300, false}, {301, 300, false},
                     {300, 299.9, false}};
        for (const auto& c : cases) {
            script->xResolution = c.x;
            script->yResolution = c.y;
            CPtr<CPDFTextExtractorAPDFL> extractor = OpenedExtractor();
            CPtr<IPDFAuxInfo> aux;
            IPDFPageText* text = extractor->GetPageText(0, false, &aux);
            EXPECT_EQ(text != nullptr, c.kept) << c.x << " x " << c.y;
            EXPECT_EQ(aux != nullptr, c.kept) << c.x << " x " << c.y;
            // On, the resolution for text is asked for.
            EXPECT_FALSE(script->lastNative);
        }
        // Off, every resolution keeps the text, and the page's own is asked for.
        PDFDebugOptions::TextDegradation.Set(false);
        script->xResolution = 301;
        CPtr<CPDFTextExtractorAPDFL> extractor = OpenedExtractor();
        EXPECT_EQ(PageText(extractor->GetPageText(0, false, nullptr)), "Hello");
        EXPECT_TRUE(script->lastNative);
    });
}

// The BMP file written from chunks of the given size.
std::string BmpFromChunks(CPDFTextExtractorAPDFL& extractor, bool grey)
{
    CPtr<IPDFImage> image = extractor.GetPageImage(0, grey);
    EXPECT_FALSE(image->GetMemoryImage());
    return ReadFile(Utf8(image->GetFileName()));
}

TEST_F(ConverterLibrary, WritesTheSameBmpWhereverChunksCutTheRows)
{
    InOwnProcess([&] {
        // 41 pixels: 123 bytes a row and one of padding.
        script->width = 41;
        script->memoryChunk = 100;
        const int rowBytes = 124;
        std::string whole[2];
        for (bool grey : {false, true}) {
            script->fileChunk = 2 * rowBytes;
            CPtr<CPDFTextExtractorAPDFL> extractor = OpenedExtractor();
            whole[grey] = BmpFromChunks(*extractor, grey);
        }
        const std::string& colour = whole[0];
        // A top-down 24-bit picture, its first pixel turned to blue, green, red.
        ASSERT_EQ(colour.size(), 54u + 30 * rowBytes);
        EXPECT_EQ(int32_t(uint8_t(colour[22]) | uint8_t(colour[23]) << 8 | uint8_t(colour[24]) << 16 |
                          uint8_t(colour[25]) << 24),
                  -30);
        EXPECT_EQ(uint8_t(colour[54]), FakeSample(0, 2));
        EXPECT_EQ(uint8_t(colour[55]), FakeSample(0, 1));
        EXPECT_EQ(uint8_t(colour[56]), FakeSample(0, 0));
        EXPECT_EQ(uint8_t(colour[54 + 5 * rowBytes + 120]), FakeSample(5, 122));
        EXPECT_EQ(uint8_t(colour[54 + 5 * rowBytes + 123]), 0);
        // The grey picture keeps its samples under a palette from black to white.
        ASSERT_EQ(whole[1].size(), 54u + 1024 + 30 * 44);
        EXPECT_EQ(uint8_t(whole[1][54 + 4 * 200]), 200);
        EXPECT_EQ(uint8_t(whole[1][54 + 1024 + 44 + 3]), FakeSample(1, 3));

        for (int64_t chunk : {1, 2, 5, 7, 123, 125, 1000}) {
            script->fileChunk = chunk;
            for (bool grey : {false, true}) {
                CPtr<CPDFTextExtractorAPDFL> extractor = OpenedExtractor();
                EXPECT_TRUE(BmpFromChunks(*extractor, grey) == whole[grey]) << chunk << " grey " << grey;
            }
        }
    });
}

TEST_F(ConverterLibrary, TheFileOfAPictureGoesWithIt)
{
    InOwnProcess([&] {
        script->memoryChunk = 10;
        CPtr<CPDFTextExtractorAPDFL> extractor = OpenedExtractor();
        CPtr<IPDFImage> image = extractor->GetPageImage(0, false);
        const std::filesystem::path file = Utf8(image->GetFileName());
        EXPECT_EQ(Utf8(image->GetFileName()), file.string());
        EXPECT_TRUE(std::filesystem::exists(file));
        image.Release();
        EXPECT_FALSE(std::filesystem::exists(file));
    });
}

TEST_F(ConverterLibrary, UnloadsOnlyWhenNothingOfThePathLives)
{
    InOwnProcess([&] {
        auto makeWrap = [] {
            CPtr<IPDFExtractor> wrap = NObj::CreateObject<IPDFExtractor>(u"PDFExtractor");
            return wrap;
        };
        CPtr<IPDFImage> image;
        {
            CPtr<IPDFExtractor> wrap = makeWrap();
            wrap->Open(Path(TextFile()), nullptr);
            image = wrap->GetPageImage(0, false);
        }
        // The wrap went, its picture stays: so does the library.
        EXPECT_TRUE(IsConverterLibraryLoaded());
        EXPECT_EQ(ConverterObjectCount, 1);
        EXPECT_FALSE(NObj::CreateObject<IPDFToBmpAConverter>(kConverterClassName)->CanUnload());
        image.Release();
        EXPECT_EQ(ConverterObjectCount, 0);
        EXPECT_TRUE(NObj::CreateObject<IPDFToBmpAConverter>(kConverterClassName)->CanUnload());
        EXPECT_TRUE(IsConverterLibraryLoaded());
        // The next wrap to go finds it idle.
        makeWrap().Release();
        EXPECT_FALSE(IsConverterLibraryLoaded());
        EXPECT_FALSE(NObj::IsRegisteredClassName(kConverterClassName));
    });
}

TEST(ConverterLibraryLoad, AMissingEntryPointRaisesTheSystemError)
{
    SetPDFLibraryFolder(Path(FAKE_CONVERTER_NO_ENTRY_DIR));
    auto e = Caught<NObj::CCheckException>([] { LoadConverterLibrary(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &NObj::ERR_SYSTEM_ERROR);
    EXPECT_NE(Utf8(e->Param(0)).find("InitializePdf2Bmp"), std::string::npos) << Utf8(e->Param(0));
    EXPECT_FALSE(IsConverterLibraryLoaded());
    // No library at all is no error.
    SetPDFLibraryFolder(Path(Folder("NoConverterLibrary")));
    EXPECT_FALSE(LoadConverterLibrary());
    SetPDFLibraryFolder(NObj::CUnicodeString());
}

TEST(ExtractorChoice, FollowsTheSettingAndTheLibrary)
{
    // Neither folder holds a converter library; a value read from
    // "Nimbo.ini" would choose the own reader, which takes the file.
    const struct {
        const char* engine; // null: no "RBEngine.ini"
        const char* nimbo;
        bool pdf;
    } cases[] = {
        {nullptr, nullptr, false},
        {"[PDF]\nOther=1\n", "[Other]\nUsePdf2BmpDLL=false\n", false},
        {"[PDF]\nUsePdf2BmpDLL=false\n", "[PDF]\nUsePdf2BmpDLL=true\n", true},
        {"[PDF]\nUsePdf2BmpDLL=no\n", nullptr, true},
        {"[PDF]\nUsePdf2BmpDLL=\n", "[PDF]\nUsePdf2BmpDLL=false\n", false},
        {"[PDF]\nUsePdf2BmpDLL=maybe\n", "[PDF]\nUsePdf2BmpDLL=false\n", false},
        {nullptr, "[PDF]\nUsePdf2BmpDLL=0\n", true},
        {nullptr, "[PDF]\nUsePdf2BmpDLL=perhaps\n", false},
        {"not an ini line\n", "[PDF]\nUsePdf2BmpDLL=false\n", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::filesystem::path folder = Folder("Choice" + std::to_string(n++));
        if (c.engine)
            WriteFile(folder / "RBEngine.ini", c.engine);
        if (c.nimbo)
            WriteFile(folder / "Nimbo.ini", c.nimbo);
        SetPDFLibraryFolder(Path(folder));
        CPtr<IPDFExtractor> wrap = NObj::CreateObject<IPDFExtractor>(u"PDFExtractor");
        EXPECT_EQ(wrap->IsPDFFile(Path(TextFile())), c.pdf) << (c.engine ? c.engine : "-") << " / "
                                                            << (c.nimbo ? c.nimbo : "-");
        if (!c.pdf) {
            EXPECT_TRUE(Caught<NObj::CInternalError>([&] { wrap->GetPageCount(); }));
        }
    }
    SetPDFLibraryFolder(NObj::CUnicodeString());
    // The property class gives an empty page text.
    const CPtr<NObj::IObject> object = NObj::DoCreateObject(u"PDFTextPropertyName");
    auto* empty = dynamic_cast<IPDFPageText*>(object.Get());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetStrings()->Size(), 0);
}

TEST(ExtractorChoice, TheOwnReaderWorksThroughTheWrap)
{
    const std::filesystem::path folder = Folder("ChoiceOwn");
    WriteFile(folder / "RBEngine.ini", "[PDF]\nUsePdf2BmpDLL=false\n");
    SetPDFLibraryFolder(Path(folder));
    CPtr<IPDFExtractor> wrap = NObj::CreateObject<IPDFExtractor>(u"PDFExtractor");
    SetPDFLibraryFolder(NObj::CUnicodeString());
    wrap->Open(Path(TextFile()), nullptr);
    EXPECT_EQ(wrap->GetPageCount(), 1);
    EXPECT_EQ(wrap->GetPageInfo(0, false)->GetSize(), NObj::CSize(2550, 3300));
    EXPECT_EQ(PageText(CPtr<IPDFPageText>(wrap->GetPageText(0, false, nullptr))), "Hello");
}

} // namespace
