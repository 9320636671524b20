// Opening forms and filled data: the search for the data's form, the
// transfer of older data, signed data, refused paths and unpacking.

#include "BatchTestSupport.h"
#include "DocumentCore.h"
#include "DocumentRules.h"
#include "FormFiles.h"
#include "SigningSetup.h"

#include "FormBlockBase.h"
#include "QWDataParser.h"

#include "FileSystem.h"
#include "String.h"

#include <cstring>

#include <zlib.h>

using namespace NObj;
using namespace NObj::Testing;
using namespace ShellTesting;

namespace {

const std::string kId = "{11111111-2222-3333-4444-555555555555}";
// An earlier version's id. A form that lists it with a date accepts data carrying it as older
// data; an id it does not list, such as "{other}", is foreign to it.
const std::string kOldId = "{00000000-0000-0000-0000-000000000001}";

// The signature state the views were last given.
struct CSignatureViews : IDocumentViews {
    // Differs from the states the tests expect, 0, 1 and 2, so a view that was never told anything
    // cannot pass by chance.
    int state = -1;
    void SetSignatureState(int value) override { state = value; }
};

class Opening : public CApplicationTest {
protected:
    // A file written into the scratch folder; its full path.
    CUnicodeString Write(const std::string& name, const std::string& text)
    {
        // The parent folders are made first, so a test can name a file in a folder that does not
        // exist yet.
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        WriteBytes(name, text);
        return UPath(name);
    }
    std::u16string OpenedForm(CDocumentCore* document) const
    {
        // A null document becomes a readable text, so a failed opening shows up as a mismatch and
        // not as a crash.
        return document ? Text(document->GetFormFile().GetPath()) : u"<none>";
    }
    std::u16string FieldText(CDocumentCore* document, const char16_t* name) const
    {
        // Looks at the first page only.
        IBlocks* blocks = document->GetFormFile().GetDocumentPages()[0].GetLayout()->GetBlocks();
        IBlock* block = FindBlockByName(blocks, CUnicodeString(name));
        return block ? Text(block->GetText()) : u"<no field>";
    }
    // The temporary files of signed content; page images have their own.
    size_t SignedContentFiles() const
    {
        size_t count = 0;
        // Comparing rfind from position 0 with 0 is a prefix test, and its result adds 0 or 1. The
        // iterator throws if the tmp folder is missing.
        for (const auto& entry : std::filesystem::directory_iterator(Path("tmp")))
            count += entry.path().filename().string().rfind("sig", 0) == 0;
        return count;
    }
};

TEST_F(Opening, TheNewestRelatedFormOfTheFolderWins)
{
    // Written out of name order, so that the listing's order is the names'.
    Write("forms/c.mptd", FormText(kId, "2024-03-01"));
    // Each file tests one rule. Forms b and c share the latest date, and b wins as the first by
    // name; a is older and d has no date. The newest date of all belongs to e, but its id differs.
    // The file f is not a form, and g is a folder with a form's name.
    Write("forms/a.mptd", FormText(kId, "2024-01-01"));
    Write("forms/b.mptd", FormText(kId, "2024-03-01"));
    Write("forms/d.MPTD", FormText(kId, ""));
    Write("forms/e.mptd", FormText("{99999999-0000-0000-0000-000000000000}", "2025-01-01"));
    Write("forms/f.mptd", "no form at all");
    std::filesystem::create_directories(Path("forms/g.mptd"));
    EXPECT_EQ(Text(FindNewestForm(UPath("forms/*.mptd"), U(kId))), Text(UPath("forms/b.mptd")));
    // A form whose only date is zero is never chosen.
    EXPECT_EQ(Text(FindNewestForm(UPath("forms/d.mptd"), U(kId))), u"");
    // A folder that does not exist gives an empty path, not an error.
    EXPECT_EQ(Text(FindNewestForm(UPath("missing/*.mptd"), U(kId))), u"");

    // The data record no form location, so opening them searches their own folder and reaches the
    // same form b as the direct search above.
    const CUnicodeString data = Write("forms/data.qwdata", DataText(kId, "", {{"Name", "Ona"}}));
    CDocumentCore* document = app->OpenDocumentFile(data);
    EXPECT_EQ(OpenedForm(document), Text(UPath("forms/b.mptd")));
    ASSERT_TRUE(document);
    EXPECT_EQ(FieldText(document, u"Name"), u"Ona");
    EXPECT_EQ(Text(document->GetTitleText()), u"data.qwdata - b.mptd");
    // The check ran: the required field is empty.
    ASSERT_EQ(document->GetFormFile().GetErrors().Size(), 1);
}

TEST_F(Opening, ARecordedRelatedFormOpensWithoutASearch)
{
    const CUnicodeString recorded = Write("elsewhere/Recorded.mptd", FormText(kId, "2023-06-01"));
    // Newer than the recorded form by a year, so the first case passes only if the recorded path
    // is preferred to a search by date.
    Write("data/newer.mptd", FormText(kId, "2024-06-01"));
    const struct {
        std::string location;
        std::u16string opened;
    } cases[] = {
        {Utf8(recorded), Text(recorded)},
        // Missing or unrelated: the data's own folder is searched.
        {Path("elsewhere/Missing.mptd"), Text(UPath("data/newer.mptd"))},
        {"C:\\Forms\\Windows.mptd", Text(UPath("data/newer.mptd"))},
    };
    for (const auto& c : cases) {
        // The same data file is overwritten on each pass and opened by the same application, so
        // every pass but the first starts with a document already open.
        const CUnicodeString data = Write("data/d.qwdata", DataText(kId, c.location, {{"City", "Kaunas"}}));
        EXPECT_EQ(OpenedForm(app->OpenDocumentFile(data)), c.opened) << c.location;
    }
    // Falling back to the search is silent: none of the three cases reports a message.
    EXPECT_TRUE(handler.texts.empty());
}

TEST_F(Opening, OlderDataAreTransferredToTheNewForm)
{
    // The form lists the old id with its date, which is what ReadFormVersion below classifies as
    // older.
    Write("forms/new.mptd", FormText(kId, "2024-06-01", {{kOldId, "2020-01-01"}}));
    const CUnicodeString data = Write("forms/old.qwdata", DataText(kOldId, "", {{"City", "Vilnius"}}));
    EXPECT_EQ(ReadFormVersion(UPath("forms/new.mptd"), U(kOldId)).kind, TFormVersion::older);
    CDocumentCore* document = app->OpenDocumentFile(data);
    ASSERT_TRUE(document);
    EXPECT_EQ(FieldText(document, u"City"), u"Vilnius");
    // City is filled this time, so the check that found one error for the newest form finds none
    // here.
    EXPECT_EQ(document->GetFormFile().GetErrors().Size(), 0);

    // The open form takes the old data in too.
    bool loaded = false;
    const CUnicodeString again = Write("forms/again.qwdata", DataText(kOldId, "", {{"City", "Alytus"}}));
    EXPECT_TRUE(app->LoadDataFile(again, loaded));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(FieldText(document, u"City"), u"Alytus");
    const CUnicodeString other = Write("forms/other.qwdata", DataText("{other}", "", {}));
    // Foreign data are not a failure: the call returns true and only loaded tells that nothing was
    // taken in. Since loaded is still true from the call before, this also shows that it is reset.
    EXPECT_TRUE(app->LoadDataFile(other, loaded));
    EXPECT_FALSE(loaded);
}

TEST_F(Opening, SignedDataComeFromTheirContentAndOldOnesAreRefused)
{
    const CUnicodeString form = Write("forms/A.mptd", FormText(kId, "2024-06-01", {{kOldId, "2020-01-01"}}));
    // Set up before the signing component is started, and kept in scope while the test signs and
    // loads.
    CSigningSetup signing(Path("keys"), env);
    ASSERT_TRUE(app->InitSigningComponent());
    const auto signedFile = [&](const std::string& name, const std::string& data) {
        CString container;
        // EXPECT is needed here, because ASSERT would return without a value from a lambda that
        // has to return a path.
        EXPECT_TRUE(app->GetSigningComponent().Sign(CString(data.c_str()), container));
        // The length is passed explicitly, so zero bytes inside the container would not cut the
        // file short.
        return Write(name, std::string(container.Ptr(), size_t(container.Length())));
    };
    CDocumentCore* document = app->OpenDocumentFile(form);
    ASSERT_TRUE(document);
    CSignatureViews views;
    document->SetViews(&views);

    const CUnicodeString same = signedFile("forms/B.qwdata", DataText(kId, "", {{"City", "Šiauliai"}}));
    // The signed data go into the document already open for the form. The same pointer comes back,
    // so the views attached above stay attached and receive the state.
    ASSERT_EQ(app->OpenDocumentFile(same), document);
    EXPECT_EQ(FieldText(document, u"City"), u"Šiauliai");
    EXPECT_TRUE(document->IsSignedData());
    EXPECT_EQ(views.state, 1);
    EXPECT_EQ(Text(document->GetTitleText()), u"B.qwdata(Read-Only) - A.mptd");
    EXPECT_EQ(Text(document->GetFormFile().GetDataFilePath()), Text(same));
    // Checked after each outcome, loaded or refused: no temporary copy of the signed content may
    // remain.
    EXPECT_EQ(SignedContentFiles(), 0u);

    // A changed byte: still loaded from the content, with the failed state.
    std::string changed = ReadBytes("forms/B.qwdata");
    // Only the last letter changes, from i to j. Both spellings take nine bytes in UTF-8, as the
    // first letter needs two, so the sizes inside the container still hold and the signature alone
    // is broken. If the text were not found, replace would throw.
    changed.replace(changed.find("Šiauliai"), std::strlen("Šiauliai"), "Šiauliaj");
    const CUnicodeString broken = Write("forms/changed.qwdata", changed);
    bool loaded = false;
    EXPECT_TRUE(app->LoadDataFile(broken, loaded));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(FieldText(document, u"City"), u"Šiauliaj");
    EXPECT_EQ(views.state, 2);

    const CUnicodeString old = signedFile("forms/signed-old.qwdata", DataText(kOldId, "", {{"City", "Alytus"}}));
    // The same kind of data unsigned would be transferred to the new form; signed, they are
    // refused with a message.
    EXPECT_EQ(app->OpenDocumentFile(old), nullptr);
    EXPECT_EQ(handler.texts.back(), u"The data conforms to old form version. Signed data can not be loaded.");
    EXPECT_EQ(SignedContentFiles(), 0u);
    // Set to true beforehand to show that a refused load clears it. Unlike foreign data, this case
    // also returns false.
    loaded = true;
    EXPECT_FALSE(app->LoadDataFile(old, loaded));
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(app->GetDocument()->IsSignedData());
    // The state of the changed file, 2, must not outlive the refused load.
    EXPECT_EQ(views.state, 0);
    EXPECT_EQ(SignedContentFiles(), 0u);
    // The views are a local object and the document belongs to the application, which outlives
    // this function, so they are detached before the pointer would dangle.
    document->SetViews(nullptr);
}

TEST_F(Opening, AFolderOrAMissingPathChangesNothing)
{
    const CUnicodeString form = Write("forms/form.mptd", FormText(kId, "2024-06-01"));
    // Opened first so that the loop can show that this form is still the current one after each
    // refused path.
    ASSERT_TRUE(app->OpenDocumentFile(form));
    const struct {
        CUnicodeString path;
        std::u16string message;
    } cases[] = {
        {UPath("forms"), u"Cannot open a folder as a form file."},
        {UPath("forms/missing.mptd"), u"Invalid name or path to the file:\n'" + Text(UPath("forms/missing.mptd")) + u"'"},
    };
    for (const auto& c : cases) {
        // Cleared on each pass, so the comparison below demands exactly one message, the one for
        // this path.
        handler.texts.clear();
        EXPECT_EQ(app->OpenDocumentFile(c.path), nullptr);
        EXPECT_EQ(handler.texts, std::vector<std::u16string>{c.message});
        EXPECT_EQ(OpenedForm(app->GetDocument()), Text(form));
    }
}

TEST_F(Opening, DataWithoutTheirFormAskForIt)
{
    // The folder holds only the data, and no form location is recorded, so neither way of finding
    // a form succeeds.
    const CUnicodeString data = Write("lonely/d.qwdata", DataText(kId, "", {}));
    EXPECT_EQ(app->OpenDocumentFile(data), nullptr);
    // Without a window the dialog that asks is cancelled.
    EXPECT_EQ(handler.texts, std::vector<std::u16string>{u"Appropriate form is not found!"});
}

TEST_F(Opening, AGzipFileEndingOnTheReadSizeUnpacksWhole)
{
    // The content is 32768 bytes, exactly two reads of 16384, so the last read is a full one and
    // the end shows only on the next. The alphabet does not divide the read size: 16384 modulo 26
    // is 4, so the second block starts with e, and a repeated or swapped block would be noticed.
    std::string content(2 * 0x4000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char('a' + i % 26);
    gzFile packed = gzopen(Path("form.gzip").c_str(), "wb");
    ASSERT_TRUE(packed);
    ASSERT_EQ(gzwrite(packed, content.data(), unsigned(content.size())), int(content.size()));
    // Closing writes out the buffered rest and the gzip trailer, so it has to come before
    // unpacking.
    ASSERT_EQ(gzclose(packed), Z_OK);
    EXPECT_TRUE(app->UnpackGzipFile(UPath("form.gzip"), UPath("form.mptd")));
    EXPECT_EQ(ReadBytes("form.mptd"), content);
}

TEST_F(Opening, TitlesAndWarningsOfTheDocument)
{
    const struct {
        const char16_t* data;
        const char16_t* form;
        bool signedData;
        const char16_t* title;
    } titles[] = {
        {u"/d/B.qwdata", u"/f/A.mptd", true, u"B.qwdata(Read-Only) - A.mptd"},
        {u"/d/Report.qwdata", u"/f/Tax.mptd", false, u"Report.qwdata - Tax.mptd"},
        {u"", u"/f/Tax.mptd", false, u"Tax.mptd"},
    };
    for (const auto& t : titles) {
        CFormFile form;
        form.SetDataFilePath(CUnicodeString(t.data));
        form.SetPath(CUnicodeString(t.form));
        EXPECT_EQ(Text(GetTitleText(form, t.signedData)), t.title);
    }
    const struct {
        std::vector<int> levels;
        bool onlyWarnings;
    } lists[] = {{{}, false}, {{0, 0}, true}, {{0, 1}, false}};
    for (const auto& l : lists) {
        // A fresh form for each list keeps errors of one case out of the next.
        CFormFile form;
        for (int level : l.levels) {
            CFormError error;
            error.level = level;
            form.AddError(error);
        }
        EXPECT_EQ(HasOnlyWarnings(form.GetErrors()), l.onlyWarnings) << l.levels.size();
    }
}

} // namespace
