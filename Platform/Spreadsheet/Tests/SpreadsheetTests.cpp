#include "NumberLocales.h"
#include "WorkbookReader.h"

#include <Spreadsheet/Application.h>
#include <Spreadsheet/DispatchDriver.h>

#include <Unicode/Utf.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>

using Automation::CAutomationException;
using Automation::CVariant;
using Automation::CVariantArray;
using Spreadsheet::CDispatchDriver;
using Spreadsheet::EText;
using WorkbookTesting::ReadWorkbook;

namespace {

std::string Narrow(const std::u16string& text)
{
    return Unicode::Utf16ToUtf8Lenient(text);
}

std::u16string Wide(const std::string& text)
{
    return Unicode::Utf8ToUtf16(text);
}

// A rows × columns array of the texts, given row by row; nullopt leaves
// an element empty.
CVariant Texts(int32_t rows, int32_t columns, std::initializer_list<std::optional<std::u16string>> texts)
{
    CVariantArray array({{0, rows}, {0, columns}});
    auto text = texts.begin();
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c, ++text) {
            const int32_t at[] = {r, c};
            if (*text)
                array.At(at) = CVariant(**text);
        }
    return CVariant(std::move(array));
}

// The code and text of the automation error the call throws; code 0 when
// it throws none.
template <class Call>
std::pair<int32_t, std::string> Failure(Call&& call)
{
    try {
        call();
    } catch (const CAutomationException& e) {
        return {e.Code(), Narrow(e.Description())};
    }
    return {0, ""};
}

class SpreadsheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/sheet-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        Spreadsheet::CHost host;
        host.openFile = [this](const std::u16string& path) { opened.push_back(Narrow(path)); };
        host.text = [this](EText id) { return id == EText::SheetNameTaken ? takenText : std::u16string(); };
        app = CDispatchDriver(Spreadsheet::CreateApplication(u"excel.application", host));
        book = app.Object(u"Workbooks").Object(u"Add", {int32_t(Spreadsheet::kTemplateWorksheet)});
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root, ignored);
    }

    CDispatchDriver Sheet(int32_t index) const { return book.Object(u"Sheets").Object(u"Item", {index}); }
    CDispatchDriver Cells(int32_t index, int32_t row, int32_t column, int32_t rows, int32_t columns) const
    {
        return Sheet(index).Object(u"Cells").Object(u"Item", {row, column}).Object(u"Resize", {rows, columns});
    }
    std::string Path(const std::string& name) const { return root + "/" + name; }
    void SaveAs(const std::string& name) const { book.Call(u"SaveAs", {Wide(Path(name)), int32_t(51)}); }

    std::string root;
    std::vector<std::string> opened;
    std::u16string takenText;
    CDispatchDriver app, book;
};

TEST_F(SpreadsheetTest, WorkbookIsSavedWithItsSheetsInOrderAndTheCellsWritten)
{
    EXPECT_EQ(book.Object(u"Sheets").Get(u"Count").Long(), 1);
    EXPECT_EQ(Sheet(1).Get(u"Name").String(), u"Sheet1");
    Sheet(1).Put(u"Name", u"Last");
    // A new sheet goes in front of the active one.
    EXPECT_EQ(book.Object(u"Sheets").Object(u"Add").Get(u"Name").String(), u"Sheet2");
    EXPECT_EQ(Sheet(1).Get(u"Name").String(), u"Sheet2");
    Sheet(1).Put(u"Name", u"First");
    Cells(1, 2, 3, 2, 2).Put(u"Value2", Texts(2, 2, {u"ą", std::nullopt, u"č\n€", u"x\r\ny"}));
    Cells(2, 1, 1, 1, 3).Put(u"Value2", Texts(1, 3, {u"a", u"", u"b"}));
    // A later text replaces a cell; an empty one clears it. A text that
    // looks like the format's escapes stays as it is.
    Cells(2, 1, 3, 1, 1).Put(u"Value2", u"_x0041_");
    Cells(2, 1, 1, 1, 1).Put(u"Value2", u"");
    EXPECT_FALSE(book.Get(u"Saved").Boolean());

    SaveAs("Book.xlsx");
    EXPECT_TRUE(book.Get(u"Saved").Boolean());
    EXPECT_EQ(ReadWorkbook(Path("Book.xlsx")), "[First]\nC2=ą\nC3=č\\n€\nD3=x\\r\\ny\n[Last]\nC1=_x0041_\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1) << "a side file is left";

    // Shown, the application opens what it saved, once.
    EXPECT_TRUE(opened.empty());
    app.Put(u"Visible", true);
    app.Put(u"Visible", true);
    EXPECT_EQ(opened, std::vector<std::string>{Path("Book.xlsx")});
}

TEST_F(SpreadsheetTest, AWorkbookSavedUnderADecimalCommaReadsBack)
{
    // The file's own numbers (margins, widths) are written by the library.
    Cells(1, 1, 1, 1, 2).Put(u"Value2", Texts(1, 2, {u"12,50", u"0.5"}));
    for (const char* name : LocaleTesting::kCommaLocales) {
        SCOPED_TRACE(name);
        LocaleTesting::CProcessLocale user(name);
        SaveAs(std::string(name) + ".xlsx");
        EXPECT_EQ(ReadWorkbook(Path(std::string(name) + ".xlsx")), "[Sheet1]\nA1=12,50\nB1=0.5\n");
    }
}

TEST_F(SpreadsheetTest, SheetNamesTheFormatRefuses)
{
    book.Object(u"Sheets").Call(u"Add");
    Sheet(2).Put(u"Name", u"Tax");
    takenText = u"Lapas %0 jau yra.";
    const struct {
        std::u16string name;
        std::optional<EText> refusal;
        std::string text;
    } cases[] = {
        {u"", EText::SheetNameEmpty, "A sheet name cannot be empty."},
        {std::u16string(31, u'ž'), std::nullopt, ""},
        {std::u16string(32, u'a'), EText::SheetNameTooLong,
         "The sheet name aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa is longer than 31 characters."},
        {u"a*", EText::SheetNameCharacters, "The sheet name a* holds one of the characters * ? : \\ / [ ]."},
        {u"?", EText::SheetNameCharacters, ""}, {u"a:b", EText::SheetNameCharacters, ""},
        {u"a\\b", EText::SheetNameCharacters, ""}, {u"a/b", EText::SheetNameCharacters, ""},
        {u"[a", EText::SheetNameCharacters, ""}, {u"a]", EText::SheetNameCharacters, ""},
        {u"'a", EText::SheetNameApostrophe, "The sheet name 'a begins or ends with an apostrophe."},
        {u"a'", EText::SheetNameApostrophe, ""},
        {u"a'b", std::nullopt, ""},
        // Another sheet's name in any letter case; the host's text for it.
        {u"tax", EText::SheetNameTaken, "Lapas tax jau yra."},
        {u"TAX", EText::SheetNameTaken, ""},
        // The sheet's own name in another case is its own.
        {u"SHEET2", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const auto [code, text] = Failure([&] { Sheet(1).Put(u"Name", c.name); });
        EXPECT_EQ(code, c.refusal ? Spreadsheet::ErrorCode(*c.refusal) : 0);
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(Sheet(1).Get(u"Name").String(), c.refusal ? u"Sheet2" : c.name);
        Sheet(1).Put(u"Name", u"Sheet2");
    }
}

TEST_F(SpreadsheetTest, ValuesTheRangeRefusesChangeNothing)
{
    Cells(1, 1, 1, 1, 2).Put(u"Value2", Texts(1, 2, {u"kept", u"kept"}));
    CVariant number = Texts(1, 2, {u"a", std::nullopt});
    number.Array().Elements()[1] = CVariant(int32_t(5));
    const struct {
        CVariant value;
        int32_t code;
    } cases[] = {
        {Texts(1, 2, {std::u16string(Spreadsheet::kMaxCellText + 1, u'x'), u"new"}),
         Spreadsheet::ErrorCode(EText::TextTooLong)},
        {Texts(2, 1, {u"a", u"b"}), Automation::ScriptErrorCode(Automation::errInvalidProcedureCallOrArg)},
        {CVariant(CVariantArray::FromValues({CVariant(u"a"), CVariant(u"b")})),
         Automation::ScriptErrorCode(Automation::errInvalidProcedureCallOrArg)},
        {number, Automation::ScriptErrorCode(Automation::errTypeMismatch)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Failure([&] { Cells(1, 1, 1, 1, 2).Put(u"Value2", c.value); }).first, c.code);
    // The longest text a cell holds is written whole.
    const std::u16string longest(Spreadsheet::kMaxCellText, u'ą');
    Cells(1, 1, 2, 1, 1).Put(u"Value2", longest);
    EXPECT_EQ(Failure([&] { Cells(1, 1048576, 16384, 1, 1); }).first, 0);
    EXPECT_NE(Failure([&] { Cells(1, 1048576, 16384, 2, 1); }).first, 0);
    SaveAs("Long.xlsx");
    EXPECT_TRUE(ReadWorkbook(Path("Long.xlsx")) == "[Sheet1]\nA1=kept\nB1=" + Narrow(longest) + "\n");
}

TEST_F(SpreadsheetTest, FailedSaveLeavesTheOlderFileAndTheWorkbookUnsaved)
{
    std::filesystem::create_directory(Path("locked"));
    std::ofstream(Path("locked/Book.xlsx")) << "older";
    chmod(Path("locked").c_str(), 0555);
    std::pair<int32_t, std::string> failure;
    {
        WorkbookTesting::CFileSystemStranger stranger;
        failure = Failure([&] { SaveAs("locked/Book.xlsx"); });
    }
    EXPECT_EQ(failure.first, Spreadsheet::ErrorCode(EText::CannotSave));
    EXPECT_EQ(failure.second, "The workbook cannot be saved as " + Path("locked/Book.xlsx") + ": Permission denied");
    std::ifstream in(Path("locked/Book.xlsx"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("locked")), {}), 1);
    EXPECT_FALSE(book.Get(u"Saved").Boolean());
    app.Put(u"Visible", true);
    EXPECT_TRUE(opened.empty());

    // What the workbook cannot be saved as.
    const int32_t refused = Automation::ScriptErrorCode(Automation::errInvalidProcedureCallOrArg);
    EXPECT_EQ(Failure([&] { book.Call(u"SaveAs", {Wide(Path("a.xls")), int32_t(-4143)}); }).first, refused);
    EXPECT_EQ(Failure([&] { book.Call(u"SaveAs", {Wide(Path("a.xlsx")), CVariant::Missing(), u"secret"}); }).first,
              refused);
    EXPECT_EQ(Failure([&] { book.Call(u"SaveAs", {u""}); }).first, refused);
    EXPECT_FALSE(std::filesystem::exists(Path("a.xlsx")));
}

TEST(SpreadsheetApplication, OnlyItsOwnIdentifierMakesIt)
{
    for (const std::u16string progId : {u"Excel.Application.8", u"Word.Application", u"",
                                        u"{00024500-0000-0000-C000-000000000046}"}) {
        const auto [code, text] = Failure([&] { Spreadsheet::CreateApplication(progId); });
        EXPECT_EQ(code, Spreadsheet::kClassNotRegistered) << Narrow(progId);
    }
    CDispatchDriver app(Spreadsheet::CreateApplication(u"EXCEL.APPLICATION"));
    EXPECT_FALSE(app.Get(u"Visible").Boolean());
    // Only a workbook of one worksheet.
    EXPECT_EQ(Failure([&] { app.Object(u"Workbooks").Call(u"Add", {int32_t(-4109)}); }).first,
              Automation::ScriptErrorCode(Automation::errInvalidProcedureCallOrArg));
}

} // namespace
