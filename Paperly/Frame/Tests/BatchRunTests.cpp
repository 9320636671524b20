// Batch runs of the real program: what each writes to its log and how it
// ends, and the bundled sample's whole session.

#include "FormFiles.h"
#include "ProgramRun.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <vector>

using namespace NObj;
using namespace NObj::Testing;
using namespace ShellTesting;

namespace {

const std::string kId = "{11111111-2222-3333-4444-555555555555}";

// The log in UTF-8, every time stamp as "(t)".
std::string LogText(const std::string& bytes)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    const std::string utf8 = Utf8(CUnicodeString(text.c_str()));
    return std::regex_replace(utf8, std::regex(R"(\(\d{1,2}:\d{1,2}:\d{1,2} \d{1,2}\.\d{1,2}\))"), "(t)");
}

// The pieces of text between the separators, the last one too.
std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        pieces.push_back(text.substr(from, at - from));
    pieces.push_back(text.substr(from));
    return pieces;
}

// A golden log of the Data folder, one line a line, with the names in it replaced.
std::vector<std::string> GoldenLines(const std::string& name, const std::map<std::string, std::string>& names)
{
    std::ifstream in(std::string(FRAME_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    for (const auto& [placeholder, value] : names)
        for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
            text.replace(at, placeholder.size(), value);
    return Split(text, "\n");
}

const std::string kStart = "\uFEFF\r\n New session started (t): \r\n";
const std::string kEnd = "\r\n Session finished (t). \r\n";

std::string Parsing(const std::string& line)
{
    return "\t Command line '" + line +
           "' parsing started : \r\n\t\t Command line parsing succeeded \r\n\t\t 'Form' attribute parsing "
           "succeeded \r\n\t\t'Data' attribute parsing succeeded \r\n\t Command line parsing finished "
           "successfully. \r\n";
}
const std::string kLoadForm = "\t The MPTD file is loading: \r\n";
const std::string kFormLoaded = "\t The MPTD file is loaded successfully. \r\n \tThe qwdata file is loading: \r\n";
const std::string kDataLoaded = "\t The qwdata file is loaded successfully. \r\n";
const std::string kCheck = "\t Data check started: \r\n";

class BatchRun : public CProgramFolder {
protected:
    void SetUp() override
    {
        CProgramFolder::SetUp();
        AddBuiltModules();
        m_environment["PAPERLY_COMMON_APPDATA"] = std::string(PROGRAM_DIR) + "/Samples/Common";
        // Whatever printers the machine has.
        m_environment["PAPERLY_PRINTER"] = "no such printer";
    }
    std::string Log() const { return LogText(ReadBytes("config/Quorvel/PaperlyBrisk/LogFile.log")); }
};

TEST_F(BatchRun, EachEditionOfTheSampleIsCheckedToItsEnd)
{
    // Each edition with a card begun, one that passes the check and one
    // that shows every kind of error.
    const struct {
        const char *form, *data, *golden;
    } cases[] = {
        {"Sample.mptd", "Sample.qwdata", "SampleCheck.log"},
        {"Sample.mptd", "SampleFilled.qwdata", "FilledCheck.log"},
        {"Sample.mptd", "SampleErrors.qwdata", "SampleErrorsCheck.log"},
        {"Pavyzdys.mptd", "Pavyzdys.qwdata", "PavyzdysCheck.log"},
        {"Pavyzdys.mptd", "PavyzdysUzpildytas.qwdata", "FilledCheck.log"},
        {"Pavyzdys.mptd", "PavyzdysKlaidos.qwdata", "PavyzdysKlaidosCheck.log"},
    };
    const std::string samples = std::string(PROGRAM_DIR) + "/Samples/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        std::filesystem::remove_all(Path("config/Quorvel"));
        const std::string form = samples + c.form, data = samples + c.data;
        const CProgramResult run = Run({"/check", "-form:" + form, "-data:" + data});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        const std::string log = Log();
        ASSERT_EQ(log.rfind("\uFEFF", 0), 0u);
        const std::vector<std::string> lines = Split(log.substr(std::string("\uFEFF").size()), "\r\n");
        const std::vector<std::string> golden = GoldenLines(c.golden, {{"{form}", form}, {"{data}", data}});
        for (size_t i = 0; i < std::max(lines.size(), golden.size()); ++i)
            EXPECT_EQ(i < lines.size() ? lines[i] : "<none>", i < golden.size() ? golden[i] : "<none>")
                << "line " << i + 1;
    }
}

TEST_F(BatchRun, EachFailureIsLoggedAndEndsWithItsCode)
{
    const std::string form = Path("forms/Form.mptd"), data = Path("forms/Data.qwdata");
    std::filesystem::create_directories(Path("forms"));
    WriteBytes("forms/Form.mptd", FormText(kId, "2024-06-01"));
    WriteBytes("forms/Data.qwdata", DataText(kId, "", {{"City", "Kaunas"}}));
    WriteBytes("forms/Other.qwdata", DataText("{another form}", "", {}));
    WriteBytes("forms/Text.qwdata", "just text");
    WriteBytes("forms/Broken.mptd", "<MPTD");
    const std::string missing = Path("forms/Missing.mptd");
    const struct {
        const char* what;
        std::string command, formPath, dataPath;
        int exitCode;
        std::string afterParsing;
    } cases[] = {
        {"a complete check", "/check", form, data, 0, kLoadForm + kFormLoaded + kDataLoaded + kCheck},
        {"a missing form", "/check", missing, data, 2,
         kLoadForm + "\t\t ERROR: Invalid name or path to the file:\n'" + missing + "'\r\n"},
        {"a form that is filled data", "/check", data, data, 2,
         kLoadForm + "\t\t ERROR:  The file '" + data + "' is not in MPTD format \r\n"},
        {"data that are no filled data", "/check", form, Path("forms/Text.qwdata"), 2,
         kLoadForm + kFormLoaded + "\t\t ERROR:  Can not load the file '" + Path("forms/Text.qwdata") + "'  \r\n"},
        {"data of another form", "/check", form, Path("forms/Other.qwdata"), 2,
         kLoadForm + kFormLoaded + "\t\t ERROR:  The data '" + Path("forms/Other.qwdata") +
             "' does not conform to the form '" + form + "' \r\n"},
        {"a form that does not load", "/check", Path("forms/Broken.mptd"), data, 2,
         kLoadForm + "\t\tERROR: Cannot load the MPTD file.\r\n"},
        {"a print without a printer", "/print", form, data, 3,
         kLoadForm + kFormLoaded + kDataLoaded + "\t\t ERROR: There is no default printer \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Path("config/Quorvel"));
        const CProgramResult run = Run({c.command, "-form:" + c.formPath, "-data:" + c.dataPath});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(Log(), kStart + Parsing(c.command + " -form:" + c.formPath + " -data:" + c.dataPath) +
                             c.afterParsing + kEnd);
    }
}

TEST_F(BatchRun, APrintGoesToThePdfPrinterWithoutADisplay)
{
    const std::string samples = std::string(PROGRAM_DIR) + "/Samples/";
    const std::string form = samples + "Sample.mptd", data = samples + "Sample.qwdata";
    std::filesystem::create_directories(Path("out"));
    m_environment["PAPERLY_PRINTER"] = "pdf:" + Path("out/Printed.pdf");
    const CProgramResult run = Run({"/print", "-form:" + form, "-data:" + data});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Log(), kStart + Parsing("/print -form:" + form + " -data:" + data) + kLoadForm + kFormLoaded +
                         kDataLoaded + kCheck + "\t\tWARNING: The deposit is below the usual 20,00.\r\n"
                         "\t\tERROR: The field must be filled in.\r\n\t Preparing for printing: \r\n\t The document was sent to the printer. \r\n" +
                         kEnd);
    const std::string printed = ReadBytes("out/Printed.pdf");
    EXPECT_EQ(printed.substr(0, 5), "%PDF-");
    EXPECT_NE(printed.find("%%EOF"), std::string::npos);
}

// What poppler's pdfimages lists of each image: page, width, height,
// colour, bits a component.
std::vector<std::string> PdfImages(const std::string& pdf)
{
    std::vector<std::string> images;
    FILE* list = ::popen(("pdfimages -list '" + pdf + "' 2>/dev/null").c_str(), "r");
    if (!list)
        return images;
    char line[512];
    for (int row = 0; std::fgets(line, sizeof line, list); ++row) {
        char type[32], colour[32];
        int page = 0, number = 0, width = 0, height = 0, components = 0, bits = 0;
        // Past the two heading lines.
        if (row >= 2 && std::sscanf(line, "%d %d %31s %d %d %31s %d %d", &page, &number, type, &width, &height, colour,
                                    &components, &bits) == 8)
            images.push_back(std::to_string(page) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
                             colour + " " + std::to_string(bits));
    }
    ::pclose(list);
    return images;
}

TEST_F(BatchRun, ABlackAndWhitePageImageIsPrintedAsItIsOneBitAPixel)
{
    std::filesystem::create_directories(Path("forms"));
    std::filesystem::create_directories(Path("out"));
    const std::string form = Path("forms/Scanned.mptd"), data = Path("forms/Scanned.qwdata");
    WriteBytes("forms/Scanned.mptd", FormText(kId, "2024-06-01", {}, "", TiffPageLayout(BilevelTiffHex(2480, 3508, 1000, 1500, 1400, 1700))));
    WriteBytes("forms/Scanned.qwdata", DataText(kId, "", {{"Name", "Ona"}, {"City", "Kaunas"}}));
    m_environment["PAPERLY_PRINTER"] = "pdf:" + Path("out/Scanned.pdf");
    const CProgramResult run = Run({"/print", "-form:" + form, "-data:" + data});
    ASSERT_EQ(run.exitCode, 0) << Log();
    // One image for the page, at the page's own pixels, of one grey bit.
    EXPECT_EQ(PdfImages(Path("out/Scanned.pdf")), std::vector<std::string>{"1 2480x3508 gray 1"});
}

TEST_F(BatchRun, ARefusedCommandLineAndWindowModeEndWithOne)
{
    const CProgramResult refused = Run({"/check", "-form:/t/F.mptd"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(Log(), kStart + "\t Command line '/check -form:/t/F.mptd' parsing started : \r\n\t\t Command line "
                              "parsing succeeded \r\n\t\t ERROR:An incorrect 'Data' attribute \r\n" + kEnd);

    std::filesystem::remove_all(Path("config/Quorvel"));
    const CProgramResult window = Run({});
    EXPECT_EQ(window.exitCode, 1);
    EXPECT_FALSE(Exists("config/Quorvel/PaperlyBrisk/LogFile.log"));

    // Open loads, then ends as the window would not come.
    const std::string form = Path("forms/Form.mptd"), data = Path("forms/Data.qwdata");
    std::filesystem::create_directories(Path("forms"));
    WriteBytes("forms/Form.mptd", FormText(kId, "2024-06-01"));
    WriteBytes("forms/Data.qwdata", DataText(kId, "", {}));
    const CProgramResult open = Run({"/open", "-form:" + form, "-data:" + data});
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_EQ(Log(), kStart + Parsing("/open -form:" + form + " -data:" + data) + kLoadForm + kFormLoaded +
                         kDataLoaded + kEnd);
}

} // namespace
