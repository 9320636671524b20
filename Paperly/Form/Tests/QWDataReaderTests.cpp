// Filled-data files read into the form: load, transfer, append and the log.

#include "QWDataTestSupport.h"

#include "BlockText.h"
#include "XmlMessages.h"

#include "FileSystem.h"
#include "NimboObjects.h"
#include "ResourceInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace FormTesting;
using NObj::CUnicodeString;
using NObj::Testing::Caught;
using NObj::Testing::Text;

namespace {

// Expected as the first message whenever a load or an append had to leave out a page or a value.
const std::u16string kStructureError = u"A structural failure in the data file is detected. Part of the data cannot be "
                                       u"loaded and will be put in the report file.";

// Pieces of data files.
using CFieldValues = std::vector<std::pair<std::u16string, std::u16string>>;

// A negative count means the real number of fields. Any other count is written as given, which
// lets a test state a false one, such as 0 for a page with one field. Names and values go in
// unescaped, so the caller writes entities itself, as in a&amp;b.
std::u16string PageXml(const std::u16string& name, const CFieldValues& fields, int count = -1)
{
    std::u16string xml = u"<Page PageDefName=\"" + name + u"\" PageNumber=\"1\"><Fields Count=\"" +
                         Number(count < 0 ? int(fields.size()) : count) + u"\">";
    for (const auto& [field, value] : fields)
        xml += u"<Field Name=\"" + field + u"\">" + value + u"</Field>";
    return xml + u"</Fields></Page>";
}

// The count works as in PageXml: 3 with two pages makes a file that promises more than it holds.
std::u16string PagesXml(const std::vector<std::u16string>& pages, int count = -1)
{
    std::u16string xml = u"<Pages Count=\"" + Number(count < 0 ? int(pages.size()) : count) + u"\">";
    for (const std::u16string& page : pages)
        xml += page;
    return xml + u"</Pages>";
}

// Groups as Name, its listed pages, its sub-groups.
std::u16string GroupXml(const std::u16string& name, const std::vector<std::u16string>& pages,
                        const std::u16string& children = u"")
{
    // Names are inserted unescaped here too. Sub-groups follow the page list inside their parent,
    // so nested calls build a deeper tree.
    std::u16string xml = u"<Group Name=\"" + name + u"\"><ListPages>";
    for (const std::u16string& page : pages)
        xml += u"<ListPage>" + page + u"</ListPage>";
    return xml + u"</ListPages>" + children + u"</Group>";
}

// The creation date is fixed because the transfer and append logs repeat it. Passing another form
// identifier makes the data belong to a different form.
std::u16string DataXml(const std::u16string& content, const std::u16string& formId = kFormId)
{
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QWData Version=\"1\" CreatedOn=\"2025-03-04\"><Form "
           u"FormDefId=\"" +
           formId + u"\">" + content + u"</Form></QWData>";
}

// Gives these tests a suite name of their own, and the parameterized suites below a common base.
class QWDataReader : public CQWDataTest {};

// One file that LoadData must refuse. The error is held as a pointer and compared by address, so
// the case demands that very error object and not merely an equal text.
struct CRefusedCase {
    const char* what;
    std::u16string data;
    const NObj::CError* error;
};

class QWDataRefused : public QWDataReader, public ::testing::WithParamInterface<CRefusedCase> {};

// The whole form text is taken before the load and compared after it, so a change in any written
// field or page would show. In the case with the unknown field on Page 2, Page 1 is valid, and its
// Holder value must not remain either.
TEST_P(QWDataRefused, ABadFileChangesNothing)
{
    // Filled pages, and the blank pages of a form just opened, which the
    // data fill in place up to the failure.
    for (const bool filled : {true, false}) {
        SCOPED_TRACE(filled ? "filled" : "blank");
        CFormFile form;
        MakeSample(form);
        if (filled)
            Fill(form);
        const CUnicodeString before = form.QWDataFileText();
        CQWDataParser parser;
        const auto caught = Caught<NObj::CCheckException>([&] { parser.LoadData(WriteData(GetParam().data), form); });
        // ASSERT stops here when nothing was thrown, as the next line dereferences the caught
        // error.
        ASSERT_NE(caught, nullptr);
        EXPECT_EQ(&caught->Error(), GetParam().error);
        EXPECT_EQ(Text(form.QWDataFileText()), Text(before));
        // The blank state must survive as well, because it decides whether a later load fills the
        // pages in place or replaces them.
        for (const CDocumentPage& page : form.GetDocumentPages())
            EXPECT_EQ(page.IsBlank(), !filled);
    }
    // A refusal reaches the caller as an exception only: no message is shown on the way.
    EXPECT_TRUE(handler.texts.empty());
}

const std::u16string kPage1 = PageXml(u"Page 1", {{u"Holder", u"Ann"}});
const std::u16string kPage2 = PageXml(u"Page 2", {{u"Agree", u"1"}});

// Every case but the first is well-formed XML with one defect. The label becomes part of the
// test's name, so it must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, QWDataRefused,
    ::testing::Values(
        CRefusedCase{"NoXml", u"Holder: Ann", &ERR_CANT_LOAD_QWDATA_FILE},
        CRefusedCase{"AnotherForm", DataXml(PagesXml({kPage1, kPage2}), u"{OTHER}"), &ERR_QW_ANOTHER_FORM_DEF_ID},
        CRefusedCase{"NoFormDefId", u"<QWData><Form>" + PagesXml({kPage1}) + u"</Form></QWData>",
                     &ERR_XML_CANT_FIND_ATTRIBUTE},
        CRefusedCase{"FewerPagesThanCounted", DataXml(PagesXml({kPage1, kPage2}, 3)),
                     &ERR_QW_INCORRECT_QWDATA_PAGES_COUNT},
        CRefusedCase{"CountNoNumber", DataXml(u"<Pages Count=\"two\">" + kPage1 + u"</Pages>"),
                     &ERR_XML_INVALID_ATTRIBUTE_VALUE},
        CRefusedCase{"MoreFieldsThanCounted", DataXml(PagesXml({PageXml(u"Page 1", {{u"Holder", u"A"}}, 0), kPage2})),
                     &ERR_QW_INCORRECT_QWDATA_FIELDS_COUNT},
        CRefusedCase{"UnknownField", DataXml(PagesXml({PageXml(u"Page 1", {{u"Nobody", u"A"}}), kPage2})),
                     &ERR_QW_INVALID_FIELD_NAME},
        CRefusedCase{"UnknownFieldOfALaterPage", DataXml(PagesXml({kPage1, PageXml(u"Page 2", {{u"Nobody", u"1"}})})),
                     &ERR_QW_INVALID_FIELD_NAME},
        CRefusedCase{
            "GroupWithoutName",
            DataXml(u"<DocumentPages><Group><ListPages/></Group></DocumentPages>" + PagesXml({kPage1, kPage2})),
            &ERR_XML_CANT_FIND_ATTRIBUTE}),
    [](const auto& info) { return std::string(info.param.what); });

// Page 2 may occur twice in the sample form, so of three copies the last goes to the log. An
// unknown page is treated as one with a maximum of 0 and is logged the same way. The load goes on
// past both, and returns 0 to say that something was left out.
TEST_F(QWDataReader, PagesBeyondTheirMaximumAndUnknownPagesGoToTheLog)
{
    CFormFile form;
    MakeSample(form);
    const std::u16string page2 = PageXml(u"Page 2", {{u"Agree", u"1"}, {u"Choice", u"-1"}});
    CQWDataParser parser;
    const int result = parser.LoadData(
        WriteData(DataXml(PagesXml({kPage1, page2, page2, page2, PageXml(u"Page 9", {{u"X", u"a&amp;b"}})}))), form);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(PageNames(form), u"Page 1,Page 2,Page 2");
    EXPECT_EQ(FieldText(form, 2, u"Agree"), u"1");
    // Each rejected page is followed by its field values, so the user can retype them. The entity
    // in the file appears here decoded.
    EXPECT_EQ(Text(parser.GetLog()), u"The maximum number of pages 'Page 2' = '2'.This page cannot be added.\r\n"
                                     u"    Agree : 1\r\n"
                                     u"    Choice : -1\r\n"
                                     u"The maximum number of pages 'Page 9' = '0'.This page cannot be added.\r\n"
                                     u"    X : a&b\r\n");
    ASSERT_EQ(handler.texts.size(), 2u);
    EXPECT_EQ(handler.texts[0], kStructureError);
    EXPECT_EQ(handler.texts[1], u"Do you want to save log file?");
    // No s or o stands among the calls, unlike in the log test at the end: no file name was asked
    // for and no log opened.
    EXPECT_EQ(window.calls, "de");
    // The document tree must count only the pages that were kept; it equals the form's own tree
    // here.
    EXPECT_EQ(TreeText(form.GetDocumentPageTree().GetRoot()), TreeText(form.GetGroupTree().GetRoot()));
}

TEST_F(QWDataReader, TheBlankPagesOfAFormJustOpenedAreFilledInPlace)
{
    CFormFile form;
    MakeSample(form);
    // The layout's address serves as the page's identity: the same address after a load means that
    // the page was filled, a different one that it was replaced.
    const ILayout* opened = form.GetDocumentPage(0).GetLayout();
    CQWDataParser parser;
    EXPECT_EQ(parser.LoadData(WriteData(DataXml(PagesXml({kPage1, kPage2}))), form), 1);
    EXPECT_EQ(form.GetDocumentPage(0).GetLayout(), opened);
    EXPECT_EQ(FieldText(form, 0, u"Holder"), u"Ann");
    // Values that come from a file must not be undoable by the user as if they had been typed.
    EXPECT_FALSE(form.GetDocumentPage(0).GetUndoStack()->CanUndo());

    // A page changed since is no longer blank: the data get a new one, with
    // nothing of the change.
    EXPECT_TRUE(Field(form, 0, u"Remark")->SetText(CUnicodeString(u"kept?"), 0));
    EXPECT_EQ(parser.LoadData(WriteData(DataXml(PagesXml({kPage1, kPage2}))), form), 1);
    EXPECT_NE(form.GetDocumentPage(0).GetLayout(), opened);
    EXPECT_EQ(FieldText(form, 0, u"Holder"), u"Ann");
    EXPECT_EQ(FieldText(form, 0, u"Remark"), u"");
}

// A value that a field refuses costs only that value: Amount stays empty, Page 2 is still loaded,
// and the result is 0 instead of 1. An unknown field name, by contrast, refuses the whole file.
TEST_F(QWDataReader, ARefusedValueIsLoggedAndReported)
{
    CFormFile form;
    MakeSample(form);
    CQWDataParser parser;
    EXPECT_EQ(parser.LoadData(WriteData(DataXml(PagesXml({PageXml(u"Page 1", {{u"Amount", u"12x"}}), kPage2}))), form),
              0);
    EXPECT_EQ(FieldText(form, 0, u"Amount"), u"");
    EXPECT_EQ(FieldText(form, 1, u"Agree"), u"1");
    EXPECT_EQ(Text(parser.GetLog()), u"The field 'Amount' of the page 'Page 1' did not accept the value '12x'.\r\n");
    ASSERT_FALSE(handler.texts.empty());
    EXPECT_EQ(handler.texts[0], kStructureError);
}

// Variables set for one test, restored after it.
class CEnvironmentScope {
public:
    // Restores in reverse order, which matters when a name was set twice. Setting A to 1 and then
    // to 2 saves the original and then 1; going backwards puts back 1 first and the original last.
    ~CEnvironmentScope()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            it->second ? setenv(it->first.c_str(), it->second->c_str(), 1) : unsetenv(it->first.c_str());
    }
    // A null value removes the variable. The old value is copied into a string before the change,
    // because the pointer from getenv may not survive setenv.
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // An empty optional records that the variable did not exist, so the destructor removes it
        // instead of leaving it set to an empty text.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name, value, 1) : unsetenv(name);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(QWDataReader, ARefusedValueIsLoggedInTheLanguageOfTheLocale)
{
    EndImageLibraryScope();
    // Declared before cleanUp and therefore destroyed after it: Clean still runs with the
    // variables of this test.
    CEnvironmentScope environment;
    environment.Set("PAPERLY_REGISTRY", Path("registry").c_str());
    environment.Set("LANG", "lt_LT.UTF-8");
    // Both take precedence over LANG, so a value inherited from the machine would override the
    // Lithuanian setting.
    for (const char* name : {"LC_ALL", "LC_MESSAGES"})
        environment.Set(name, nullptr);
    // The locale's UTF-8, named: the machine need not have the locale's files.
    environment.Set("PAPERLY_ANSI_CODEPAGE", "65001");
    // The program's modules answer instead of the tests' table, for this test.
    NObj::InstallResourceRegistry();
    // Runs on every way out, including a failed ASSERT. Clean is called only after a successful
    // Initialize, but the tests' message source is put back in either case, since later tests
    // compare English texts.
    struct CCleanUp {
        bool initialized = false;
        ~CCleanUp()
        {
            if (initialized)
                NObj::Clean();
            NObj::SetMessageSource(&EnglishFieldMessages());
        }
    } cleanUp;
    NObj::AddResourcePrefix(CUnicodeString(PROGRAM_DIR, 65001).Ptr(), u"PaperlyRes");
    // The assignment inside the assertion is intended: it records the outcome for cleanUp before a
    // failure can leave the test.
    ASSERT_TRUE(cleanUp.initialized = NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5"));

    CFormFile form;
    MakeSample(form);
    CQWDataParser parser;
    parser.LoadData(WriteData(DataXml(PagesXml({PageXml(u"Page 1", {{u"Amount", u"12x"}}), kPage2}))), form);
    // The Lithuanian sentence names the page before the field, the reverse of the English one. The
    // values must therefore be placed by their parameter and not by the order in which they are
    // supplied.
    EXPECT_EQ(Text(parser.GetLog()), u"Puslapio \u201EPage 1\u201C laukas \u201EAmount\u201C nepri\u0117m\u0117 "
                                     u"reik\u0161m\u0117s \u201E12x\u201C.\r\n");
}

// A lone line feed gains a carriage return, an existing pair is not doubled, and a carriage return
// without a line feed is dropped.
TEST_F(QWDataReader, LineBreaksComeBackAsCarriageReturnAndLineFeed)
{
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"a\nb", u"a\r\nb"}, {u"a\r\nb", u"a\r\nb"}, {u"a\rb", u"ab"}, {u"\n", u"\r\n"}, {u"", u""}};
    for (const auto& [text, normal] : cases)
        EXPECT_EQ(Text(NormalizeLineBreaks(CUnicodeString(text.c_str()))), normal);

    CFormFile form;
    MakeSample(form);
    CQWDataParser parser;
    // The carriage return is written as a character reference because an XML parser turns a
    // literal one into a line feed. Only the reference brings a lone carriage return as far as the
    // field, where x and y must close up.
    const std::u16string page1 = PageXml(u"Page 1", {{u"Address", u"one\ntwo"}, {u"Holder", u"x&#13;y"}});
    EXPECT_EQ(parser.LoadData(WriteData(DataXml(PagesXml({page1, kPage2}))), form), 1);
    EXPECT_EQ(FieldText(form, 0, u"Address"), u"one\r\ntwo");
    EXPECT_EQ(FieldText(form, 0, u"Holder"), u"xy");
}

TEST_F(QWDataReader, EnglishGroupNamesAreReadIntoALithuanianForm)
{
    CFormFile english;
    MakeSample(english);
    Fill(english);
    // The returned path is not kept. The load below relies on WriteData using the name data.qwdata
    // in the test's folder.
    WriteData(Text(english.QWDataFileText()));

    CFormFile lithuanian;
    // Both forms have the same pages and differ only in the names of their groups. The data's
    // English names must be matched to these, or Page 2 would find no group.
    MakeSample(lithuanian, u"Visa forma", u"Priedas_Page 2");
    CQWDataParser parser;
    EXPECT_EQ(parser.LoadData(UPath("data.qwdata"), lithuanian), 1);
    EXPECT_EQ(TreeText(lithuanian.GetDocumentPageTree().GetRoot()), u"Visa forma[Page 1]{Priedas_Page 2[Page 2]}");
    EXPECT_EQ(FieldText(lithuanian, 1, u"Choice"), u"2");
}

// The code's direction runs from the data's language to the form's. Names are recognized whatever
// their case, and a translated name takes the standard spelling: GENERAL FORM in the form still
// gives General form. With both in one language, or a form name that is not one of the known ones,
// the data's name stays untouched, even in its case.
TEST(QWDataNames, GeneralFormNamesAndSubformWordsOfTheThreeLanguages)
{
    struct CCase {
        std::u16string form, data;
        int code;
        std::u16string translated, subform;
    };
    const std::vector<CCase> cases = {
        {u"Visa forma", u"General form", TRANSLATE_ENGLISH_TO_LITHUANIAN, u"Visa forma", u"Priedas_Page 2"},
        {u"GENERAL FORM", u"главная форма", TRANSLATE_RUSSIAN_TO_ENGLISH, u"General form", u"Subform_Page 2"},
        {u"Главная форма", u"visa forma", TRANSLATE_LITHUANIAN_TO_RUSSIAN, u"Главная форма", u"Под-форма_Page 2"},
        {u"Visa forma", u"VISA FORMA", TRANSLATE_NONE, u"VISA FORMA", u"Subform_Page 2"},
        {u"My form", u"General form", TRANSLATE_NONE, u"General form", u"Subform_Page 2"},
    };
    for (const CCase& c : cases) {
        // The name is passed in and changed in place, so each case starts from a fresh copy.
        CUnicodeString name(c.data.c_str());
        EXPECT_EQ(TranslateGeneralFormName(CUnicodeString(c.form.c_str()), name), c.code);
        EXPECT_EQ(Text(name), c.translated);
        // The word is given in the source language only for the codes that start from English or
        // Lithuanian. For Russian to English it is already the English word, so that case shows
        // that a name without the source word is left alone.
        const std::u16string word = c.code == TRANSLATE_LITHUANIAN_TO_RUSSIAN ? u"Priedas" : u"Subform";
        CUnicodeString subform((word + u"_Page 2").c_str());
        TranslateSubformWord(subform, c.code);
        EXPECT_EQ(Text(subform), c.subform);
    }
}

// Both look-ups work on a file that has no pages at all. A missing location is normal and gives an
// empty text, while a missing identifier is an error whose first parameter names the attribute.
TEST_F(QWDataReader, TheLookUpsReadTheFormIdentifierAndLocation)
{
    CQWDataParser parser;
    const CUnicodeString path = WriteData(u"<QWData><Form FormDefId=\"{A}\" FormLocation=\"/f/Tax.MPTD\"/></QWData>");
    EXPECT_EQ(Text(parser.ReadFormDefId(path)), u"{A}");
    EXPECT_EQ(Text(parser.GetFormLocation(path)), u"/f/Tax.MPTD");
    EXPECT_EQ(Text(parser.GetFormLocation(WriteData(u"<QWData><Form FormDefId=\"{A}\"/></QWData>"))), u"");
    const auto caught =
        Caught<NObj::CCheckException>([&] { parser.ReadFormDefId(WriteData(u"<QWData><Form/></QWData>")); });
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(&caught->Error(), &ERR_XML_CANT_FIND_ATTRIBUTE);
    EXPECT_EQ(Text(caught->Param(0)), u"FormDefId");
}

// ---------------------------------------------------------------- transfer

TEST_F(QWDataReader, TransferTakesWhatMatchesByNameAndReportsEachStep)
{
    // The form is filled first so that old values could show through. Transfer must start from
    // empty fields: Amount, whose new value is refused, ends up empty and does not fall back to
    // the earlier content.
    CFormFile form;
    MakeSample(form);
    Fill(form);
    // The data break several rules that make LoadData refuse a file: another form's identifier, a
    // page count of 7 for three pages, and an unknown field. Transfer accepts all of them and
    // takes what it can.
    const std::u16string data =
        DataXml(PagesXml({PageXml(u"Page 2", {{u"Agree", u"1"}, {u"Choice", u"1"}}), PageXml(u"Page 9", {{u"X", u"a"}}),
                          PageXml(u"Page 1", {{u"Holder", u"Ann"}, {u"Amount", u"12,345"}, {u"Nobody", u"x"}})},
                         7),
                u"{OTHER}");
    CQWDataParser parser;
    parser.TransferData(WriteData(data), form);
    // The form keeps its own page order, although the data bring Page 2 first. Page 9 adds
    // nothing.
    EXPECT_EQ(PageNames(form), u"Page 1,Page 2");
    EXPECT_EQ(FieldText(form, 0, u"Holder"), u"Ann");
    EXPECT_EQ(FieldText(form, 0, u"Amount"), u"");
    EXPECT_EQ(FieldText(form, 0, u"Born"), u"");
    EXPECT_EQ(FieldText(form, 1, u"Choice"), u"1");
    // The log follows the order of the data, so Page 2 comes first. Page 9 and the field Nobody
    // match nothing and leave no line; only a field that exists but refuses its value is reported
    // as an error.
    EXPECT_EQ(Text(parser.GetLog()),
              u"Form identifier:" + std::u16string(kFormId) +
                  u"\r\nQWDATA identifier:{OTHER}\r\n2025-03-04\r\n"
                  u"The page 'Page 2' was transferred into the form.\r\n"
                  u"The field 'Agree' was transferred into the form.\r\n"
                  u"The field 'Choice' was transferred into the form.\r\n\r\n"
                  u"The page 'Page 1' was transferred into the form.\r\n"
                  u"The field 'Holder' was transferred into the form.\r\n"
                  u"ERROR: Data from field 'Amount' was not transferred because format of the number didn't "
                  u"correspond to the properties of the field.\r\n\r\n");
    EXPECT_TRUE(form.IsModified());
    EXPECT_EQ(handler.texts, std::vector<std::u16string>{u"Do you want to save log file?"});
}

// ---------------------------------------------------------------- append

const std::u16string kSubformPages =
    u"<DocumentPages>" + GroupXml(u"General form", {}, GroupXml(u"Subform_Page 2", {u"Page 2"})) + u"</DocumentPages>";

// One outcome of the script that may run on an append, with the result and the pages expected
// after it.
struct CAppendCase {
    const char* what;
    bool hasOnAppend;
    // What the script double returns. It counts only when hasOnAppend is set: the first case has
    // false here and the append still succeeds.
    bool runSucceeds;
    bool requireHolder; // the form check then finds the empty Holder
    int result;
    // The names of all the form's pages after the append, joined by commas.
    std::u16string pages;
};

class QWDataAppend : public QWDataReader, public ::testing::WithParamInterface<CAppendCase> {};

TEST_P(QWDataAppend, TheScriptMayVetoTheAppend)
{
    const CAppendCase& c = GetParam();
    CScriptDouble::hasOnAppend = c.hasOnAppend;
    // The case is captured by value, because the static member can hold the function after this
    // test's body has ended.
    CScriptDouble::run = [c](CFormFile& form) {
        // The sample form is not filled, so Holder is empty and making it required turns it into
        // an error. The script itself succeeds in that case; it is the check after it that refuses
        // the append.
        if (c.requireHolder)
            Field(form, 0, u"Holder")->SetRequired(1);
        return c.runSucceeds;
    };
    CFormFile form;
    MakeSample(form);
    int groupMode = 0;
    CQWDataParser parser;
    const CUnicodeString path = WriteData(DataXml(kSubformPages + PagesXml({PageXml(u"Page 2", {{u"Agree", u"1"}})})));
    EXPECT_EQ(parser.AppendData(path, form, groupMode), c.result);
    // The mode is set even when the append is refused, so it tells how the data were grouped and
    // not whether they were added.
    EXPECT_EQ(groupMode, 2);
    EXPECT_EQ(PageNames(form), c.pages);
    // Errors found by the check must not stay behind in the form, also after a veto.
    EXPECT_EQ(form.GetErrors().Size(), 0);
    // The data go into a new page at index 2. The blank Page 2 already in the form keeps its own
    // value, unlike in a load, which fills blank pages in place.
    EXPECT_EQ(FieldText(form, 1, u"Agree"), u"0");
    if (c.result) {
        EXPECT_EQ(FieldText(form, 2, u"Agree"), u"1");
    }
    // Nothing of a refused append is left to write.
    form.QWDataFileText();
}

INSTANTIATE_TEST_SUITE_P(Cases, QWDataAppend,
                         ::testing::Values(CAppendCase{"NoOnAppend", false, false, false, 1, u"Page 1,Page 2,Page 2"},
                                           CAppendCase{"OnAppendRuns", true, true, false, 1, u"Page 1,Page 2,Page 2"},
                                           CAppendCase{"OnAppendFails", true, false, false, 0, u"Page 1,Page 2"},
                                           CAppendCase{"CheckFindsAnError", true, true, true, 0, u"Page 1,Page 2"}),
                         [](const auto& info) { return std::string(info.param.what); });

// The added subform becomes a sibling beside the one with the same name, under the same general
// form, instead of adding its page to the existing group.
TEST_F(QWDataReader, AppendingMergesTheSubformsAndLogsEachPage)
{
    CFormFile form;
    MakeSample(form);
    int groupMode = 0;
    CQWDataParser parser;
    const CUnicodeString path = WriteData(DataXml(kSubformPages + PagesXml({PageXml(u"Page 2", {{u"Agree", u"1"}})})));
    EXPECT_EQ(parser.AppendData(path, form, groupMode), 1);
    EXPECT_EQ(TreeText(form.GetDocumentPageTree().GetRoot()),
              u"General form[Page 1]{Subform_Page 2[Page 2]Subform_Page 2[Page 2]}");
    EXPECT_EQ(Text(parser.GetLog()), u"Form identifier:" + std::u16string(kFormId) + u"\r\nQWDATA identifier:" +
                                         kFormId + u"\r\n2025-03-04\r\nThe page 'Page 2'() from file " + Text(path) +
                                         u" is added.\r\n");

    // The subform's maximum is reached: its pages are not added.
    EXPECT_EQ(parser.AppendData(path, form, groupMode), 1);
    EXPECT_EQ(PageNames(form), u"Page 1,Page 2,Page 2");
    EXPECT_NE(parser.GetLog().Find(u"The maximum number of subform 'Subform_Page 2' = '2'.\nYou cannot add new "
                                   u"subforms.\r\nThe page 'Page 2'() from file "),
              -1);
}

// The pages and the tree are cut down together to Page 1 alone, so that they still agree when the
// append begins. The missing subform must then be created as the last child of the general form.
TEST_F(QWDataReader, ASubformTheDocumentLacksEndsTheFirstSubform)
{
    CFormFile form;
    MakeSample(form);
    CDocumentPages first;
    first.Add(form.GetDocumentPage(0));
    form.ReplaceDocumentPages(first);
    // This is a deep copy, so deleting the subform changes the form only once the tree is set
    // back. Deleting the item must also unlink it from its parent.
    CPageGroupTree tree = form.GetDocumentPageTree();
    delete tree.GetRoot()->GetFirstChild()->GetFirstChild();
    form.SetDocumentPageTree(tree);

    int groupMode = 0;
    CQWDataParser parser;
    const CUnicodeString path = WriteData(DataXml(kSubformPages + PagesXml({PageXml(u"Page 2", {{u"Agree", u"1"}})})));
    EXPECT_EQ(parser.AppendData(path, form, groupMode), 1);
    EXPECT_EQ(PageNames(form), u"Page 1,Page 2");
    EXPECT_EQ(TreeText(form.GetDocumentPageTree().GetRoot()), u"General form[Page 1]{Subform_Page 2[Page 2]}");
}

// The limits of a subform and of its page are checked separately. One Page 2 is present and two
// are to be added, which makes 3: within the subform's limit but above the page's limit of 2.
TEST_F(QWDataReader, AppendingNeverExceedsAPagesMaximum)
{
    CFormFile form;
    MakeSample(form);
    // The subform may repeat three times, its page only twice.
    CPageGroupTree tree = form.GetGroupTree();
    tree.GetRoot()->GetFirstChild()->GetFirstChild()->SetMaxOccur(3);
    form.SetGroupTree(tree);
    const std::u16string twice =
        u"<DocumentPages>" +
        GroupXml(u"General form", {},
                 GroupXml(u"Subform_Page 2", {u"Page 2"}) + GroupXml(u"Subform_Page 2", {u"Page 2"})) +
        u"</DocumentPages>";
    const std::u16string page2 = PageXml(u"Page 2", {{u"Agree", u"1"}});
    int groupMode = 0;
    CQWDataParser parser;
    EXPECT_EQ(parser.AppendData(WriteData(DataXml(twice + PagesXml({page2, page2}))), form, groupMode), 0);
    // The append is refused as a whole. The first of the two pages would have fitted, but it is
    // not added either.
    EXPECT_EQ(PageNames(form), u"Page 1,Page 2");
    EXPECT_NE(parser.GetLog().Find(u"The maximum number of pages 'Page 2' = '2'.You cannot add new pages."), -1);
}

// The same data without subforms are first refused and then accepted; only the origin of the
// form's tree changes between the two calls.
TEST_F(QWDataReader, AFormWithAGeneratedTreeTakesThePagesOneByOne)
{
    CFormFile form;
    MakeSample(form);
    const std::u16string treeBefore = TreeText(form.GetDocumentPageTree().GetRoot());
    const CUnicodeString path = WriteData(DataXml(PagesXml({PageXml(u"Page 2", {{u"Agree", u"1"}})})));
    int groupMode = 0;
    CQWDataParser parser;
    // A form with a tree of its own takes no pages without subforms.
    EXPECT_EQ(parser.AppendData(path, form, groupMode), 0);
    EXPECT_EQ(PageNames(form), u"Page 1,Page 2");

    form.SetGroupTreeOrigin(CFormFile::treeGenerated);
    EXPECT_EQ(parser.AppendData(path, form, groupMode), 1);
    // Mode 1 stands for pages added singly, against the 2 seen when subforms are appended.
    EXPECT_EQ(groupMode, 1);
    EXPECT_EQ(PageNames(form), u"Page 1,Page 2,Page 2");
    EXPECT_EQ(FieldText(form, 2, u"Agree"), u"1");
    // The new page does not enter the document tree in this mode, although the page list has
    // grown.
    EXPECT_EQ(TreeText(form.GetDocumentPageTree().GetRoot()), treeBefore);
}

// An unknown page stops an append with an exception, where a load would only log it. The pages and
// the mode keep their values from before the call.
TEST_F(QWDataReader, AppendRefusesUnknownPagesAndReportsRefusedValues)
{
    CFormFile form;
    MakeSample(form);
    int groupMode = 0;
    CQWDataParser parser;
    const auto caught = Caught<NObj::CCheckException>([&] {
        parser.AppendData(WriteData(DataXml(kSubformPages + PagesXml({PageXml(u"Page 9", {})}))), form, groupMode);
    });
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(&caught->Error(), &ERR_QW_INVALID_DEF_PAGE_NAME);
    EXPECT_EQ(Text(caught->Param(0)), u"Page 9");
    EXPECT_EQ(PageNames(form), u"Page 1,Page 2");
    EXPECT_EQ(groupMode, 0);

    const CUnicodeString path =
        WriteData(DataXml(kSubformPages + PagesXml({PageXml(u"Page 2", {{u"Agree", u"yes"}})})));
    // A refused value does not hold back its page: the append returns 1, where a load with such a
    // value returns 0. The log and the message are the only signs of the loss.
    EXPECT_EQ(parser.AppendData(path, form, groupMode), 1);
    EXPECT_NE(parser.GetLog().Find(u"The field 'Agree' of the page 'Page 2' did not accept the value 'yes'.\r\n"), -1);
    ASSERT_FALSE(handler.texts.empty());
    EXPECT_EQ(handler.texts[0], kStructureError);
}

// ---------------------------------------------------------------- the log

TEST_F(QWDataReader, TheLogIsSavedAsUnicodeTextBesideTheData)
{
    // Reading the identifier is what makes the parser know the data file. The folder and the file
    // name proposed for the log are derived from that path.
    CQWDataParser parser;
    const CUnicodeString data = WriteData(DataXml(u""));
    parser.ReadFormDefId(data);
    parser.AppendLog(CUnicodeString(u"Zeile \u00FC"));
    // One answer serves both questions, whether to save the log and whether to open it.
    handler.answer = NObj::idYes;
    window.answer = UPath("saved.txt");
    parser.OfferToSaveLog();
    EXPECT_EQ(window.calls, "dsoe");
    EXPECT_EQ(Text(window.request.folder), Text(NObj::FileSystem::GetDrivePath(data)));
    EXPECT_EQ(Text(window.request.fileName), u"data_Import_log.txt");
    EXPECT_EQ(Text(window.request.filter), u"*.txt");
    EXPECT_EQ(Text(window.request.defaultExtension), u"txt");
    // The file is UTF-16 with the low byte first: 2 bytes of byte order mark, 14 for the seven
    // characters and 4 for the line break make 20. The length is given explicitly because the
    // literal contains zero bytes, at which it would otherwise end.
    EXPECT_EQ(ReadBytes("saved.txt"), std::string("\xFF\xFEZ\0e\0i\0l\0e\0 \0\xFC\0\r\0\n\0", 20));
    EXPECT_EQ(Text(window.opened), Text(UPath("saved.txt")));
    EXPECT_EQ(handler.texts,
              (std::vector<std::u16string>{u"Do you want to save log file?", u"Do you want to open log file?"}));
    // The second button is the default, so pressing Enter at once declines to save.
    EXPECT_EQ(handler.flags[0], NObj::mbYesNo | NObj::mbDefaultButton2 | NObj::mbIconQuestion);

    // A log that cannot be written is reported; the import is not undone.
    window.calls.clear();
    // The folder does not exist, so the write fails after a name was chosen. The calls then lack
    // the o, as there is no log to open, and the failure is reported without an exception leaving
    // OfferToSaveLog.
    window.answer = UPath("missing/saved.txt");
    parser.OfferToSaveLog();
    EXPECT_EQ(window.calls, "dse");
    EXPECT_EQ(ReportedErrors().size(), 1u);
}

} // namespace
