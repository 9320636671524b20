// The spreadsheet export: workbooks written by the real application
// stand-in and read back by openpyxl, the failures the user is told of, and
// the export started from a form's script.

#include "HostTestSupport.h"
#include "WorkbookReader.h"

#include "SpreadsheetExport.h"
#include "WindowServices.h"

#include <sys/stat.h>

using namespace HostTesting;
using NObj::CUnicodeString;
using NObj::Testing::Narrow;
using WorkbookTesting::ReadWorkbook;

namespace {

// Records the files opened with the desktop's program; asks nothing.
class COpenedFiles : public IWindowServices {
public:
    void EnableMainWindow(bool) override {}
    bool AskSaveFilePath(const CSaveFileRequest&, CUnicodeString&) override { return false; }
    bool AskOpenFilePath(const COpenFileRequest&, CUnicodeString&) override { return false; }
    // Kept in call order as UTF-8, so a test sees a file opened twice or not at all.
    void OpenFile(const CUnicodeString& path) override { opened.push_back(NObj::Testing::Utf8(path)); }
    std::vector<std::string> opened;
};

struct CInstruction {
    const char16_t* sheet;
    // Column before row, as in the script's Add: {u"S", 4, 7} is cell D7.
    int column, row;
    const char16_t* text;
};

NObj::CArray<CXlsExpInstruction> List(std::initializer_list<CInstruction> instructions)
{
    // Keeps the order given, which decides both the order of the sheets and which of two texts for
    // a cell wins.
    NObj::CArray<CXlsExpInstruction> list;
    for (const CInstruction& i : instructions) {
        CXlsExpInstruction instruction;
        instruction.sheetName = i.sheet;
        instruction.column = i.column;
        instruction.row = i.row;
        instruction.text = i.text;
        list.Add(instruction);
    }
    return list;
}

// The fixed start of the message box's text; each failure case adds its own detail to it.
const std::u16string kError = u"An error occured during data export to Excel. Details: ";

class SpreadsheetExport : public CHostTest {
protected:
    void SetUp() override
    {
        CHostTest::SetUp();
        // The previous services are kept because window lives only as long as the fixture;
        // TearDown must put them back before it goes.
        m_previous = SetWindowServices(&window);
    }
    void TearDown() override
    {
        SetWindowServices(m_previous);
        CHostTest::TearDown();
    }

    struct COutcome {
        // Neither of the export's results, so an outcome that was never filled in matches no
        // expectation.
        int result = -1;
        std::vector<std::u16string> boxes;
        std::vector<std::string> opened;
    };
    COutcome Export(const NObj::CArray<CXlsExpInstruction>& list, const std::string& path,
                    std::u16string_view progId = Spreadsheet::kProgId)
    {
        // Both records are cleared first, so that in a loop of cases each outcome holds only what
        // its own run caused.
        handler.texts.clear();
        window.opened.clear();
        COutcome outcome;
        outcome.result = RunSpreadsheetExport(list, NObj::Testing::U(path), progId);
        outcome.boxes = handler.texts;
        outcome.opened = window.opened;
        return outcome;
    }

    COpenedFiles window;

private:
    IWindowServices* m_previous = nullptr;
};

TEST_F(SpreadsheetExport, EachSheetGetsOneBlockFromItsLowestCell)
{
    const struct {
        const char* what;
        NObj::CArray<CXlsExpInstruction> list;
        std::string workbook;
    } cases[] = {
        {"two rows and three columns from A1, the other four cells empty",
         List({{u"Tax", 1, 1, u"a"}, {u"Tax", 3, 2, u"b"}}), "[Tax]\nA1=a\nC2=b\n"},
        {"a block that starts further in", List({{u"S", 4, 7, u"d"}, {u"S", 3, 5, u"c"}}), "[S]\nC5=c\nD7=d\n"},
        {"the later of two texts for a cell", List({{u"S", 2, 4, u"old"}, {u"S", 2, 4, u"new"}}), "[S]\nB4=new\n"},
        {"sheets in the order their names first appear",
         List({{u"Second", 1, 1, u"x"}, {u"First", 2, 2, u"y"}, {u"Second", 2, 3, u"z"}}),
         "[Second]\nA1=x\nB3=z\n[First]\nB2=y\n"},
        {"letters and a line break at the last cell the instructions reach",
         List({{u"Lapas ąč", 256, 65535, u"ą č €\nantra eilutė"}}), "[Lapas ąč]\nIV65535=ą č €\\nantra eilutė\n"},
        {"no instructions: the new workbook's one sheet", List({}), "[Sheet1]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same path serves every case, so from the second case on the export also has to
        // replace an existing workbook.
        const std::string path = Path("Book.xlsx");
        const COutcome outcome = Export(c.list, path);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_TRUE(outcome.boxes.empty());
        EXPECT_EQ(ReadWorkbook(path), c.workbook);
        // Saved, then shown to the user.
        EXPECT_EQ(outcome.opened, std::vector<std::string>{path});
    }
}

TEST_F(SpreadsheetExport, FailuresAreShownAndGiveZero)
{
    std::filesystem::create_directory(Path("locked"));
    WriteBytes("locked/Book.xlsx", "an older workbook");
    // Without write permission on the folder no file can be created in it or renamed over the old
    // workbook.
    chmod(Path("locked").c_str(), 0555);
    const std::u16string locked = NObj::Testing::Text(UPath("locked/Book.xlsx"));
    // The long text has 32768 characters, one more than a cell holds. The empty name, the taken
    // name and the long text fail while the sheets are filled, the unknown identifier before there
    // is an application, and the locked folder only at saving, so each stage of the export is
    // covered.
    const struct {
        const char* what;
        NObj::CArray<CXlsExpInstruction> list;
        std::string path;
        std::u16string_view progId;
        std::u16string detail;
    } cases[] = {
        // Grouped by exact name, the second group's name is refused.
        {"names that differ in letter case only", List({{u"Tax", 1, 1, u"a"}, {u"tax", 1, 1, u"b"}}), "Tax.xlsx",
         Spreadsheet::kProgId, u"The workbook has a sheet named Tax already."},
        {"an empty sheet name", List({{u"", 1, 1, u"a"}}), "Empty.xlsx", Spreadsheet::kProgId,
         u"A sheet name cannot be empty."},
        {"a text longer than a cell holds", List({{u"S", 1, 1, std::u16string(32768, u'x').c_str()}}), "Long.xlsx",
         Spreadsheet::kProgId, u"A cell cannot hold a text of more than 32767 characters."},
        {"an identifier that names no application", List({{u"S", 1, 1, u"a"}}), "None.xlsx", u"Calc.Application",
         u"cannot open Excel application."},
        {"a folder that cannot be written", List({{u"S", 1, 1, u"a"}}), "locked/Book.xlsx", Spreadsheet::kProgId,
         u"The workbook cannot be saved as " + locked + u": Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        COutcome outcome;
        {
            // Lives for the export alone; the checks below run after it is gone, which is why
            // outcome is declared outside this block.
            WorkbookTesting::CFileSystemStranger stranger;
            outcome = Export(c.list, Path(c.path), c.progId);
        }
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.boxes, std::vector<std::u16string>{kError + c.detail});
        // Nothing saved, so nothing to show.
        EXPECT_TRUE(outcome.opened.empty());
        // The locked workbook was there before the export, so its absence cannot be expected; its
        // content is checked after the loop.
        if (c.path != "locked/Book.xlsx") {
            EXPECT_FALSE(Exists(c.path));
        }
    }
    EXPECT_EQ(ReadBytes("locked/Book.xlsx"), "an older workbook");
    // One entry means the failed save left no partly written file beside the old workbook.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("locked")), {}), 1);
}

TEST_F(SpreadsheetExport, DetailOfEachFailure)
{
    // The rows follow the order of the tests in ExportErrorDetail. The class and busy codes win
    // even when the application sent a text, as "Busy" shows; another code passes the own text
    // through, and without a text the unknown error is left.
    const struct {
        // Unsigned, because these codes have the top bit set and would not fit a signed 32-bit
        // value in the braces; the cast is made at the call.
        uint32_t code;
        const char16_t* ownText;
        std::u16string detail;
    } cases[] = {
        {0x800401F3u, u"Invalid class string", u"cannot open Excel application."},
        {0x800401A8u, u"", u"The spreadsheet application does not respond or is busy with another process."},
        {0x800AC472u, u"Busy", u"The spreadsheet application does not respond or is busy with another process."},
        {0x80040A04u, u"The workbook has a sheet named A already.", u"The workbook has a sheet named A already."},
        {0x80004005u, u"", u"Unknown error."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NObj::Testing::Text(ExportErrorDetail(int32_t(c.code), CUnicodeString(c.ownText))), c.detail)
            << std::hex << c.code;
}

TEST_F(SpreadsheetExport, FormScriptExportsBesideTheDataElseBesideTheForm)
{
    // The handler is declared as onExportToExcel and run below as OnExportToExcel: script names do
    // not depend on letter case.
    const std::u16string script =
        u"Sub onExportToExcel\r\n"
        u"  ExportInstructions.Add \"Duomenys\", 1, 1, \"ą č €\" & vbCrLf & \"antra\"\r\n"
        u"  ExportInstructions.Add \"Duomenys\", 2, 1, \"Vardenis\"\r\n"
        u"  ExportInstructions.RunExport\r\n"
        u"End Sub\r\n";
    // The script's vbCrLf must come back as both characters, and its second Add, column 2 and row
    // 1, as B1.
    const std::string workbook = "[Duomenys]\nA1=ą č €\\r\\nantra\nB1=Vardenis\n";
    const struct {
        const char* dataFile;
        const char* expected;
    } cases[] = {
        {"", "forms/Scripted.xlsx"},
        {"data/Filled.qwdata", "data/Filled.xlsx"},
    };
    std::filesystem::create_directory(Path("data"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The export does not empty the list, so without this the second case would start with the
        // first one's two instructions and end with four.
        Form().GetExportInstructions().DeleteAll();
        // An empty path stands for a form without a data file and sends the workbook to the form's
        // folder.
        Form().SetDataFilePath(*c.dataFile ? UPath(c.dataFile) : CUnicodeString());
        window.opened.clear();
        const CRunResult outcome = RunScript(script, u"OnExportToExcel");
        EXPECT_TRUE(outcome.boxes.empty());
        EXPECT_EQ(ReadWorkbook(Path(c.expected)), workbook);
        EXPECT_EQ(window.opened, std::vector<std::string>{Path(c.expected)});
        // The export leaves the list as it was.
        EXPECT_EQ(Form().GetExportInstructions().Size(), 2);
    }
    // With a data file set, the workbook must go to the data's folder only, not to the form's as
    // well.
    EXPECT_FALSE(Exists("forms/Filled.xlsx"));
}

} // namespace
