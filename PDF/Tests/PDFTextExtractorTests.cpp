// Document access of the own reader: values through references, image
// objects by resource name, damage reports, page sizes; and the library's
// module with its registrations, and its failures under every stop mode.

#include "PDFTestFiles.h"

#include "PDFAuxInfoImpl.h"
#include "PDFDebugOptions.h"
#include "PDFPageText.h"
#include "PDFPasswordCallback.h"
#include "PDFTextExtractor.h"

#include "NimboObjects.h"

#include <gtest/gtest.h>

using namespace PDFTesting;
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
        if (NObj::DoCreateObject(u"PDFTextPropertyName") || NObj::DoCreateObject(u"PDFAuxInfoPropertyName"))
            return 1;
        if (NObj::LoadModule(u"" PROGRAM_DIR "/PDF.dll") == nullptr)
            return 2;
        const NObj::CPtr<NObj::IObject> text = NObj::DoCreateObject(u"PDFTextPropertyName");
        const NObj::CPtr<NObj::IObject> aux = NObj::DoCreateObject(u"PDFAuxInfoPropertyName");
        return dynamic_cast<IPDFPageText*>(text.Get()) && dynamic_cast<IPDFAuxInfo*>(aux.Get()) ? 0 : 3;
    });
    EXPECT_EQ(outcome, 0);
}

} // namespace
