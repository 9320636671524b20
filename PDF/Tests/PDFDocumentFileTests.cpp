// The file-level reader: "startxref", the chain of sections and trailers,
// and objects copied by their numbers, over files of the test generator.

#include "PDFTestFiles.h"

#include "PDFDocumentFile.h"

#include "File.h"
#include "MemoryFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace PDFTesting;

namespace {

// The bytes of object 4 end with "endobj" across the first step of the
// object window, 4096 bytes after the object's start.
std::string ObjectEndingAcrossWindows()
{
    const std::string head = "4 0 obj\n(";
    const std::string body(4096 - 3 - head.size() - 2, 'e');
    return Raw(4, head + body + ")\nendobj\n");
}

const std::filesystem::path& Files()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = Folder("DocumentFile");
        const std::string padding(5000, 'x');
        const std::string descriptions = "[" +
            File("small.pdf", BasePage() + "," + Object(4, "(four)") + "," + Stream(5, "", "a short stream")) + "," +
            File("straddle.pdf", BasePage() + "," + Object(4, "(" + padding + ")"), "", Break("startxref-straddle")) +
            "," + File("updates1.pdf", Versioned(), Update({Object(5, "(five v1)")})) + "," +
            File("updates2.pdf", Versioned(),
                 Update({Object(5, "(five v1)")}) + "," + Update({Object(6, "(six v2)"), Object(8, "(eight v2)")})) +
            "," +
            File("updates3.pdf", Versioned(),
                 Update({Object(5, "(five v1)")}) + "," + Update({Object(6, "(six v2)"), Object(8, "(eight v2)")}) +
                     "," + Update({Object(5, "(five v3)"), Object(7, "(seven v3)")})) +
            "," + File("freed.pdf", BasePage() + "," + Object(9, "(nine)"), Update({Object(10, "(ten)")}, "[9]")) +
            "," + File("wrongnumber.pdf", BasePage() + "," + Object(4, "(four)"),
                       "", R"({"name": "wrong-number", "entry": 4, "points_to": 3})") +
            "," + File("selfloop.pdf", BasePage(), "", Break("prev-self-loop")) + "," +
            File("loop.pdf", Versioned(), Update({Object(5, "(five v1)")}), Break("prev-loop")) + "," +
            File("bigstream.pdf", BasePage() + "," + Stream(4, "/Type /XObject", std::string(10000, 'd')) + "," +
                                      Object(5, "(after)")) +
            "," + File("endobjstep.pdf", BasePage() + "," + ObjectEndingAcrossWindows() + "," + Object(5, "(five)") +
                                             "," + Object(6, "(" + padding + ")")) +
            "," + File("nostartxref.pdf", BasePage(), "", Break("no-startxref")) + "," +
            File("beyondend.pdf", BasePage(), "", Break("startxref-beyond-end")) + "," +
            File("count31.pdf", BasePage(), "", R"({"name": "huge-count", "count": 2147483648})") + "," +
            File("countwide.pdf", BasePage(), "", R"({"name": "huge-count", "count": 214748365})") + "," +
            File("garbage.pdf", "", "", Break("garbage")) + "," + File("cut.pdf", BasePage(), "", Break("cut-in-xref")) +
            "," + File("gap.pdf", BasePage() + "," + Object(4, "(far)"), "", "", R"("gap": 5368709120)") + "]";
        EXPECT_TRUE(MakePdfFiles(f, descriptions));
        EXPECT_TRUE(RunCommand("qpdf --object-streams=generate '" + (f / "small.pdf").string() + "' '" +
                        (f / "xrefstream.pdf").string() + "'"));
        return f;
    }();
    return folder;
}

std::filesystem::path FileNamed(const char* name)
{
    return Files() / name;
}

TEST(DocumentFile, EveryWellFormedFilePassesQpdf)
{
    for (const char* name : {"small.pdf", "updates1.pdf", "updates2.pdf", "updates3.pdf", "freed.pdf", "bigstream.pdf",
                             "endobjstep.pdf", "xrefstream.pdf"})
        EXPECT_TRUE(QpdfAccepts(FileNamed(name))) << name;
    // A check would read all 5 GiB of the sparse file: qpdf only finds the
    // object beyond 4 GiB.
    EXPECT_EQ(CommandOutput("qpdf --show-object=4 '" + FileNamed("gap.pdf").string() + "'"), "(far)\n");
}

struct CObjectCase {
    const char* file;
    int object;
    // The object's text between "obj" and "endobj"; null when it cannot be read.
    const char* body;
};

const CObjectCase kObjectCases[] = {
    {"small.pdf", 4, "(four)"},
    {"small.pdf", 2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
    {"small.pdf", 99, nullptr},
    {"straddle.pdf", 1, "<< /Type /Catalog /Pages 2 0 R >>"},
    {"updates1.pdf", 5, "(five v1)"},
    {"updates1.pdf", 6, "(six v0)"},
    {"updates2.pdf", 5, "(five v1)"},
    {"updates2.pdf", 6, "(six v2)"},
    {"updates2.pdf", 8, "(eight v2)"},
    {"updates3.pdf", 5, "(five v3)"},
    {"updates3.pdf", 6, "(six v2)"},
    {"updates3.pdf", 7, "(seven v3)"},
    {"updates3.pdf", 8, "(eight v2)"},
    // Freed by the newest section, though in use in the older one.
    {"freed.pdf", 9, nullptr},
    {"freed.pdf", 10, "(ten)"},
    // The entry of object 4 leads to object 3.
    {"wrongnumber.pdf", 4, nullptr},
    {"wrongnumber.pdf", 3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
    // Beyond 4 GiB in a sparse file.
    {"gap.pdf", 4, "(far)"},
};

void PrintTo(const CObjectCase& c, std::ostream* os)
{
    *os << c.file << " object " << c.object;
}

class DocumentObjects : public ::testing::TestWithParam<CObjectCase> {};

TEST_P(DocumentObjects, ComeFromTheNewestSectionThatListsThem)
{
    const CObjectCase& c = GetParam();
    CPDFDocumentFile document(Path(FileNamed(c.file)));
    ASSERT_EQ(document.Load(), 1) << c.file;
    CPDFByteBuffer buffer = Buffer("kept ");
    const bool read = document.ReadObject(buffer, c.object, false);
    if (!c.body) {
        EXPECT_FALSE(read) << c.file << " " << c.object;
        EXPECT_EQ(Text(buffer), "kept ");
        return;
    }
    ASSERT_TRUE(read) << c.file << " " << c.object;
    EXPECT_EQ(Text(buffer), "kept " + std::to_string(c.object) + " 0 obj\n" + c.body + "\nendobj");
}

INSTANTIATE_TEST_SUITE_P(Files, DocumentObjects, ::testing::ValuesIn(kObjectCases));

TEST(DocumentFile, ReadsAFileShorterThanAWindowAsOneWindow)
{
    EXPECT_LT(std::filesystem::file_size(FileNamed("small.pdf")), 4096u);
    CPDFDocumentFile document(Path(FileNamed("small.pdf")));
    EXPECT_EQ(document.Load(), 1);
    EXPECT_FALSE(document.IsEncrypted());
}

TEST(DocumentFile, FindsStartXrefAcrossTheStepOfTwoWindows)
{
    const std::string data = ReadFile(FileNamed("straddle.pdf"));
    ASSERT_EQ(data.rfind("startxref"), data.size() - 4100);
    CPDFDocumentFile document(Path(FileNamed("straddle.pdf")));
    EXPECT_EQ(document.Load(), 1);
}

TEST(DocumentFile, CopiesAStreamObjectWholeOrToItsKeyword)
{
    CPDFDocumentFile document(Path(FileNamed("bigstream.pdf")));
    ASSERT_EQ(document.Load(), 1);
    CPDFByteBuffer header;
    ASSERT_TRUE(document.ReadObject(header, 4, true));
    EXPECT_EQ(Text(header), "4 0 obj\n<< /Length 10000 /Type /XObject >>\nstream");
    CPDFByteBuffer whole;
    ASSERT_TRUE(document.ReadObject(whole, 4, false));
    EXPECT_EQ(whole.Size(), header.Size() + 2 + 10000 + 2 + 16);
    EXPECT_EQ(Text(whole).substr(whole.Size() - 17), "\nendstream\nendobj");

    // A stream whose "endobj" is in the same window is copied whole even when stopping.
    CPDFDocumentFile small(Path(FileNamed("small.pdf")));
    ASSERT_EQ(small.Load(), 1);
    CPDFByteBuffer stream;
    ASSERT_TRUE(small.ReadObject(stream, 5, true));
    EXPECT_EQ(Text(stream), "5 0 obj\n<< /Length 14 >>\nstream\r\na short stream\r\nendstream\nendobj");
}

TEST(DocumentFile, FindsEndObjAcrossTheStepOfTheObjectWindow)
{
    CPDFDocumentFile document(Path(FileNamed("endobjstep.pdf")));
    ASSERT_EQ(document.Load(), 1);
    CPDFByteBuffer buffer;
    ASSERT_TRUE(document.ReadObject(buffer, 4, false));
    EXPECT_EQ(buffer.Size(), 4096 + 3);
    EXPECT_EQ(Text(buffer).substr(buffer.Size() - 8), ")\nendobj");
}

TEST(DocumentFile, RefusesACrossReferenceStreamAsDamage)
{
    CPDFDocumentFile document(Path(FileNamed("xrefstream.pdf")));
    EXPECT_EQ(Outcome([&] { document.Load(); }), kInvalidPdfFile);
    EXPECT_EQ(document.GetRoot(), -1);
}

// Damaged files end with the check error, or without a catalog, in bounded
// memory and time.
const char* const kDamagedFiles[] = {
    "nostartxref.pdf", "beyondend.pdf", "count31.pdf", "countwide.pdf",
    "garbage.pdf",     "cut.pdf",       "selfloop.pdf", "loop.pdf",
};

class DamagedFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedFiles, EndAsDamageInBoundedTime)
{
    const std::filesystem::path path = FileNamed(GetParam());
    constexpr int kNoRoot = 10;
    const int outcome = InLimitedChild([&] {
        CPDFDocumentFile document(Path(path));
        int root = 0;
        const int result = Outcome([&] { root = document.Load(); });
        return result == kCompleted && root <= 0 ? kNoRoot : result;
    });
    EXPECT_TRUE(outcome == kInvalidPdfFile || outcome == kNoRoot) << GetParam() << ": " << OutcomeName(outcome);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFiles, ::testing::ValuesIn(kDamagedFiles));

TEST(DocumentFile, ChainsThatComeBackAreDamageNotLoops)
{
    for (const char* name : {"selfloop.pdf", "loop.pdf"}) {
        CPDFDocumentFile document(Path(FileNamed(name)));
        EXPECT_EQ(Outcome([&] { document.Load(); }), kInvalidPdfFile) << name;
    }
}

TEST(DocumentFile, KeepsWritersOutWhileOpen)
{
    CPDFDocumentFile document(Path(FileNamed("small.pdf")));
    ASSERT_EQ(document.Load(), 1);
    auto e = NObj::Testing::Caught<NObj::CFileException>(
        [&] { NObj::CFile writer(Path(FileNamed("small.pdf")), NObj::ofWrite | NObj::ofShareExclusive); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Cause(), NObj::CFileException::sharingViolation);
    // Other readers are welcome.
    CPDFDocumentFile second(Path(FileNamed("small.pdf")));
    EXPECT_EQ(second.Load(), 1);
}

TEST(DocumentFile, ReadsAMemoryFile)
{
    const NObj::CUnicodeString name(u"?pdf-in-memory.pdf");
    NObj::CMemoryFilesTable::Instance().Create(name);
    const std::string data = ReadFile(FileNamed("small.pdf"));
    {
        NObj::CFile file(name, NObj::ofWrite);
        file.Write(data.data(), static_cast<int>(data.size()));
        file.Close();
    }
    CPDFDocumentFile document(name);
    ASSERT_EQ(document.Load(), 1);
    CPDFByteBuffer buffer;
    ASSERT_TRUE(document.ReadObject(buffer, 4, false));
    EXPECT_EQ(Text(buffer), "4 0 obj\n(four)\nendobj");
}

TEST(DocumentFile, AMissingFileIsAFileError)
{
    CPDFDocumentFile document(Path(Files() / "missing.pdf"));
    auto e = NObj::Testing::Caught<NObj::CFileException>([&] { document.Load(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Cause(), NObj::CFileException::fileNotFound);
}

} // namespace
