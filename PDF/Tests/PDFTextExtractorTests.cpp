// Document access of the own reader: values through references, image
// objects by resource name, damage reports, page sizes; and the library's
// module with its registrations, and its failures under every stop mode.

#include "PDFTestFiles.h"

#include "PDFAuxInfoImpl.h"
#include "PDFDebugOptions.h"
#include "PDFImage.h"
#include "PDFPageText.h"
#include "PDFPasswordCallback.h"
#include "PDFTextExtractor.h"
#include "PDFTextExtractorWrap.h"

#include "NimboObjects.h"

#include <gtest/gtest.h>

using namespace PDFTesting;
using NObj::CPtr;
using NObj::CString;

namespace {

const std::filesystem::path& Files()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = Folder("TextExtractor");
        const std::string descriptions =
            "[" +
            File("access.pdf", BasePage("/Resources << /XObject << /Im1 7 0 R /Fm2 8 0 R >> >>") + "," +
                                   Raw(12, "12 0 obj [0 0 612 792] endobj\n") + "," +
                                   Stream(7, "/Type /XObject /Subtype /Image", "pixels") + "," +
                                   Stream(8, "/Type /XObject /Subtype /Form", "0 0 m")) +
            "," +
            File("indirect.pdf", BasePage("/Resources 9 0 R") + "," + Object(9, "<< /XObject 10 0 R >>") + "," +
                                     Object(10, "<< /Im1 11 0 R >>") + "," + Stream(11, "/Subtype /Image", "p")) +
            "," + File("fontsonly.pdf", BasePage("/Resources << /Font << /F1 5 0 R >> >>")) + "," +
            File("plain.pdf", BasePage()) + "]";
        EXPECT_TRUE(MakePdfFiles(f, descriptions));
        return f;
    }();
    return folder;
}

NObj::CPtr<CPDFTextExtractor> Opened(const char* name)
{
    return OpenedDocument(Files() / name);
}

struct CValueCase {
    const char* key;
    // Null when the value cannot be read.
    const char* value;
};

const CValueCase kValueCases[] = {
    // The bytes between "obj" and "endobj", blanks included.
    {"MediaBox", " [0 0 612 792] "},
    {"Box", "[0 0 612 792]"},
    {"Type", "/Page"},
    {"Nested", "<< /A (x) >>"},
    {"Missing", nullptr},
};

TEST(DocumentAccess, ReadsValuesDirectOrThroughReferences)
{
    NObj::CPtr<CPDFTextExtractor> extractor = Opened("access.pdf");
    const CPDFByteBuffer object =
        Buffer("<< /MediaBox 12 0 R /Box [0 0 612 792] /Type /Page /Nested << /A (x) >> /Missing 99 0 R >>");
    CPDFDictionary dictionary;
    ASSERT_GT(ReadDictionary(object, dictionary, 0), 0);
    for (const CValueCase& c : kValueCases) {
        CPDFByteBuffer value = Buffer("old");
        const bool read = extractor->ReadValue(object, value, *dictionary.Find(c.key));
        EXPECT_EQ(read, c.value != nullptr) << c.key;
        if (c.value) {
            EXPECT_EQ(Text(value), c.value) << c.key;
        }
    }
    // The value may replace the buffer it is read from.
    CPDFByteBuffer same = object;
    ASSERT_TRUE(extractor->ReadValue(same, same, *dictionary.Find("Box")));
    EXPECT_EQ(Text(same), "[0 0 612 792]");
}

struct CImageObjectCase {
    const char* file;
    const char* name;
    int object;
};

const CImageObjectCase kImageObjectCases[] = {
    {"access.pdf", "Im1", 7}, {"access.pdf", "Fm2", 8},    {"access.pdf", "Im3", 0},
    {"indirect.pdf", "Im1", 11}, {"fontsonly.pdf", "Im1", 0}, {"plain.pdf", "Im1", 0},
};

TEST(DocumentAccess, FindsImageObjectsByResourceName)
{
    for (const CImageObjectCase& c : kImageObjectCases) {
        NObj::CPtr<CPDFTextExtractor> extractor = Opened(c.file);
        EXPECT_EQ(extractor->FindImageObject(3, CString(c.name)), c.object) << c.file << " " << c.name;
    }
}

TEST(DocumentAccess, NamesNoFontOrObjectBeforeAPageIsPrepared)
{
    NObj::CPtr<CPDFTextExtractor> extractor = Opened("access.pdf");
    EXPECT_EQ(extractor->FindFont(CString("F1")), nullptr);
    CPDFByteBuffer buffer;
    EXPECT_FALSE(extractor->ReadXObject(buffer, CString("Im1")));
    EXPECT_EQ(buffer.Size(), 0);
}

TEST(DocumentAccess, ReportsDamageWithThePath)
{
    NObj::CPtr<CPDFTextExtractor> extractor = Opened("plain.pdf");
    extractor->ReportDamage(true);
    auto e = NObj::Testing::Caught<NObj::CCheckException>([&] { extractor->ReportDamage(false); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_PDF_INVALID_PDF_FILE);
    EXPECT_EQ(NObj::Testing::Text(e->Param(0)), NObj::Testing::Text(Path(Files() / "plain.pdf")));
    EXPECT_NE(NObj::Testing::Text(e->GetMessageText()).find(NObj::Testing::Text(Path(Files() / "plain.pdf"))),
              std::u16string::npos);
}

TEST(DocumentAccess, ReadingWithoutADocumentIsAnInternalError)
{
    NObj::CPtr<CPDFTextExtractor> extractor = new CPDFTextExtractor;
    CPDFByteBuffer buffer;
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>([&] { extractor->ReadObject(buffer, 1, false); }));
    EXPECT_TRUE(extractor->GetFilePath().IsEmpty());
}

struct CPageSizeCase {
    double x1, y1, x2, y2, resolution;
    int rotation;
    NObj::CSize size;
    int dpi;
};

const CPageSizeCase kPageSizeCases[] = {
    {0, 0, 612, 792, 300, 0, {2550, 3300}, 300},
    {0, 0, 612, 792, 300, 1, {3300, 2550}, 300},
    {0, 0, 612, 792, 300, 2, {2550, 3300}, 300},
    {0, 0, 612, 792, 300, 3, {3300, 2550}, 300},
    // Halves away from zero; a box given from its upper right counts negative.
    {0, 0, 2.5, 0.5, 72, 0, {3, 1}, 72},
    {2.5, 0.5, 0, 0, 72, 0, {-3, -1}, 72},
    {10, 20, 622, 812, 72.9, 0, {620, 802}, 72},
};

TEST(PageInfo, CountsPixelsAtItsResolution)
{
    for (const CPageSizeCase& c : kPageSizeCases) {
        NObj::CPtr<CPDFPageInfo> info = new CPDFPageInfo;
        info->x1 = c.x1;
        info->y1 = c.y1;
        info->x2 = c.x2;
        info->y2 = c.y2;
        info->resolution = c.resolution;
        info->rotation = c.rotation;
        NObj::CPtr<CPDFPageInfo> copy = new CPDFPageInfo(*info);
        for (const IPDFPageInfo* page : {static_cast<IPDFPageInfo*>(info), static_cast<IPDFPageInfo*>(copy)}) {
            EXPECT_EQ(page->GetSize(), c.size) << c.x2 << " " << c.rotation;
            EXPECT_EQ(page->GetXResolution(), c.dpi);
            EXPECT_EQ(page->GetYResolution(), c.dpi);
        }
    }
}

// Under the stop mode that breaks into a debugger, bad file data still end
// as exceptions the extractor can catch.
NObj::CUnicodeString AlwaysStop(const char16_t* name, const char16_t* defaultValue)
{
    const std::u16string key(name);
    if (key == u"AssertStopMode" || key == u"ErrorStopMode")
        return NObj::CUnicodeString(u"Always");
    return NObj::CUnicodeString(defaultValue);
}

TEST(Failures, StayCatchableUnderEveryStopMode)
{
    const std::filesystem::path garbage = Folder("Failures") / "garbage.pdf";
    WriteFile(garbage, "%PDF-1.4\nnothing here\n");
    const int outcome = InLimitedChild([&] {
        NObj::SetLibrarySettingReader(&AlwaysStop);
        int pos = 0;
        CPDFHexBytes bytes;
        const CPDFByteBuffer hex = Buffer("<4G>");
        if (Outcome([&] { ReadHexString(hex, pos, bytes); }) != kInternalError)
            return 1;
        CPDFDocumentFile document(Path(garbage));
        if (Outcome([&] { document.Load(); }) != kInvalidPdfFile)
            return 2;
        return 0;
    });
    EXPECT_EQ(outcome, 0);
}

// A caller's callback that answers with a password of its own.
class CAnsweringCallback : public IPDFPasswordCallback {
public:
    explicit CAnsweringCallback(bool answer) : m_answer(answer) {}
    bool GetPassword(const NObj::CUnicodeString& fileName, NObj::CUnicodeString& password) override
    {
        asked = fileName;
        password = u"secret";
        return m_answer;
    }
    NObj::CUnicodeString asked;

private:
    bool m_answer;
};

TEST(PasswordCallback, PassesTheQuestionOnAndGivesTheCallersAnswer)
{
    for (bool answer : {true, false}) {
        CAnsweringCallback caller(answer);
        CPDFPasswordCallback callback(&caller);
        NObj::CUnicodeString password(u"kept");
        EXPECT_EQ(callback.GetPassword(u"/tmp/locked.pdf", password), answer);
        EXPECT_EQ(caller.asked, NObj::CUnicodeString(u"/tmp/locked.pdf"));
        EXPECT_EQ(password, NObj::CUnicodeString(u"secret"));
    }
    CPDFPasswordCallback none(nullptr);
    NObj::CUnicodeString password(u"kept");
    EXPECT_FALSE(none.GetPassword(u"/tmp/locked.pdf", password));
    EXPECT_EQ(password, NObj::CUnicodeString(u"kept"));
}

TEST(DebugOptions, TextDegradationIsReadOnceFromTheMachineBranch)
{
    // The first read is kept for the life of the process, so each case runs
    // in a child of its own; the per-user branch holds the opposite value.
    for (bool machine : {true, false}) {
        const int outcome = NObj::Testing::InChild([machine] {
            if (!NObj::Initialize(u"Software\\Quorvel\\Paperly", u"Software\\Quorvel\\Paperly"))
                return 1;
            NObj::CSetup<bool> stored(u"PDF\\DebugOptions", u"Final_TextDegradation", false,
                                      NObj::stMachineApplication);
            NObj::CSetup<bool> perUser(u"PDF\\DebugOptions", u"Final_TextDegradation", false,
                                       NObj::stUserApplication);
            stored.Set(machine);
            perUser.Set(!machine);
            if (PDFDebugOptions::TextDegradation.Get() != machine)
                return 2;
            stored.Set(!machine);
            return PDFDebugOptions::TextDegradation.Get() == machine ? 0 : 3;
        });
        EXPECT_EQ(outcome, 0) << "machine value " << machine;
    }
    EXPECT_FALSE(PDFDebugOptions::TextDegradation.Default());
}

TEST(Module, LoadsBesideTheLetterLibraryAndRegistersThePropertyClasses)
{
    const int outcome = NObj::Testing::InChild([] {
        // The classes this program holds itself are forgotten, so that only
        // the module can make them again.
        NObj::UnregisterCreateObjectFunction(typeid(CPDFPageText));
        NObj::UnregisterCreateObjectFunction(typeid(CPDFAuxInfoImpl));
        NObj::UnregisterCreateObjectFunction(typeid(CPDFTextExtractorWrap));
        if (NObj::DoCreateObject(u"PDFTextPropertyName") || NObj::DoCreateObject(u"PDFAuxInfoPropertyName") ||
            NObj::IsRegisteredClassName(u"PDFExtractor"))
            return 1;
        if (NObj::LoadModule(u"" PROGRAM_DIR "/PDF.dll") == nullptr)
            return 2;
        const NObj::CPtr<NObj::IObject> text = NObj::DoCreateObject(u"PDFTextPropertyName");
        const NObj::CPtr<NObj::IObject> aux = NObj::DoCreateObject(u"PDFAuxInfoPropertyName");
        if (!dynamic_cast<IPDFPageText*>(text.Get()) || !dynamic_cast<IPDFAuxInfo*>(aux.Get()))
            return 3;
        // The reader the image library makes by name.
        return dynamic_cast<IPDFExtractor*>(NObj::DoCreateObject(u"PDFExtractor").Get()) ? 0 : 4;
    });
    EXPECT_EQ(outcome, 0);
}

} // namespace

namespace {

// A page tree of the catalog 1, the root node 2 and the page 3 with the
// given entries; font 5 and the content 4, which shows "Hi" at (72, 720)
// unless the entries name contents of their own.
std::string ReaderObjects(const std::string& rootEntries, const std::string& pageEntries, const std::string& more = "",
                          const std::string& content = "")
{
    return Object(1, "<< /Type /Catalog /Pages 2 0 R >>") + "," + Object(2, "<< /Type /Pages " + rootEntries + " >>") +
           "," + Object(3, "<< /Type /Page /Parent 2 0 R " + pageEntries + " /Contents 4 0 R >>") + "," +
           (content.empty() ? Stream(4, "", "BT /F1 12 Tf 72 720 Td (Hi) Tj ET") : content) + "," +
           Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>") + (more.empty() ? "" : "," + more);
}

std::string ReaderFile(const std::string& name, const std::string& rootEntries, const std::string& pageEntries,
                       const std::string& more = "")
{
    return File(name, ReaderObjects(rootEntries, pageEntries, more));
}

const std::string kOwnFont = "/Resources << /Font << /F1 5 0 R >> >>";
const std::string kLetter = "/MediaBox [0 0 612 792]";
const std::string kOnePage = "/Kids [3 0 R] /Count 1";

// A chain of levels "Pages" nodes from 2 down to the page 3.
std::string DeepTree(const std::string& name, int levels)
{
    std::string objects = Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    for (int level = 0; level < levels; ++level) {
        const int node = level == 0 ? 2 : 100 + level;
        const int kid = level == levels - 1 ? 3 : 101 + level;
        objects += "," + Object(node, "<< /Type /Pages /Kids [" + std::to_string(kid) + " 0 R] /Count 1 >>");
    }
    objects += "," + Object(3, "<< /Type /Page " + kLetter + " " + kOwnFont + " /Contents 4 0 R >>") + "," +
               Stream(4, "", "BT /F1 12 Tf 72 720 Td (Hi) Tj ET") + "," +
               Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return File(name, objects);
}

struct CReaderCase {
    const char* name;
    std::string file;
    // False: Open reports ERR_PDF_INVALID_PDF_FILE.
    bool opens;
    int rotation;
    NObj::CSize size;
    int dpi;
    // "text@x,y" in points from the top left of the turned box, "" for no
    // strings, null for no page text.
    const char* strings;
};

const CReaderCase kReaderCases[] = {
    {"upright", ReaderFile("upright.pdf", kOnePage, kLetter + " " + kOwnFont), true, 0, {2550, 3300}, 300,
     "Hi@72,72"},
    {"turned 90", ReaderFile("turned90.pdf", kOnePage, kLetter + " " + kOwnFont + " /Rotate 90"), true, 1,
     {3300, 2550}, 300, "Hi@720,72"},
    {"turned -90", ReaderFile("turned-90.pdf", kOnePage, kLetter + " " + kOwnFont + " /Rotate -90"), true, 3, {3300, 2550}, 300,
     "Hi@72,540"},
    {"turned 450", ReaderFile("turned450.pdf", kOnePage, kLetter + " " + kOwnFont + " /Rotate 450"), true, 1, {3300, 2550}, 300,
     "Hi@720,72"},
    {"turned 45", ReaderFile("turned45.pdf", kOnePage, kLetter + " /Rotate 45"), false, 0, {}, 0, nullptr},
    {"rotation inherited", ReaderFile("rotation.pdf", kOnePage + " /Rotate 180", kLetter + " " + kOwnFont), true, 2, {2550, 3300},
     300, "Hi@540,720"},
    // The nearest ancestor's box counts.
    {"box inherited",
     File("box.pdf", Object(1, "<< /Type /Catalog /Pages 2 0 R >>") + "," +
                         Object(2, "<< /Type /Pages /Kids [6 0 R] /Count 1 /MediaBox [0 0 612 792] >>") + "," +
                         Object(6, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 72 144] >>") + "," +
                         Object(3, "<< /Type /Page /Parent 6 0 R >>")),
     true, 0, {300, 600}, 300, ""},
    {"no box", ReaderFile("nobox.pdf", kOnePage, kOwnFont), true, 0, {0, 0}, 300, "Hi@72,-720"},
    // The font the content names is not among the page's resources.
    {"no font", ReaderFile("nofont.pdf", kOnePage, kLetter), true, 0, {2550, 3300}, 300, nullptr},
    {"count above the pages", ReaderFile("count.pdf", "/Kids [3 0 R] /Count 2", kLetter), false, 0, {}, 0, nullptr},
    {"one placed picture",
     ReaderFile("picture.pdf", kOnePage,
                "/MediaBox [0 0 595.3 841.9] /Resources << /XObject << /Im0 6 0 R >> >> /Contents 7 0 R",
                Stream(6, "/Type /XObject /Subtype /Image /Width 2480 /Height 3508", "p") + "," +
                    Stream(7, "", "q 595.3 0 0 841.9 0 0 cm /Im0 Do Q")),
     true, 0, {2480, 3508}, 300, ""},
    // Mended: a node met twice, a tree deeper than 64 levels.
    {"kids cycle", ReaderFile("cycle.pdf", "/Kids [3 0 R 2 0 R] /Count 1", kLetter), false, 0, {}, 0, nullptr},
    {"kid repeated", ReaderFile("repeated.pdf", "/Kids [3 0 R 3 0 R] /Count 2", kLetter), false, 0, {}, 0, nullptr},
    {"64 levels", DeepTree("deep64.pdf", 64), true, 0, {2550, 3300}, 300, "Hi@72,72"},
    {"65 levels", DeepTree("deep65.pdf", 65), false, 0, {}, 0, nullptr},
    // Mended: resources of a "Pages" node are inherited; the page's own win.
    {"resources inherited", ReaderFile("resources.pdf", kOnePage + " " + kOwnFont, kLetter), true, 0, {2550, 3300},
     300, "Hi@72,72"},
    {"resources referenced and inherited",
     ReaderFile("resources-ref.pdf", kOnePage + " /Resources 6 0 R", kLetter, Object(6, "<< /Font << /F1 5 0 R >> >>")),
     true, 0, {2550, 3300}, 300, "Hi@72,72"},
    {"own resources first",
     ReaderFile("resources-own.pdf", kOnePage + " /Resources << /Font << /F1 6 0 R >> >>", kLetter + " " + kOwnFont,
                Object(6, "<< /Type /Font /Subtype /Type3 >>")),
     true, 0, {2550, 3300}, 300, "Hi@72,72"},
    // Mended: a box written from its upper right is the same box.
    {"inverted box", ReaderFile("inverted.pdf", kOnePage, "/MediaBox [612 792 0 0] " + kOwnFont), true, 0,
     {2550, 3300}, 300, "Hi@72,72"},
    {"moved box", ReaderFile("moved.pdf", kOnePage, "/MediaBox [50 100 662 892] " + kOwnFont), true, 0, {2550, 3300},
     300, "Hi@22,172"},
};

std::string Positions(const IPDFPageText& text)
{
    std::string out;
    const IPDFStrings& strings = *text.GetStrings();
    for (int i = 0; i < strings.Size(); ++i) {
        const auto& s = static_cast<const CPDFFileString&>(*strings.GetAt(i));
        char at[64];
        std::snprintf(at, sizeof at, "@%g,%g", s.x, s.y);
        out += (out.empty() ? "" : "|") + Utf8(s.text) + at;
    }
    return out;
}

const std::filesystem::path& ReaderFiles()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = Folder("Reader");
        std::string descriptions;
        for (const CReaderCase& c : kReaderCases)
            descriptions += (descriptions.empty() ? "" : ",") + c.file;
        EXPECT_TRUE(MakePdfFiles(f, "[" + descriptions + "]"));
        return f;
    }();
    return folder;
}

std::string FileName(const std::string& description)
{
    const size_t start = description.find("\"out\": \"") + 8;
    return description.substr(start, description.find('"', start) - start);
}

TEST(Reader, WalksThePageTreeWithWhatPagesInherit)
{
    for (const CReaderCase& c : kReaderCases) {
        const std::filesystem::path file = ReaderFiles() / FileName(c.file);
        CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
        if (!c.opens) {
            auto e = NObj::Testing::Caught<NObj::CCheckException>([&] { reader->Open(Path(file), nullptr); });
            if (e) {
                EXPECT_EQ(&e->Error(), &ERR_PDF_INVALID_PDF_FILE) << c.name;
                EXPECT_EQ(NObj::Testing::Text(e->Param(0)), NObj::Testing::Text(Path(file))) << c.name;
            }
            continue;
        }
        ASSERT_EQ(Outcome([&] { reader->Open(Path(file), nullptr); }), kCompleted) << c.name;
        ASSERT_EQ(reader->GetPageCount(), 1) << c.name;
        const IPDFPageInfo* info = reader->GetPageInfo(0, false);
        EXPECT_EQ(static_cast<const CPDFPageInfo*>(info)->rotation, c.rotation) << c.name;
        EXPECT_EQ(info->GetSize(), c.size) << c.name;
        EXPECT_EQ(info->GetXResolution(), c.dpi) << c.name;
        EXPECT_EQ(info->GetYResolution(), c.dpi) << c.name;
        CPtr<IPDFPageText> text = reader->GetPageText(0, false, nullptr);
        EXPECT_EQ(text != nullptr, c.strings != nullptr) << c.name;
        if (text && c.strings) {
            EXPECT_EQ(Positions(*text), c.strings) << c.name;
        }
    }
}

TEST(Reader, TellsPDFFilesByTheirHeader)
{
    const std::filesystem::path folder = Folder("Header");
    const struct {
        const char* name;
        std::string bytes;
        bool pdf;
    } cases[] = {
        {"blanks.pdf", " \r\n\t %PDF-1.4\n%%EOF\n", true},
        {"plain.pdf", "%PDF-1.7", true},
        {"short.pdf", "%PDF", false},
        {"text.pdf", "Hello %PDF-1.4", false},
        {"empty.pdf", "", false},
    };
    CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
    for (const auto& c : cases) {
        WriteFile(folder / c.name, c.bytes);
        EXPECT_EQ(reader->IsPDFFile(Path(folder / c.name)), c.pdf) << c.name;
    }
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CFileException>([&] { reader->IsPDFFile(Path(folder / "missing.pdf")); }));
}

TEST(Reader, RefusesPagesOutsideTheDocumentAndCallsOutOfOrder)
{
    CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>([&] { reader->GetPageCount(); }));
    reader->Open(Path(ReaderFiles() / "upright.pdf"), nullptr);
    for (int page : {-1, 1}) {
        auto e = NObj::Testing::Caught<NObj::CCheckException>([&] { reader->GetPageText(page, false, nullptr); });
        ASSERT_TRUE(e) << page;
        EXPECT_EQ(&e->Error(), &ERR_PDF_INVALID_PDF_FILE);
        EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>([&] { reader->GetPageInfo(page, false); }));
    }
    reader->Close();
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>([&] { reader->GetPageCount(); }));
}

TEST(Reader, OpensAnEncryptedDocumentButGivesNoText)
{
    const std::filesystem::path folder = Folder("Encrypted");
    const std::filesystem::path plain = ReaderFiles() / "upright.pdf";
    // qpdf writes no RC4 any more.
    for (const char* bits : {"256", "128 --use-aes=y"}) {
        const std::filesystem::path locked = folder / (std::string("locked") + bits[0] + ".pdf");
        ASSERT_TRUE(RunCommand(std::string("qpdf --object-streams=disable --encrypt '' owner ") + bits + " -- '" +
                               plain.string() + "' '" + locked.string() + "'"));
        CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
        reader->Open(Path(locked), nullptr);
        EXPECT_TRUE(reader->IsEncrypted()) << bits;
        EXPECT_EQ(reader->GetPageCount(), 1);
        NObj::CPtr<IPDFAuxInfo> aux = new CPDFAuxInfoImpl;
        EXPECT_FALSE(reader->GetPageText(0, false, &aux)) << bits;
        // Left as it was.
        EXPECT_TRUE(aux) << bits;
    }
}

TEST(Reader, GivesTextWithAuxiliaryInformationAndNoneForABrokenPage)
{
    CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
    reader->Open(Path(ReaderFiles() / "upright.pdf"), nullptr);
    NObj::CPtr<IPDFAuxInfo> aux;
    CPtr<IPDFPageText> text = reader->GetPageText(0, false, &aux);
    ASSERT_TRUE(text && aux);
    EXPECT_EQ(aux->GetPageSize(), NObj::CSize(2550, 3300));
    ASSERT_EQ(aux->GetStringsInfo()->Size(), 1);
    EXPECT_EQ(aux->GetStringsInfo()->GetAt(0)->GetCount(), 2);
    ASSERT_EQ(aux->GetFonts()->Size(), 1);
    EXPECT_EQ(aux->GetFonts()->GetAt(0)->GetObjectNumber(), 5);
    // A page whose font its resources do not name gives no text and no
    // auxiliary information.
    reader->Open(Path(ReaderFiles() / "nofont.pdf"), nullptr);
    EXPECT_FALSE(reader->GetPageText(0, false, &aux));
    EXPECT_FALSE(aux);
}

} // namespace

namespace {

const std::string kGoodPage = kLetter + " " + kOwnFont;

// The page with content object 4 as given.
std::string BrokenContent(const std::string& name, const std::string& content)
{
    return File(name, ReaderObjects(kOnePage, kGoodPage, "", content));
}

// Open reports the damage: in a file of one page, no page can be read.
struct CBrokenCase {
    const char* name;
    std::string file;
};

const CBrokenCase kBrokenCases[] = {
    {"an entry pointing at another object",
     File("offset.pdf", ReaderObjects(kOnePage, kGoodPage), "", "{\"name\": \"wrong-number\", \"entry\": 3, \"points_to\": 4}")},
    {"startxref beyond the end", File("startxref.pdf", ReaderObjects(kOnePage, kGoodPage), "", Break("startxref-beyond-end"))},
    {"a Prev loop",
     File("prevloop.pdf", ReaderObjects(kOnePage, kGoodPage), Update({Object(6, "(six)")}), Break("prev-loop"))},
    {"a Kids loop",
     File("kidsloop.pdf", ReaderObjects("/Kids [6 0 R] /Count 1", kGoodPage,
                                        Object(6, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>")))},
    {"a Count of 2^40", ReaderFile("count40.pdf", "/Kids [3 0 R] /Count 1099511627776", kGoodPage)},
    {"a content stream cut short",
     BrokenContent("cut.pdf", Stream(4, "", std::string(4000, ' ') + "BT /F1 12 Tf (Hi) Tj ET",
                                     "\"filters\": [\"FlateDecode\"], \"truncate\": 0.5"))},
    {"a Length beyond the file", BrokenContent("length.pdf", Stream(4, "/Length 99999", "BT ET", "\"length\": \"none\""))},
    {"a Length of 2^40",
     BrokenContent("length40.pdf", Stream(4, "/Length 1099511627776", "BT ET", "\"length\": \"none\""))},
    {"a Flate bomb",
     BrokenContent("bomb.pdf", "{\"num\": 4, \"dict\": \"\", \"zlib_zeros\": 1073741824, \"filters\": "
                               "[\"FlateDecode\"], \"pre_encoded\": 1}")},
};

TEST(Reader, RefusesBrokenFilesWithinBoundsOfMemoryAndTime)
{
    const std::filesystem::path folder = Folder("Broken");
    std::string descriptions;
    for (const CBrokenCase& c : kBrokenCases)
        descriptions += (descriptions.empty() ? "" : ",") + c.file;
    ASSERT_TRUE(MakePdfFiles(folder, "[" + descriptions + "]"));
    for (const CBrokenCase& c : kBrokenCases) {
        const std::filesystem::path file = folder / FileName(c.file);
        const int outcome = InLimitedChild([&] {
            CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
            const int opened = Outcome([&] { reader->Open(Path(file), nullptr); });
            return opened == kInvalidPdfFile ? 0 : 10 + opened;
        });
        EXPECT_EQ(outcome, 0) << c.name;
    }
}

} // namespace

namespace {

TEST(FileImage, MeasuresTheResolutionOfAPlacedPicture)
{
    const std::filesystem::path folder = Folder("FileImage");
    const std::string objects =
        BasePage() + "," + Stream(6, "/Type /XObject /Subtype /Image /Width 2480 /Height 3508", "p") + "," +
        Stream(7, "/Subtype /Image /Width 2480 /Height 3508 /ImageMask true", "p") + "," +
        Stream(8, "/Type /XObject /Subtype /Form /Width 2480 /Height 3508", "p") + "," +
        Stream(9, "/Type /Pattern /Subtype /Image /Width 2480 /Height 3508", "p") + "," +
        Stream(10, "/Subtype /Image /Width 2480", "p");
    ASSERT_TRUE(MakePdfFiles(folder, "[" + File("images.pdf", objects) + "]"));
    CPtr<CPDFTextExtractor> reader = OpenedDocument(folder / "images.pdf");
    const struct {
        int object;
        double width, height;
        // 0 no resolution, -1 an internal error.
        double dpi;
    } cases[] = {
        {6, 595.2, 841.9, 3508 * 72 / 841.9},
        {6, 595.2, 700, 0},
        // The larger of the two directions.
        {6, 595.2, 820, 3508 * 72 / 820.0},
        {7, 595.2, 841.9, 0},
        {8, 595.2, 841.9, 0},
        {11, 595.2, 841.9, 0},
        {9, 595.2, 841.9, -1},
        {10, 595.2, 841.9, -1},
    };
    for (const auto& c : cases) {
        CPtr<CPDFFileImage> image = new CPDFFileImage(reader, c.object, c.width, c.height);
        double dpi = 0;
        if (c.dpi < 0) {
            EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>([&] { image->GetResolution(dpi); }))
                << c.object;
            continue;
        }
        EXPECT_EQ(image->GetResolution(dpi), c.dpi > 0) << c.object << " " << c.height;
        if (c.dpi > 0) {
            EXPECT_NEAR(dpi, c.dpi, 1e-9) << c.object << " " << c.height;
        }
    }
}

TEST(FileImage, KeepsItsTemporaryFileWhileItLives)
{
    std::filesystem::path file;
    {
        CPtr<CPDFImage> image = new CPDFImage;
        file = std::filesystem::path(Utf8(image->GetFileName()));
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(file.filename().string().substr(0, 3), "PDF");
        EXPECT_EQ(image->GetMemoryImage(), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace

namespace {

TEST(Reader, RefusesMorePagesThanItHolds)
{
    const int pages = CPDFTextExtractor::kMaxPages + 1;
    std::string kids;
    std::string objects;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        objects += "," + Object(3 + i, "<< /Type /Page /Parent 2 0 R >>");
    }
    const std::filesystem::path folder = Folder("ManyPages");
    ASSERT_TRUE(MakePdfFiles(
        folder, "[" + File("many.pdf", Object(1, "<< /Type /Catalog /Pages 2 0 R >>") + "," +
                                           Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                                         std::to_string(pages) + " >>") +
                                           objects) +
                    "]"));
    CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
    EXPECT_EQ(Outcome([&] { reader->Open(Path(folder / "many.pdf"), nullptr); }), kInvalidPdfFile);
}

} // namespace

namespace {

TEST(Reader, TurnsThePageBoxWithThePage)
{
    const struct {
        const char* file;
        double width, height;
    } cases[] = {{"upright.pdf", 612, 792}, {"turned90.pdf", 792, 612}, {"moved.pdf", 612, 792}};
    for (const auto& c : cases) {
        CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
        reader->Open(Path(ReaderFiles() / c.file), nullptr);
        CPtr<IPDFPageText> text = reader->GetPageText(0, false, nullptr);
        ASSERT_TRUE(text) << c.file;
        const auto& page = static_cast<const CPDFPageText&>(*text);
        EXPECT_EQ(page.x1, 0) << c.file;
        EXPECT_EQ(page.y1, 0) << c.file;
        EXPECT_EQ(page.x2, c.width) << c.file;
        EXPECT_EQ(page.y2, c.height) << c.file;
    }
}

} // namespace
