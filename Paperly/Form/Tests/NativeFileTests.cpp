/*
 * Checks that a form survives being saved in the native format and opened again, and that files
 * that are damaged, too short or unpublished are turned down with the expected message. A native
 * file is the form's stream followed by a 20-byte trailer. The usual path is that FilledSample
 * prepares a form, Save writes it, the form or its bytes are altered, and a second CFormFile opens
 * the result. The fixture's list of reported errors is compared as a whole, so tests that loop
 * over cases have to clear it each time. Pictures that carry a layout and saves that fail are
 * covered as well.
 */
#include "FormFileTestSupport.h"

#include "FormDateBlock.h"
#include "FormLayout.h"
#include "ImageSource.h"
#include "ShellLayout.h"
#include "Undo.h"

#include "Archive.h"
#include "File.h"
#include "PrintStrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace FormTesting;
using NObj::CArchive;
using NObj::CUnicodeString;
using NObj::Testing::Text;

namespace {

// Binary mode keeps the bytes exactly as they are on disk. A file that cannot be opened gives an
// empty string and no error, so a wrong name shows up only in the caller's checks.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lays out 20 bytes: the length at 0 and the offset at 4, both low byte first, a 7 at 12 and the
// magic at 16, with zeros elsewhere. An offset of 600, which is 0x258, becomes 58 02 00 00. The
// magic must have at least four characters, and its terminator is not copied.
std::string Trailer(int32_t length, int32_t offset, const char* magic = "6QWF")
{
    std::string t(20, '\0');
    for (int i = 0; i < 4; ++i) {
        t[size_t(i)] = char(uint32_t(length) >> (8 * i));
        t[size_t(4 + i)] = char(uint32_t(offset) >> (8 * i));
    }
    t[12] = 7;
    std::memcpy(&t[16], magic, 4);
    return t;
}

// Every value of every document page, page by page.
std::u16string Values(CFormFile& form)
{
    std::u16string values;
    for (const CDocumentPage& page : form.GetDocumentPages()) {
        IBlocks* blocks = page.GetLayout()->GetBlocks();
        for (int f = 0; f < blocks->Size(); ++f)
            values += Text(blocks->GetAt(f)->GetName()) + u"=" + Text(blocks->GetAt(f)->GetText()) + u";";
        // The bar marks the end of a page, so a value that moved to a neighbouring page gives a
        // different string even when the order of the fields stays the same.
        values += u"|";
    }
    return values;
}

class NativeFile : public CFormFileTest {
protected:
    // The sample package in filling mode: two pages, values, an error and
    // a document-page tree of its own.
    void FilledSample(CFormFile& form, const std::string& package = Fixture("Sample.mptd"))
    {
        WriteBytes("sample.mptd", package);
        // A failing ASSERT returns from this helper only, not from the test that called it, and
        // the macro compiles only in a function returning void.
        ASSERT_TRUE(form.Open(UPath("sample.mptd"), false));
        form.SetServiceProvider(CUnicodeString(u"Provider"));
        // Settings would be registered with a profile this test has not got.
        form.GetPageDef(0).GetLayout()->GetBlocks()->GetAt(0)->SetSettingName(CUnicodeString());
        form.SetMode(CFormFile::modeFilling);
        // Pages 0 and 1 are both indexed below, so the helper has to stop here if filling mode
        // gave fewer.
        ASSERT_EQ(form.GetDocumentPages().Size(), 2);
        IBlocks* first = form.GetDocumentPage(0).GetLayout()->GetBlocks();
        first->GetAt(0)->SetText(CUnicodeString(u"JO"), 0);
        first->GetAt(1)->SetText(CUnicodeString(u"12,50"), 0);
        first->GetAt(2)->SetText(CUnicodeString(u"2001-02-03"), 0);
        first->GetAt(4)->SetText(CUnicodeString(u"1"), 0);
        form.GetDocumentPage(1).GetLayout()->GetBlocks()->GetAt(0)->SetText(CUnicodeString(u"ANN"), 0);
        CFormError error;
        // The reference means document page index 1 and block index 2; after reopening, selecting
        // this error has to make exactly that block invalid.
        error.fields.Add(CFieldRef{1, 2});
        error.level = CFormError::CriticalError;
        error.message = u"Too late";
        form.AddError(error);
        CPageGroupTree tree;
        CItem* group = new CItem;
        group->SetName(CUnicodeString(u"Pages"));
        group->AddPageName(CUnicodeString(u"Page 1"));
        // The group lists the same name twice, and the tree XML compared after reopening has to
        // keep the duplicate.
        group->AddPageName(CUnicodeString(u"Page 1"));
        tree.AddTopItem(group);
        form.SetDocumentPageTree(tree);
        // This text does not travel in a native file: after saving and opening again it is
        // expected to be empty.
        form.SetExportInstructionText(CUnicodeString(u"<XlsExpInstructions>\r\n<x/></XlsExpInstructions>"));
    }
};

TEST_F(NativeFile, SavedFormComesBackWhole)
{
    CFormFile form;
    FilledSample(form);
    ASSERT_TRUE(form.Save(UPath("form.qwf")));
    EXPECT_EQ(form.GetFileKind(), CFormFile::fileNative);
    EXPECT_FALSE(form.IsModified());
    const std::string bytes = ReadBytes("form.qwf");
    // Save leaves length and offset at zero in the trailer. Open accepts a zero length as well as
    // the exact file length, which NativeTrailer checks case by case.
    EXPECT_EQ(bytes.substr(bytes.size() - 20), Trailer(0, 0));

    CFormFile again;
    ASSERT_TRUE(again.Open(UPath("form.qwf"), false));
    EXPECT_TRUE(ReportedErrors().empty());
    EXPECT_EQ(again.GetFileKind(), CFormFile::fileNative);
    EXPECT_EQ(again.GetMode(), CFormFile::modeFilling);
    EXPECT_EQ(again.GetFormDefId(), form.GetFormDefId());
    EXPECT_EQ(again.GetScript(), form.GetScript());
    EXPECT_EQ(Text(again.GetServiceProvider()), u"Provider");
    EXPECT_EQ(again.GetQWDataCollectServer(), form.GetQWDataCollectServer());
    EXPECT_EQ(FormatIsoDate(again.GetCreatedOn()), FormatIsoDate(form.GetCreatedOn()));
    ASSERT_EQ(again.GetHistoryIds().Size(), 1);
    EXPECT_EQ(FormatIsoDate(again.GetHistoryDates()[0]), CUnicodeString(u"2004-07-15"));
    EXPECT_EQ(Text(again.WriteFormDefXml()), Text(form.WriteFormDefXml()));
    EXPECT_EQ(again.GetPageDef(0).GetDefOccur(), 2);
    EXPECT_EQ(Values(again), Values(form));
    // Comparing the two strings alone would also succeed if both forms had lost their values, so
    // one known field is looked for by name.
    EXPECT_NE(Values(again).find(u"Amount=12,50;"), std::u16string::npos);
    EXPECT_EQ(Text(again.GetDocumentPageTree().GetXml()), Text(form.GetDocumentPageTree().GetXml()));
    EXPECT_EQ(Text(again.GetGroupTree().GetXml()), Text(form.GetGroupTree().GetXml()));
    ASSERT_EQ(again.GetErrors().Size(), 1);
    EXPECT_EQ(Text(again.GetErrors()[0].message), u"Too late");
    EXPECT_EQ(again.GetErrors()[0].level, CFormError::CriticalError);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(again.GetErrors()[0].fields[0], (CFieldRef{1, 2}));
    EXPECT_TRUE(again.GetExportInstructionText().IsEmpty());
    // The radio group still holds its checkmarks.
    again.SelectError(0);
    // The error that came back names page 1, block 2, so selecting it has to reach the same block
    // through the reopened pages.
    EXPECT_FALSE(again.GetDocumentPage(1).GetLayout()->GetBlocks()->GetAt(2)->IsValid());
}

TEST_F(NativeFile, APageWhoseImageCannotBeReadIsSavedWithItsBytesAndOpensAgainWithoutAnImage)
{
    CFormFile form;
    FilledSample(form, WithDamagedPageImage(Fixture("Sample.mptd")));
    ASSERT_EQ(form.GetPageDef(0).GetImageSource()->GetKind(), IImageSource::kindNone);
    ASSERT_TRUE(form.Save(UPath("form.qwf")));

    CFormFile again;
    ASSERT_TRUE(again.Open(UPath("form.qwf"), false));
    EXPECT_TRUE(ReportedErrors().empty());
    EXPECT_EQ(again.GetMode(), CFormFile::modeFilling);
    EXPECT_EQ(Values(again), Values(form));
    // No image could be read, so the page size has to come from the saved layout.
    EXPECT_EQ(again.GetDocumentPage(1).GetLayout()->GetPageSize(), NObj::CSize(2480, 3508));
    CImageSource* source = again.GetPageDef(0).GetImageSource();
    EXPECT_EQ(source->GetKind(), IImageSource::kindNone);
    CImageBytes bytes;
    source->GetFileContent(bytes);
    // The unreadable image data must come through unchanged, although the source reports no image
    // kind. Hex text makes a difference readable in the test output.
    EXPECT_EQ(HexText(std::vector<uint8_t>(bytes.begin(), bytes.end())),
              std::u16string(kDamagedTiffHex.begin(), kDamagedTiffHex.end()));
}

struct CTrailerCase {
    // Becomes the last part of the test name, so it must be unique and made of letters and digits
    // only.
    const char* what;
    int lengthDelta; // to the file length; 0 with zeroLength writes 0
    bool zeroLength;
    const char* magic;
    bool opens;
};

class NativeTrailer : public NativeFile, public ::testing::WithParamInterface<CTrailerCase> {};

TEST_P(NativeTrailer, DecidesWhetherTheFileIsOne)
{
    const CTrailerCase& c = GetParam();
    CFormFile form;
    FilledSample(form);
    ASSERT_TRUE(form.Save(UPath("form.qwf")));
    std::string bytes = ReadBytes("form.qwf");
    bytes.resize(bytes.size() - 20);
    // The length counts the trailer too. If 4980 bytes are left after cutting off the old trailer,
    // the right value is 5000, and a delta of 1 writes 5001, which must be refused.
    const int32_t length = c.zeroLength ? 0 : int32_t(bytes.size() + 20) + c.lengthDelta;
    WriteBytes("edited.qwf", bytes + Trailer(length, 0, c.magic));

    CFormFile again;
    EXPECT_EQ(again.Open(UPath("edited.qwf"), false), c.opens);
    if (!c.opens)
        EXPECT_EQ(ReportedErrors(), std::vector<std::u16string>{u"ERR_QW_FORM_FORMAT_NOT_SUPPORTED"});
}

// Each refused case differs from an accepted one in a single value: WrongLength is RightLength
// plus one, and WrongMagic keeps the accepted zero length so that only the magic can turn it down.
INSTANTIATE_TEST_SUITE_P(Cases, NativeTrailer,
                         ::testing::Values(CTrailerCase{"LengthZero", 0, true, "6QWF", true},
                                           CTrailerCase{"RightLength", 0, false, "6QWF", true},
                                           CTrailerCase{"WrongLength", 1, false, "6QWF", false},
                                           CTrailerCase{"WrongMagic", 0, true, "6QWG", false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(NativeFile, ShortFilesAreNoNativeFiles)
{
    // Dropping the first byte leaves 19 bytes that still end in the right magic, so only the
    // missing byte can be the reason for the refusal.
    WriteBytes("short.qwf", Trailer(0, 0).substr(1));
    NObj::CFile file(UPath("short.qwf"), NObj::ofRead);
    EXPECT_FALSE(CFormFile::ReadTrailer(file).has_value());
    CFormFile form;
    EXPECT_FALSE(form.Open(UPath("short.qwf"), false));
    EXPECT_EQ(ReportedErrors(), std::vector<std::u16string>{u"ERR_QW_FORM_FORMAT_NOT_SUPPORTED"});
}

TEST_F(NativeFile, AnUnpublishedFormIsNotOpened)
{
    CFormFile form;
    MakeForm(form, {{{u"1", u"Name"}}});
    ASSERT_TRUE(form.Save(UPath("draft.qwf")));
    CFormFile again;
    // Save accepts the draft; it is Open that refuses it, and the form it was called on stays
    // without a mode.
    EXPECT_FALSE(again.Open(UPath("draft.qwf"), false));
    EXPECT_EQ(ReportedErrors(), std::vector<std::u16string>{u"ERR_QW_UNPUBLISHED_FORM"});
    EXPECT_EQ(again.GetMode(), CFormFile::modeNone);
}

TEST_F(NativeFile, APictureWithAnAppendedLayoutIsAPageWithItsFields)
{
    // A layout at 150 dpi with one field, appended to a picture of 100 x 50.
    const NObj::CPtr<CFormLayout> layout = new CFormLayout;
    layout->SetPageSize(NObj::CSize(100, 50));
    layout->SetResolution(150);
    const NObj::CPtr<CShellBlock> field = CreateBlockOfKind(BLOCK_TEXT, nullptr);
    field->SetName(CUnicodeString(u"Carried"));
    field->SetRegions(OneRegion(10, 10, 40, 20));
    layout->GetBlocks()->InsertCopy(field, 0);
    WritePicture("carrier.tif", BlackWhitePicture(100, 50, 150));
    const std::string picture = ReadBytes("carrier.tif");
    {
        // The archive is closed before the file, and both before ReadBytes fetches the layout
        // below.
        NObj::CFile file(UPath("layout.bin"), NObj::ofWrite | NObj::ofCreate);
        CArchive archive(&file, CArchive::store);
        layout->Serialize(archive);
        archive.Close();
        file.Close();
    }
    // The layout starts right behind the picture, so the picture's size is the offset the trailer
    // has to give.
    WriteBytes("carrier.tif", picture + ReadBytes("layout.bin") + Trailer(0, int32_t(picture.size())));

    CFormFile form;
    CPageDef page;
    int version = 0;
    ASSERT_TRUE(form.LoadPictureAsPageDef(UPath("carrier.tif"), page, version));
    // The version handed back is the 7 that Trailer puts at byte 12.
    EXPECT_EQ(version, 7);
    EXPECT_EQ(page.GetLayout()->GetPageSize(), NObj::CSize(200, 100));
    ASSERT_EQ(page.GetLayout()->GetBlocks()->Size(), 1);
    EXPECT_EQ(Text(page.GetLayout()->GetBlocks()->GetAt(0)->GetName()), u"Carried");
    // Page and field are both scaled by two from the layout's 150 dpi: 100 x 50 becomes 200 x 100,
    // and the region 10, 10, 40, 20 becomes 20, 20, 80, 40.
    EXPECT_EQ(page.GetLayout()->GetBlocks()->GetAt(0)->GetBoundRect(), NObj::CRect(20, 20, 80, 40));
    page.Release();
}

// A form whose stream fails after everything was written.
class CFailingForm : public CFormFile {
public:
    void Serialize(CArchive& archive, int version) override
    {
        CFormFile::Serialize(archive, version);
        // The base class has written the whole form by now, so the failure comes at the latest
        // point in the stream. Save must still report it and keep what was on disk.
        NObj::GenerateCheck(ERR_QW_FORM_FORMAT_NOT_SUPPORTED);
    }
};

TEST_F(NativeFile, AFailedSaveLeavesTheOldFile)
{
    WriteBytes("form.qwf", "the old form");
    CFailingForm form;
    MakeForm(form, {{{u"1", u"Name"}}});
    form.SetServiceProvider(CUnicodeString(u"Provider"));
    EXPECT_FALSE(form.Save(UPath("form.qwf")));
    EXPECT_EQ(handler.texts.size(), 1u);
    EXPECT_EQ(ReadBytes("form.qwf"), "the old form");
    // Counts directory entries, folders included, without going into them; a temporary file left
    // behind by the failed save would raise the number.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path("")))
        ++files;
    EXPECT_EQ(files, 3); // tmp, page.ptd, form.qwf: no half-written file is left

    // A form with a service provider saves without touching any profile.
    CFormFile plain;
    MakeForm(plain, {{{u"1", u"Name"}}});
    plain.GetPageDef(0).GetLayout()->GetBlocks()->GetAt(0)->SetSettingName(CUnicodeString(u"NAME"));
    plain.SetServiceProvider(CUnicodeString(u"Provider"));
    EXPECT_TRUE(plain.Save(UPath("form.qwf")));
    EXPECT_NE(ReadBytes("form.qwf"), "the old form");
}

// A stream of ours up to the history count, then the given bytes.
std::string StreamWithHistoryCount(const std::function<void(CArchive&)>& count)
{
    // The values must follow the order in which a form is read, or loading would fail before it
    // reaches the count.
    const CArchiveBytes bytes = StoreToBytes([&](CArchive& archive) {
        for (const char16_t* text : {u"{ID}", u"", u"me"})
            archive << CUnicodeString(text);
        archive << int32_t(0);
        archive << CUnicodeString();
        // Nothing is written after the count, so even a modest 3 promises entries that the stream
        // does not hold.
        count(archive);
    });
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(NativeFile, ImpossibleCountsAreACorruptFile)
{
    struct {
        const char* what;
        std::function<void(CArchive&)> write;
    } cases[] = {{"huge", [](CArchive& a) { a.WriteSmallValue(0x7FFFFFFF); }},
                 {"negative", [](CArchive& a) { a.WriteSmallValue(-5); }},
                 {"more than there is", [](CArchive& a) { a.WriteSmallValue(3); }}};
    for (const auto& c : cases) {
        ReportedErrors().clear();
        // The trailer is a valid one, so the file is taken for a native form and the refusal has
        // to come from reading the stream.
        WriteBytes("bad.qwf", StreamWithHistoryCount(c.write) + Trailer(0, 0));
        CFormFile form;
        EXPECT_FALSE(form.Open(UPath("bad.qwf"), false)) << c.what;
        EXPECT_EQ(ReportedErrors(), std::vector<std::u16string>{u"ERR_BAD_ARCHIVE"}) << c.what;
    }
}

// The first copy of a layout marker in the bytes, changed by one bit.
void DamageMarker(std::string& bytes, uint32_t marker)
{
    // The marker is searched for as it is stored, low byte first: 0x11223344 is found as 44 33 22
    // 11 and left as 45 33 22 11.
    std::string le(4, '\0');
    for (int i = 0; i < 4; ++i)
        le[size_t(i)] = char(marker >> (8 * i));
    const size_t at = bytes.find(le);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = char(bytes[at] ^ 1);
}

// Damage a file may carry, made through the writer: each is the file's own
// error, never an internal error or a crash.
TEST_F(NativeFile, DamagedPagesAreACorruptFile)
{
    // A case sets one of the two hooks: change alters the form before it is saved, damage alters
    // the bytes afterwards. The unused one is null and skipped.
    struct {
        const char* what;
        std::function<void(CFormFile&)> change;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"a document page without its layout, named by an error",
         [](CFormFile& form) { form.GetDocumentPage(1).Detach(); }, nullptr},
        {"a page whose image source is none",
         [](CFormFile& form) {
             CPageDef& page = form.GetPageDef(0);
             // The counted pointer keeps the layout alive while the page lets go of it, so that it
             // can be attached again below.
             const NObj::CPtr<ILayout> layout = page.GetLayout();
             page.Release();
             dynamic_cast<IUndoable*>(layout.Get())->SetUndoStack(nullptr);
             // A new source has neither an image nor bytes. That differs from a page with an
             // unreadable image, which also has no image kind but keeps its bytes and opens.
             page.Attach(layout, new CImageSource, CUnicodeString());
         },
         nullptr},
        {"a wrong start marker", nullptr, [](std::string& bytes) { DamageMarker(bytes, LAYOUT_STREAM_START); }},
        {"a wrong end marker", nullptr, [](std::string& bytes) { DamageMarker(bytes, LAYOUT_STREAM_END); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFormFile form;
        FilledSample(form);
        if (c.change)
            c.change(form);
        ASSERT_TRUE(form.Save(UPath("bad.qwf")));
        std::string bytes = ReadBytes("bad.qwf");
        if (c.damage)
            c.damage(bytes);
        WriteBytes("bad.qwf", bytes);
        // Drops whatever earlier cases or this save reported, so that the comparison below sees
        // only what Open reports.
        ReportedErrors().clear();
        CFormFile again;
        EXPECT_FALSE(again.Open(UPath("bad.qwf"), false));
        EXPECT_EQ(ReportedErrors(), std::vector<std::u16string>{u"ERR_BAD_ARCHIVE"});
        EXPECT_EQ(again.GetMode(), CFormFile::modeNone);
    }
}

} // namespace
