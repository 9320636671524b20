#include "FormFileTestSupport.h"

#include "FormCheckmarkBlock.h"
#include "FormDateBlock.h"
#include "FormNumberBlock.h"
#include "FormRadioGroupBlock.h"
#include "FormService.h"
#include "FormTextBlock.h"
#include "MPTDParser.h"

#include "FileSystem.h"
#include "PrintStrings.h"
#include "SystemSeam.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace FormTesting;
using NObj::CArray;
using NObj::CUnicodeString;
using NObj::Testing::Text;
using NObj::Testing::Utf8;

namespace {

const char16_t kSampleId[] = u"{0B5E2A64-3C1F-4D2A-9E71-5A1C2B3D4E5F}";

std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using CEdits = std::vector<std::pair<std::string, std::string>>;

// The sample package with each first occurrence of a text replaced.
std::string EditedSample(const CEdits& edits)
{
    std::string text = Fixture("Sample.mptd");
    for (const auto& [from, to] : edits) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    return text;
}

IBlock* Field(CFormFile& form, const char16_t* name)
{
    IBlocks* blocks = form.GetPageDef(0).GetLayout()->GetBlocks();
    const int i = blocks->FindByName(CUnicodeString(name));
    EXPECT_GE(i, 0) << NObj::Testing::Narrow(name);
    return i >= 0 ? blocks->GetAt(i) : nullptr;
}

template <class T>
T* As(IBlock* block)
{
    T* typed = dynamic_cast<T*>(block);
    EXPECT_NE(typed, nullptr);
    return typed;
}

std::u16string ListOf(IBlock* block)
{
    CStrings items;
    As<IFormListBlock>(block)->GetListItems(items);
    return Join(items);
}

class Mptd : public CFormFileTest {
protected:
    CUnicodeString Package(const std::string& name, const std::string& text)
    {
        WriteBytes(name, text);
        return UPath(name);
    }
};

TEST_F(Mptd, SamplePackageGivesEveryValueAsWritten)
{
    CFormFile form;
    ASSERT_TRUE(form.Open(Package("sample.mptd", Fixture("Sample.mptd")), false));
    EXPECT_TRUE(ReportedErrors().empty());
    EXPECT_EQ(form.GetMode(), CFormFile::modeDefinition);
    EXPECT_EQ(form.GetFileKind(), CFormFile::filePackage);
    EXPECT_FALSE(form.IsNewForm());
    EXPECT_FALSE(form.IsModified());
    EXPECT_EQ(Text(form.GetFormDefId()), kSampleId);
    EXPECT_EQ(Text(form.GetPackageVersion()), u"1.2");
    EXPECT_EQ(Text(form.GetCreatedBy()), u"Forms & Co");
    EXPECT_EQ(Text(form.GetFormDescription()), u"A sample <form>");
    EXPECT_EQ(Text(form.GetQWDataCollectServer()), u"https://collect.example/qw");
    EXPECT_EQ(form.GetFormAttributes(), 0x1F);
    EXPECT_EQ(FormatIsoDate(form.GetCreatedOn()), CUnicodeString(u"2026-11-30"));
    ASSERT_EQ(form.GetHistoryIds().Size(), 1);
    EXPECT_EQ(Text(form.GetHistoryIds()[0]), u"{OLD-'1'}");
    EXPECT_EQ(FormatIsoDate(form.GetHistoryDates()[0]), CUnicodeString(u"2004-07-15"));
    EXPECT_EQ(Text(form.GetScript()), u"Sub Main\r\n  x = 1\r\nEnd Sub\r\n");
    EXPECT_EQ(form.GetGroupTreeOrigin(), CFormFile::treeOwn);
    EXPECT_EQ(Text(form.GetGroupTree().GetRoot()->GetFirstChild()->GetName()), u"General form");

    ASSERT_EQ(form.GetPageDefs().Size(), 1);
    const CPageDef& page = form.GetPageDef(0);
    EXPECT_EQ(Text(page.GetName()), u"Page 1");
    EXPECT_EQ((std::vector<int>{page.GetDefOccur(), page.GetMinOccur(), page.GetMaxOccur()}),
              (std::vector<int>{2, 1, 3}));
    EXPECT_FALSE(page.IsBoundToPtd());
    EXPECT_EQ(page.GetLayout()->GetPageSize(), NObj::CSize(16, 8));
    EXPECT_EQ(page.GetLayout()->GetResolution(), 300);
    EXPECT_EQ(page.GetImageSource()->GetResolution(), 300);

    // The radio group stands behind the other fields.
    IBlocks* blocks = page.GetLayout()->GetBlocks();
    std::u16string order;
    for (int i = 0; i < blocks->Size(); ++i)
        order += (i ? u"," : u"") + Text(blocks->GetAt(i)->GetName());
    EXPECT_EQ(order, u"Name,Amount,Born,Yes,No,Answer");

    IBlock* name = Field(form, u"Name");
    EXPECT_EQ(name->GetKind(), BLOCK_TEXT);
    EXPECT_EQ(Text(name->GetComment()), u"Your name");
    EXPECT_EQ(Text(name->GetSettingName()), u"NAME");
    EXPECT_EQ(name->GetId(), 0x0Au);
    EXPECT_TRUE(name->IsRequired());
    EXPECT_EQ(ListOf(name), u"a;Alpha|b|c");
    EXPECT_EQ(As<IFormListBlock>(name)->GetUseListMode(), LIST_USE);
    EXPECT_EQ(As<IFormTextBlock>(name)->GetUseUppercase(), 1);
    auto* format = As<IFormatInfo>(name);
    EXPECT_EQ(format->GetFontSize(), 10);
    EXPECT_EQ(format->GetAttributes() & (FORMAT_BOLD | FORMAT_AUTOSIZE_FONT), FORMAT_BOLD | FORMAT_AUTOSIZE_FONT);
    EXPECT_EQ(format->GetHorizontalAlignment(), ALIGN_CENTER);
    EXPECT_EQ(format->GetVerticalAlignment(), ALIGN_TOP);
    EXPECT_EQ((std::vector<int>{format->GetHasCellsMarking(), format->GetCellsInRowCount(), format->GetRowsCount(),
                                format->GetHasMultipleRows()}),
              (std::vector<int>{1, 5, 2, 1}));

    IBlock* amount = Field(form, u"Amount");
    auto* number = As<IFormNumberBlock>(amount);
    EXPECT_TRUE(amount->IsReadOnly());
    EXPECT_EQ(number->GetDecimalPlaces(), 2);
    EXPECT_EQ(Text(number->GetDecimalSeparator()), u",");
    EXPECT_EQ(number->GetShowSeparator(), 1);
    EXPECT_EQ(Text(number->GetMinValue()), u"0");
    EXPECT_EQ(Text(number->GetMaxValue()), u"1000");
    EXPECT_EQ(As<IFormatInfo>(amount)->GetHorizontalAlignment(), ALIGN_RIGHT);

    auto* born = As<IFormDateBlock>(Field(form, u"Born"));
    CUnicodeString pattern;
    born->GetDateFormat(pattern);
    EXPECT_EQ(Text(pattern), u"yyyy-MM-dd"); // an empty separator is "-"
    EXPECT_EQ(FormatIsoDate(born->GetMinValue()), CUnicodeString(u"1900-01-01"));
    EXPECT_EQ(FormatIsoDate(born->GetMaxValue()), CUnicodeString(u"2100-12-31"));

    EXPECT_EQ(As<IFormCheckmarkBlock>(Field(form, u"Yes"))->GetSymbol(), 1);
    EXPECT_EQ(As<IFormCheckmarkBlock>(Field(form, u"No"))->GetSymbol(), 6);
    auto* answer = As<IFormRadioGroupBlock>(Field(form, u"Answer"));
    ASSERT_EQ(answer->GetItemCount(), 2);
    EXPECT_EQ(dynamic_cast<IBlock*>(answer->GetItem(1)), Field(form, u"No"));

    // The format for new fields.
    auto* newFields = dynamic_cast<IFormatInfo*>(page.GetLayout());
    ASSERT_NE(newFields, nullptr);
    EXPECT_EQ(newFields->GetFontSize(), 14);
    EXPECT_EQ(newFields->GetHorizontalAlignment(), ALIGN_CENTER);
}

struct CPackageCase {
    const char* what;
    CEdits edits;
    const char16_t* error; // null: the package opens
};

class MptdVersions : public Mptd, public ::testing::WithParamInterface<CPackageCase> {};

TEST_P(MptdVersions, AcceptedOrRefusedWithTheirOwnError)
{
    const CPackageCase& c = GetParam();
    CFormFile form;
    const bool opened = form.Open(Package("edited.mptd", EditedSample(c.edits)), false);
    if (!c.error) {
        EXPECT_TRUE(opened);
        EXPECT_TRUE(ReportedErrors().empty());
        return;
    }
    EXPECT_FALSE(opened);
    ASSERT_EQ(ReportedErrors().size(), 1u);
    EXPECT_EQ(ReportedErrors()[0], c.error);
    EXPECT_EQ(form.GetMode(), CFormFile::modeNone);
    EXPECT_EQ(form.GetPageDefs().Size(), 0);
}

const std::string kRoot = "<MPTD Version=\"1.2\"";
CEdits Root(const std::string& version)
{
    return {{kRoot, "<MPTD Version=\"" + version + "\""}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MptdVersions,
    ::testing::Values(
        CPackageCase{"Version1", Root("1"), nullptr}, CPackageCase{"Version10", Root("1.0"), nullptr},
        CPackageCase{"Version13", Root("1.3"), u"ERR_QW_MPTD_VERSION_TO_HIGH"},
        CPackageCase{"Version20", Root("2.0"), u"ERR_INCORRECT_MPTD_VERSION_CODE"},
        CPackageCase{"VersionLetter", Root("a"), u"ERR_INCORRECT_MPTD_VERSION_CODE"},
        CPackageCase{"VersionDotFirst", Root(".1"), u"ERR_INCORRECT_MPTD_VERSION_CODE"},
        CPackageCase{"FormDef7", {{"<FormDef Version=\"1\"", "<FormDef Version=\"7\""}}, nullptr},
        CPackageCase{"FormDef8", {{"<FormDef Version=\"1\"", "<FormDef Version=\"8\""}}, u"ERR_QW_FORM_DEF_TO_HIGH"},
        CPackageCase{"FormDefNegative", {{"<FormDef Version=\"1\"", "<FormDef Version=\"-1\""}},
                     u"ERR_QW_FORM_DEF_TO_HIGH"},
        CPackageCase{"Resolution299", {{"<FormResolution>300", "<FormResolution>299"}},
                     u"ERR_QW_INVALID_MPTD_FORM_RESOLUTION"},
        CPackageCase{"PageCount", {{"<PageDefs Count=\"1\"", "<PageDefs Count=\"2\""}},
                     u"ERR_QW_INCORRECT_MPTD_PAGES_COUNT"},
        CPackageCase{"CapitalTrue", {{"<IsRequired>true", "<IsRequired>True"}}, u"ERR_XML_INVALID_TAG_VALUE"},
        CPackageCase{"ScriptWithoutVersion", {{" ScriptVersion=\"1.1\"", ""}}, nullptr},
        CPackageCase{"Script12", {{"ScriptVersion=\"1.1\"", "ScriptVersion=\"1.2\""}}, u"ERR_QW_VB_VERSION_TO_HIGH"},
        CPackageCase{"DefOccurLetter", {{"<PageDef DefOccur=\"2\"", "<PageDef DefOccur=\"x\""}}, nullptr},
        CPackageCase{"UnknownLayoutType", {{"LayoutType=\"Image\"", "LayoutType=\"Film\""}},
                     u"ERR_QW_UNKNOWN_LAYOUT_TYPE"},
        CPackageCase{"ImageSize", {{"TiffSize=\"178\"", "TiffSize=\"177\""}}, u"ERR_XML_INVALID_IMAGE_SIZE"},
        CPackageCase{"RadioItemNamesNothing", {{"<RadiogroupItem>no<", "<RadiogroupItem>Maybe<"}},
                     u"ERR_QW_INVALID_FORM_DATA"},
        CPackageCase{"RadioItemNamesText", {{"<RadiogroupItem>no<", "<RadiogroupItem>Born<"}},
                     u"ERR_QW_INVALID_FORM_DATA"},
        CPackageCase{"TreeNamesOtherPages", {{"<ListPage>Page 1<", "<ListPage>Page 2<"}},
                     u"ERR_QW_INVALID_FORM_DATA"},
        CPackageCase{"UnknownDateOrder", {{"<DateFormat>YearMonthDay", "<DateFormat>DayYear"}},
                     u"ERR_XML_UNKNOWN_DATE_FORMAT"},
        CPackageCase{"MissingDescription", {{"<FormDescription>A sample &lt;form&gt;</FormDescription>", ""}},
                     u"ERR_XML_CANT_FIND_TAG"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Mptd, ImageAtAnotherResolutionIsThePackagesError)
{
    // 0x12C (300) becomes 0xC8 (200) in both resolution values of the image.
    const std::string at300 = "2C010000010000002C01000001000000";
    CFormFile form;
    EXPECT_FALSE(form.Open(Package("low.mptd", EditedSample({{at300, "C800000001000000C800000001000000"}})), false));
    EXPECT_EQ(ReportedErrors(), std::vector<std::u16string>{u"ERR_QW_INVALID_MPTD_FORM_RESOLUTION"});
    // Whatever is no package is still tried as the other kinds.
    EXPECT_FALSE(form.Open(Package("other.xml", "<NotAPackage/>"), false));
    EXPECT_EQ(ReportedErrors().back(), u"ERR_QW_FORM_FORMAT_NOT_SUPPORTED");
}

TEST_F(Mptd, APageWhoseImageCannotBeReadOpensWithoutOneAndIsWrittenBackAsItCame)
{
    const std::string damaged = WithDamagedPageImage(Fixture("Sample.mptd"));
    const std::string element = "<TiffImage TiffSize=\"11\">" + kDamagedTiffHex + "</TiffImage>";
    ASSERT_NE(damaged.find(element), std::string::npos);
    {
        CFormFile form;
        ASSERT_TRUE(form.Open(Package("damaged.mptd", damaged), false));
        EXPECT_TRUE(ReportedErrors().empty());
        const CPageDef& page = form.GetPageDef(0);
        EXPECT_EQ(page.GetImageSource()->GetKind(), IImageSource::kindNone);
        EXPECT_EQ(page.GetLayout()->GetPageSize(), NObj::CSize(2480, 3508));
        EXPECT_EQ(page.GetLayout()->GetResolution(), 300);
        EXPECT_NE(Field(form, u"Amount"), nullptr);

        ASSERT_TRUE(form.SaveMptd(UPath("saved.mptd")));
        EXPECT_NE(ReadBytes("saved.mptd").find(element), std::string::npos);
        CFormFile again;
        ASSERT_TRUE(again.Open(UPath("saved.mptd"), false));
        EXPECT_EQ(again.GetPageDef(0).GetImageSource()->GetKind(), IImageSource::kindNone);
        EXPECT_TRUE(ReportedErrors().empty());
    }
    // The image's bytes lived in a temporary file of the form's own.
    for (const auto& entry : std::filesystem::directory_iterator(Path("tmp")))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

TEST_F(Mptd, VersionComparison)
{
    struct {
        const char16_t* file;
        const char16_t* supported;
        bool newerOk;
        int minor;
    } cases[] = {{u"1", u"1.2", true, 0}, {u"1.3", u"1.2", false, 3}, {u"1.2", u"1.2", true, 2},
                 {u"1.0", u"1", true, 0}, {u" 1 . 1 ", u"1.1", true, 1}};
    for (const auto& c : cases) {
        int minor = -1;
        EXPECT_EQ(CFormFile::CompareVersions(CUnicodeString(c.file), CUnicodeString(c.supported), minor,
                                             ERR_INCORRECT_MPTD_VERSION_CODE),
                  c.newerOk)
            << NObj::Testing::Narrow(c.file);
        EXPECT_EQ(minor, c.minor);
    }
    for (const char16_t* bad : {u"2.0", u"a", u".1", u"1.x", u"1.2.3", u""}) {
        int minor = 0;
        const auto caught = NObj::Testing::Caught<NObj::CCheckException>([&] {
            CFormFile::CompareVersions(CUnicodeString(bad), CUnicodeString(u"1.2"), minor,
                                       ERR_INCORRECT_VB_VERSION_CODE);
        });
        ASSERT_NE(caught, nullptr);
        EXPECT_EQ(&caught->Error(), &ERR_INCORRECT_VB_VERSION_CODE);
        EXPECT_EQ(Text(caught->Param(0)), bad);
    }
}

int64_t March5th2005()
{
    return NObj::CTime::FromUnixTime(1109980800 + 3600, 0).Value();
}

TEST_F(Mptd, WrittenReadAndWrittenAgainIsTheSameText)
{
    NObj::SystemSeam::SetClock(&March5th2005);
    CFormFile first;
    ASSERT_TRUE(first.Open(
        Package("sample.mptd", EditedSample({{"FieldName=\"Amount\"", "FieldName=\"A&lt;mount\""}})), false));
    ASSERT_TRUE(first.SaveMptd(UPath("first.mptd")));
    CFormFile second;
    ASSERT_TRUE(second.Open(UPath("first.mptd"), false));
    ASSERT_TRUE(second.SaveMptd(UPath("second.mptd")));
    NObj::SystemSeam::SetClock(nullptr);

    const std::string written = ReadBytes("first.mptd");
    EXPECT_EQ(written, ReadBytes("second.mptd"));
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MPTD Version=\"1.2\" "
                            "CreatedBy=\"Quorvel ePaperly 2.5 v6 (build 190)\" CreatedOn=\"2005-03-05\">\n<FormDef ",
                            0),
              0u);
    EXPECT_NE(written.find("FieldName=\"A&lt;mount\""), std::string::npos);
    EXPECT_NE(Field(second, u"A<mount"), nullptr);
    EXPECT_EQ(Text(second.GetScript()), Text(first.GetScript()));
    EXPECT_TRUE(ReportedErrors().empty());
}

TEST_F(Mptd, HistoryItemFoundByItsWholeIdentifier)
{
    MPTDParser parser;
    parser.Load(Package("sample.mptd", Fixture("Sample.mptd")));
    CArray<CUnicodeString> history;
    parser.FindHistoryItem(history, CUnicodeString(u"{OLD-'1'}"));
    ASSERT_EQ(history.Size(), 2);
    EXPECT_EQ(Text(history[1]), u"2004-07-15");
    parser.FindHistoryItem(history, CUnicodeString(u"{OLD-'1'}' or '1'='1"));
    EXPECT_EQ(history.Size(), 2);
}

TEST_F(Mptd, StoredTreeTextsAreReadBackOnlyWhenPresent)
{
    CFormFile form;
    MPTDParser::ReadGroupPagesText(CUnicodeString(), form);
    MPTDParser::ReadDocumentPagesText(CUnicodeString(u"<GroupPages/>"), form);
    EXPECT_EQ(form.GetGroupTree().GetRoot(), nullptr);
    EXPECT_EQ(form.GetDocumentPageTree().GetRoot(), nullptr);
    MPTDParser::ReadDocumentPagesText(
        CUnicodeString(u"<DocumentPages><Group Name=\"G\" DefOccur=\"2\" MinOccur=\"1\" MaxOccur=\"3\"><ListPages>"
                       u"<ListPage>P</ListPage></ListPages></Group></DocumentPages>"),
        form);
    ASSERT_NE(form.GetDocumentPageTree().GetRoot(), nullptr);
    EXPECT_EQ(Text(form.GetDocumentPageTree().GetXml()),
              u"\n<DocumentPages>\n<Group Name=\"G\" DefOccur=\"2\" MinOccur=\"1\" MaxOccur=\"3\">"
              u"\n<ListPages>\n<ListPage>P</ListPage>\n</ListPages>\n</Group>\n</DocumentPages>");
}

TEST_F(Mptd, UntiedFieldsOfBoundPagesAreListedOncePerPage)
{
    CFormFile form;
    MakeForm(form, {{{u"1", u"Bound"}, {u"2", u"Other"}}, {{u"3", u"Again"}}});
    for (int p = 0; p < 2; ++p) {
        IBlocks* blocks = form.GetPageDef(p).GetLayout()->GetBlocks();
        const NObj::CPtr<CShellBlock> added = CreateBlockOfKind(BLOCK_TEXT, nullptr);
        added->SetRegions(OneRegion(0, 0, 5, 5));
        added->SetName(p ? CUnicodeString(u"Loose") : CUnicodeString(u"New"));
        blocks->InsertCopy(added, blocks->Size());
        const NObj::CPtr<CShellBlock> group = CreateBlockOfKind(BLOCK_RADIO_GROUP, nullptr);
        group->SetRegions(OneRegion(0, 0, 5, 5));
        blocks->InsertCopy(group, blocks->Size());
    }
    form.GetPageDef(0).GetLayout()->GetBlocks()->GetAt(1)->SetId(0);

    handler.answer = NObj::idNo;
    EXPECT_FALSE(form.CheckUntiedFields());
    ASSERT_EQ(handler.texts.size(), 1u);
    EXPECT_EQ(handler.texts[0], u"Not assigned to PTD fields are found in the form.\nPage: Page 1\nField: Other\n"
                                u"Field: New\nPage: Page 2\nField: Loose\n\nDo you want to continue saving?");
    handler.answer = NObj::idYes;
    EXPECT_TRUE(form.CheckUntiedFields());

    // Pages made from pictures are bound to nothing.
    CFormFile pictures;
    CPageDef page;
    int version = 0;
    ASSERT_TRUE(pictures.LoadPictureAsPageDef(WritePicture("p.tif", BlackWhitePicture(16, 8, 300)), page, version));
    pictures.AddPageDef(page);
    handler.texts.clear();
    EXPECT_TRUE(pictures.CheckUntiedFields());
    EXPECT_TRUE(handler.texts.empty());
}

// ---------------------------------------------------------------- the update check

struct CFakeServiceLog {
    int requests = 0;
    int downloads = 0;
    std::u16string address;
};

class CFakeRequest : public IFormUpdateRequest {
public:
    CFakeRequest(CFakeServiceLog& log, bool answers, bool newer) : m_log(log), m_answers(answers), m_newer(newer) {}
    void Start(const NObj::CString& address, const CUnicodeString&, const CUnicodeString&,
               const NObj::SYSTEMTIME&) override
    {
        m_log.address = Text(CUnicodeString(address.Ptr(), 0));
    }
    bool Wait(int milliseconds) override
    {
        EXPECT_EQ(milliseconds, 30000);
        return m_answers;
    }
    void Complete() override {}
    bool Succeeded() const override { return true; }
    bool HasNewerForm() const override { return m_newer; }

private:
    CFakeServiceLog& m_log;
    bool m_answers, m_newer;
};

class CFakeDownload : public IFormDownload {
public:
    explicit CFakeDownload(CUnicodeString path) : m_path(std::move(path)) {}
    int DoModal() override { return NObj::idOk; }
    bool Completed() const override { return true; }
    CUnicodeString DownloadedPath() const override { return m_path; }

private:
    CUnicodeString m_path;
};

class CFakeService : public IFormService {
public:
    std::unique_ptr<IFormUpdateRequest> CreateRequest() override
    {
        ++log.requests;
        return std::make_unique<CFakeRequest>(log, answers, true);
    }
    std::unique_ptr<IFormDownload> CreateDownload(IFormUpdateRequest&, const CUnicodeString& folder) override
    {
        ++log.downloads;
        return std::make_unique<CFakeDownload>(folder + downloadName);
    }
    CFakeServiceLog log;
    bool answers = true;
    CUnicodeString downloadName;
};

class MptdUpdate : public Mptd {
protected:
    void SetUp() override
    {
        Mptd::SetUp();
        m_previous = SetFormService(&service);
        handler.answer = NObj::idYes;
    }
    void TearDown() override
    {
        SetFormService(m_previous);
        Mptd::TearDown();
    }
    CUnicodeString PackageWithAddress(const std::string& name, const std::string& version = "1.2")
    {
        return Package(name, EditedSample({{kRoot, "<MPTD Version=\"" + version + "\""},
                                           {"URLUpdateForm=\"\"", "URLUpdateForm=\"https://forms.example/\""}}));
    }
    // The newer package, gzip-packed where the download puts it.
    void Download(const std::string& name)
    {
        const std::string newer = EditedSample({{"{0B5E2A64-3C1F-4D2A-9E71-5A1C2B3D4E5F}", "{NEW}"},
                                                {" QWDataCollectServer=\"https://collect.example/qw\"", ""}});
        gzFile file = gzopen(Path(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        gzwrite(file, newer.data(), unsigned(newer.size()));
        gzclose(file);
    }

    CFakeService service;

private:
    IFormService* m_previous = nullptr;
};

TEST_F(MptdUpdate, WithoutAnAddressNothingIsAsked)
{
    CFormFile form;
    ASSERT_TRUE(form.Open(Package("sample.mptd", Fixture("Sample.mptd")), false));
    EXPECT_EQ(service.log.requests, 0);
    // Packages before 1.2 take no part either.
    ASSERT_TRUE(form.Open(PackageWithAddress("old.mptd", "1.1"), false));
    EXPECT_EQ(service.log.requests, 0);
}

TEST_F(MptdUpdate, AServiceThatDoesNotAnswerLeavesThePackage)
{
    service.answers = false;
    CFormFile form;
    ASSERT_TRUE(form.Open(PackageWithAddress("sample.mptd"), false));
    EXPECT_EQ(service.log.requests, 1);
    EXPECT_EQ(service.log.address, u"https://forms.example/");
    EXPECT_EQ(service.log.downloads, 0);
    EXPECT_TRUE(handler.texts.empty());
    EXPECT_EQ(Text(form.GetFormDefId()), kSampleId);
}

TEST_F(MptdUpdate, ADownloadNamedOutsideTheFolderIsRefused)
{
    std::filesystem::create_directories(Path("forms"));
    Download("x.gzip");
    service.downloadName = u"../x.gzip";
    CFormFile form;
    ASSERT_TRUE(form.Open(Package("forms/sample.mptd", EditedSample({{"URLUpdateForm=\"\"", "URLUpdateForm=\"u\""}})),
                          false));
    EXPECT_EQ(service.log.downloads, 1);
    ASSERT_EQ(handler.texts.size(), 2u); // out of date?, refused
    EXPECT_NE(handler.texts[1].find(u"'x.gzip'"), std::u16string::npos);
    EXPECT_EQ(Text(form.GetFormDefId()), kSampleId);
    EXPECT_TRUE(std::filesystem::exists(Path("x.gzip")));
    EXPECT_FALSE(std::filesystem::exists(Path("x.MPTD")));
}

TEST_F(MptdUpdate, ANewerPackageIsUnpackedBesideTheOldOneAndRead)
{
    Download("newer.gzip");
    service.downloadName = u"newer.gzip";
    CFormFile form;
    ASSERT_TRUE(form.Open(PackageWithAddress("sample.mptd"), false));
    EXPECT_TRUE(ReportedErrors().empty());
    ASSERT_EQ(handler.texts.size(), 2u); // out of date?, where it came from
    EXPECT_NE(handler.texts[1].find(u"https://forms.example/"), std::u16string::npos);
    EXPECT_NE(handler.texts[1].find(Text(UPath("newer.MPTD"))), std::u16string::npos);
    EXPECT_EQ(Text(form.GetFormDefId()), u"{NEW}");
    EXPECT_EQ(Text(form.GetPath()), Text(UPath("newer.MPTD")));
    // Nothing of the first package stays: the newer one names no collector.
    EXPECT_TRUE(form.GetQWDataCollectServer().IsEmpty());
    EXPECT_TRUE(form.GetURLUpdateForm().IsEmpty());
    EXPECT_EQ(form.GetHistoryIds().Size(), 1);
    EXPECT_EQ(form.GetPageDefs().Size(), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("newer.gzip")));
    EXPECT_TRUE(std::filesystem::exists(Path("newer.MPTD")));
}

TEST_F(MptdUpdate, DecliningTheDownloadedPackageKeepsTheOldOne)
{
    Download("newer.gzip");
    WriteBytes("newer.MPTD", "mine");
    service.downloadName = u"newer.gzip";
    handler.answer = NObj::idYes;
    CFormFile form;
    // Yes to the update, then no to replacing a file that is there already.
    struct CAnswers : NObj::Testing::CRecordingHandler {
        using CRecordingHandler::ShowMessage;
        int ShowMessage(void* w, const char16_t* text, const char16_t* caption, int flags) override
        {
            answer = texts.empty() ? NObj::idYes : NObj::idNo;
            return CRecordingHandler::ShowMessage(w, text, caption, flags);
        }
    } answers;
    NObj::CMessageHandlerSwitcher switcher(&answers, true, true);
    ASSERT_TRUE(form.Open(PackageWithAddress("sample.mptd"), false));
    ASSERT_EQ(answers.texts.size(), 2u);
    EXPECT_NE(answers.texts[1].find(u"exists already"), std::u16string::npos);
    EXPECT_EQ(Text(form.GetFormDefId()), kSampleId);
    EXPECT_EQ(ReadBytes("newer.MPTD"), "mine");
}

TEST_F(MptdUpdate, AnUnpackedPackageBeyondTheBoundIsRefused)
{
    WriteBytes("big.gzip", std::string(100, 'x'));
    EXPECT_FALSE(UnpackGzipFile(UPath("big.gzip"), UPath("big.mptd"), 50));
    Download("small.gzip");
    EXPECT_FALSE(UnpackGzipFile(UPath("small.gzip"), UPath("small.mptd"), 1000));
    EXPECT_FALSE(std::filesystem::exists(Path("small.mptd")));
    EXPECT_EQ(ReportedErrors(), (std::vector<std::u16string>{u"ERR_DECOMPRESS", u"ERR_DECOMPRESS"}));
    EXPECT_TRUE(UnpackGzipFile(UPath("small.gzip"), UPath("small.mptd"), 1 << 20));
    EXPECT_EQ(ReadBytes("small.mptd").substr(0, 5), "<?xml");
}

} // namespace

namespace {

TEST_F(Mptd, PagesOfAnotherFormAreInsertedUnderFreeNames)
{
    CFormFile form;
    MakeForm(form, {{{u"1", u"Name"}}, {{u"2", u"Other"}}});
    form.BuildDefaultGroupTree();
    EXPECT_FALSE(form.InsertPagesFromFile(1, WriteText("notes.txt", u"no form")));
    EXPECT_EQ(form.GetPageDefs().Size(), 2);

    ASSERT_TRUE(form.InsertPagesFromFile(1, Package("sample.mptd", Fixture("Sample.mptd"))));
    ASSERT_EQ(form.GetPageDefs().Size(), 3);
    const CPageDef& inserted = form.GetPageDef(1);
    EXPECT_EQ(Text(inserted.GetName()), u"Page 1 (copy 2)");
    EXPECT_EQ((std::vector<int>{inserted.GetDefOccur(), inserted.GetMinOccur(), inserted.GetMaxOccur()}),
              (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(inserted.GetLayout()->GetBlocks()->Size(), 6);
    EXPECT_EQ(Text(form.GetPageDef(2).GetName()), u"Page 2");
    CPageNameList names;
    CPageGroupTree::CollectPageNames(names, form.GetGroupTree().GetRoot()->GetFirstChild());
    EXPECT_EQ(Join(names), u"Page 1|Page 2|Page 1 (copy 2)");
    EXPECT_TRUE(form.IsModified());
}

} // namespace
