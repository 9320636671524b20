// The standard script library as the program carries it, run unchanged
// against the real object model of a form.

#include "HostTestSupport.h"

#include "PredefinedScript.h"

#include <fstream>
#include <sstream>

using namespace HostTesting;
using NObj::CUnicodeString;

namespace {

class StandardLibrary : public CHostTest {
protected:
    // The library followed by the form's own procedures.
    std::u16string Script(const std::u16string& own)
    {
        const std::string_view bytes = FindProgramResource(u"scripts", u"Predefined_Script");
        return std::u16string(bytes.begin(), bytes.end()) + own;
    }
};

TEST_F(StandardLibrary, IsCarriedAsWrittenWithCrLf)
{
    std::ifstream in(STANDARD_LIBRARY_FILE, std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    const std::string_view carried = FindProgramResource(u"SCRIPTS", u"PREDEFINED_SCRIPT");
    EXPECT_EQ(carried, file.str());
    EXPECT_EQ(carried.substr(0, 17), "Option Explicit\r\n");
    for (size_t at = carried.find('\n'); at != std::string_view::npos; at = carried.find('\n', at + 1))
        ASSERT_EQ(carried[at - 1], '\r') << at;
    EXPECT_NE(carried.find("Standard functions for processing form fields"), std::string_view::npos);
    EXPECT_TRUE(FindProgramResource(u"SCRIPTS", u"OTHER").empty());
}

TEST_F(StandardLibrary, AggregatesOverTheCopiesOfATemplate)
{
    const char16_t* prices[] = {u"5", u"", u"3", u"3"};
    for (int i = 0; i < 4; ++i)
        Fill(2 + i, u"Price", prices[i]);
    const struct {
        const char16_t* call;
        std::u16string said;
    } cases[] = {
        {u"TypeName(AMinNum(\"Items\", \"Price\")) & \" \" & AMinNum(\"Items\", \"Price\")", u"1:Currency 3"},
        {u"AMaxNum(\"items\", \"PRICE\")", u"1:5"},
        {u"ASum(\"Items\", \"Price\")", u"1:11"},
        {u"ACount(\"Items\") & ACountNotEmpty(\"Items\", \"Price\")", u"1:43"},
        {u"TypeName(ASum(\"None\", \"Price\")) & ASum(\"None\", \"Price\") & ACount(\"None\")", u"1:Integer00"},
        {u"TypeName(AMinNum(\"None\", \"Price\")) & TypeName(AFirst(\"None\", \"Price\")) & TypeName(ALast(\"None\", \"Price\"))",
         u"1:EmptyEmptyEmpty"},
        {u"ALast(\"Items\", \"Price\") & AFirst(\"Items\", \"Price\")", u"1:35"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NObj::Testing::Narrow(c.call));
        const CRunResult outcome = RunScript(Script(u"Sub Test\r\n  Form.SetError " + std::u16string(c.call) + u"\r\nEnd Sub\r\n"),
                                             u"Test");
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.errors, std::vector<std::u16string>{c.said});
    }

    // A field missing on the pages ends the script with the model's error.
    const CRunResult missing = RunScript(Script(u"Sub Test\r\n  ASum \"Items\", \"Nope\"\r\nEnd Sub\r\n"), u"Test");
    EXPECT_EQ(missing.result, 0);
    EXPECT_EQ(missing.boxes, std::vector<std::u16string>{RunnerMessage(u"Cannot find the field with this name.", u"Test")});
}

TEST_F(StandardLibrary, SafeCallRecordsTheFailureAndGoesOn)
{
    const CRunResult outcome = RunScript(Script(u"Sub Divide\r\n  Dim X : X = 1 / 0\r\nEnd Sub\r\n"
                                                u"Sub Test\r\n  SafeCall \"Divide\"\r\n  SafeCall \"Missing\"\r\n"
                                                u"  Form.SetError \"went on\"\r\nEnd Sub\r\n"),
                                         u"Test");
    EXPECT_EQ(outcome.result, 1);
    ASSERT_EQ(outcome.errors.size(), 3u);
    EXPECT_EQ(outcome.errors[0], u"2:Internal VBScript error in Divide:#11 Division by zero");
    EXPECT_EQ(outcome.errors[1].rfind(u"2:Internal VBScript error in Missing:#", 0), 0u);
    EXPECT_EQ(outcome.errors[2], u"1:went on");
    EXPECT_TRUE(outcome.boxes.empty());
}

} // namespace
