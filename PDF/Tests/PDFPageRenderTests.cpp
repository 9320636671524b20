// Pages rendered through the converter program, here a script of the tests
// that records its arguments and ends as told: the argument vector, the
// resolution, every exit code's error, a missing or a hanging program, the
// converter's folder, and the temporary file of the picture.

#include "PDFFakeConverter.h"
#include "PDFTestFiles.h"

#include "PDFPageRender.h"
#include "PDFTextExtractor.h"

#include "LibraryMessages.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace PDFTesting;
using NObj::CPtr;
using NObj::Testing::Caught;

namespace {

// A one-page letter document in a folder whose name holds a blank and a
// double quotation mark.
std::filesystem::path Document()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path folder = Folder("Render/a \"quoted\" folder");
        EXPECT_TRUE(MakePdfFiles(folder, "[" + File("page.pdf", BasePage()) + "]"));
        return folder / "page.pdf";
    }();
    return file;
}


int TemporaryPictures()
{
    int count = 0;
    const std::filesystem::path folder = Utf8(NObj::TempFile::GetTemporaryDir());
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().rfind("PDF", 0) == 0;
    return count;
}

TEST(PageRender, GivesTheConverterItsOptionsAsAnArgumentVector)
{
    CFakeConverter converter("Converter");
    CPtr<CPDFTextExtractor> reader = OpenedReader(Document());
    for (bool grey : {false, true}) {
        CPtr<IPDFImage> image = reader->GetPageImage(0, grey);
        ASSERT_TRUE(image);
        EXPECT_EQ(converter.Arguments(), "/c:print\n/s:" + Document().string() + "\n/d:" + Utf8(image->GetFileName()) +
                                             "\n/p:0\n/f:" + (grey ? "bmpgray" : "bmp16m") + "\n/rx:300\n/ry:300\n");
        EXPECT_EQ(image->GetMemoryImage(), nullptr);
    }
}

TEST(PageRender, GivesAPasswordOnTheInputAndNeverAmongTheArguments)
{
    CFakeConverter converter("PasswordConverter");
    const std::string password = "s3cret p\xC4\x85ss\n";
    EXPECT_EQ(RunConverter(GetConverterPaths().program, {"/c:info", "/w"}, Path(Document()), &password), 0);
    EXPECT_EQ(converter.Arguments(), "/c:info\n/w\n");
    EXPECT_EQ(converter.Input(), password);
}

TEST(PageRender, RoundsTheResolutionHalfAwayFromZero)
{
    CFakeConverter converter("Converter");
    for (const auto& [resolution, option] : {std::pair{299.5, "300"}, std::pair{299.4, "299"}}) {
        CPtr<IPDFImage> image = OpenedReader(Document(), resolution)->GetPageImage(0, false);
        ASSERT_TRUE(image);
        EXPECT_NE(converter.Arguments().find(std::string("/rx:") + option + "\n/ry:" + option + "\n"),
                  std::string::npos)
            << resolution;
    }
}

struct CExitCase {
    // The low byte the program ends with.
    int code;
    const NObj::CError* error;
    // The error names the Ghostscript library rather than the document.
    bool library;
};

const CExitCase kExitCases[] = {
    {254, &NObj::ERR_CANT_LOAD_DLL, true},
    {253, &ERR_PDF_INVALID_GSDLL_VERSION, true},
    {252, &ERR_PDF_INVALID_PDF_FILE, false},
    {251, &ERR_PDF_ENCRYPTED, false},
    {249, &ERR_PDF_OPERATION_NOT_PERMITTED, false},
    {156, &ERR_PDF_UNKNOWN_ERROR, false},
    {5, &ERR_PDF_UNKNOWN_ERROR, false},
    {248, &ERR_PDF_UNKNOWN_ERROR, false},
};

TEST(PageRender, TurnsTheConvertersExitCodesIntoErrors)
{
    CFakeConverter converter("Converter");
    CPtr<CPDFTextExtractor> reader = OpenedReader(Document());
    const int pictures = TemporaryPictures();
    for (const CExitCase& c : kExitCases) {
        converter.ExitWith(std::to_string(c.code));
        auto e = Caught<NObj::CCheckException>([&] { CPtr<IPDFImage>(reader->GetPageImage(0, false)); });
        ASSERT_TRUE(e) << c.code;
        EXPECT_EQ(&e->Error(), c.error) << c.code;
        EXPECT_EQ(NObj::Testing::Text(e->Param(0)),
                  NObj::Testing::Text(Path(c.library ? converter.folder / "libgs.so.10" : Document())))
            << c.code;
        // The picture's temporary file goes with the failure.
        EXPECT_EQ(TemporaryPictures(), pictures) << c.code;
    }
    converter.ExitWith("255");
    EXPECT_TRUE(Caught<NObj::CInternalError>([&] { CPtr<IPDFImage>(reader->GetPageImage(0, false)); }));
    converter.ExitWith("250");
    EXPECT_TRUE(Caught<NObj::CMemoryException>([&] { CPtr<IPDFImage>(reader->GetPageImage(0, false)); }));
    EXPECT_TRUE(Caught<NObj::CInternalError>([&] { reader->GetPageImage(1, false); }));
}

TEST(PageRender, AMissingProgramIsAFileNotFound)
{
    CFakeConverter converter("Converter");
    const std::filesystem::path missing = converter.folder / "elsewhere" / "pdf2bmp";
    SetConverterPaths({Path(converter.folder), Path(missing), Path(converter.folder / "libgs.so.10")});
    auto e = Caught<NObj::CFileException>([&] { OpenedReader(Document())->GetPageImage(0, false); });
    ASSERT_TRUE(e);
    EXPECT_EQ(NObj::Testing::Text(e->GetMessageText()).find(NObj::Testing::Text(Path(missing))) != std::u16string::npos,
              true);
}

TEST(PageRender, KillsAConverterThatDoesNotEndAtTheBound)
{
    CFakeConverter converter("Converter");
    converter.ExitWith("hang");
    ConverterTimeout = std::chrono::milliseconds(300);
    auto e = Caught<NObj::CCheckException>([&] { OpenedReader(Document())->GetPageImage(0, false); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_PDF_UNKNOWN_ERROR);
    // Collected: no process of that id is left, not even one awaiting collection.
    const std::string pid = ReadFile(converter.folder / "pid");
    ASSERT_FALSE(pid.empty());
    EXPECT_FALSE(std::filesystem::exists("/proc/" + pid.substr(0, pid.find('\n'))));
}

TEST(PageRender, RendersAnEncryptedDocumentsPictures)
{
    CFakeConverter converter("Converter");
    const std::filesystem::path folder = Folder("RenderLocked");
    ASSERT_TRUE(MakePdfFiles(
        folder, "[" +
                    File("picture.pdf", BasePage("/Resources << /XObject << /Im0 6 0 R >> >> /Contents 7 0 R") + "," +
                                            Stream(6, "/Type /XObject /Subtype /Image /Width 2550 /Height 3300", "p") +
                                            "," + Stream(7, "", "q 612 0 0 792 0 0 cm /Im0 Do Q")) +
                    "]"));
    ASSERT_TRUE(RunCommand("qpdf --object-streams=disable --encrypt '' owner 256 -- '" +
                           (folder / "picture.pdf").string() + "' '" + (folder / "locked.pdf").string() + "'"));
    CPtr<CPDFTextExtractor> reader = OpenedReader(folder / "locked.pdf");
    EXPECT_FALSE(reader->GetImagePage(0).isImagePage);
    CPtr<IPDFImage> image = reader->GetPageImage(0, false);
    ASSERT_TRUE(image);
    EXPECT_NE(converter.Arguments().find("/s:" + (folder / "locked.pdf").string() + "\n"), std::string::npos);
}

TEST(PageRender, KeepsThePicturesFileWhileThePictureLives)
{
    CFakeConverter converter("Converter");
    std::filesystem::path file;
    {
        CPtr<IPDFImage> image = OpenedReader(Document())->GetPageImage(0, false);
        ASSERT_TRUE(image);
        file = Utf8(image->GetFileName());
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(PageRender, FindsTheConverterFolderBesideTheLibrary)
{
    const std::filesystem::path library = Folder("LibraryFolder");
    std::filesystem::create_directories(library / "conv");
    const struct {
        const char* ini;
        std::filesystem::path folder;
    } cases[] = {
        {nullptr, library / "pdf2bmp"},
        {"[Folders]\npdf2bmp=conv\n", library / "conv"},
        {"[Folders]\npdf2bmp=.\\conv\\..\\conv\n", library / "conv"},
        {"[Folders]\npdf2bmp=/opt/pdf2bmp\n", "/opt/pdf2bmp"},
        {"[Other]\npdf2bmp=conv\n", library / "pdf2bmp"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(library / "SharedFiles.ini");
        if (c.ini)
            WriteFile(library / "SharedFiles.ini", c.ini);
        const CConverterPaths paths = ReadConverterPaths(Path(library));
        EXPECT_EQ(Utf8(paths.folder), c.folder.string()) << (c.ini ? c.ini : "no file");
        EXPECT_EQ(Utf8(paths.program), (c.folder / "pdf2bmp").string());
        // None of these folders links Ghostscript: the converter takes the system's.
        EXPECT_EQ(Utf8(paths.library), PAPERLY_SYSTEM_GHOSTSCRIPT);
    }
    // A link in the converter's folder is taken first.
    WriteFile(library / "conv" / "libgs.so.10", "");
    WriteFile(library / "SharedFiles.ini", "[Folders]\npdf2bmp=conv\n");
    EXPECT_EQ(Utf8(ReadConverterPaths(Path(library)).library), (library / "conv" / "libgs.so.10").string());
    // An empty value is the library's folder itself.
    WriteFile(library / "SharedFiles.ini", "[Folders]\npdf2bmp=\n");
    EXPECT_EQ(Utf8(ReadConverterPaths(Path(library)).program), (library / "pdf2bmp").string());
}

} // namespace
