// The script object model as a form's script sees it: pages and fields,
// errors of the script's own, the default formats, formatting and rounding,
// and the export instructions.

#include "HostTestSupport.h"
#include "NumberLocales.h"

#include "ScriptFormatting.h"

using namespace HostTesting;
using NObj::CUnicodeString;
using NObj::Testing::Text;

namespace {

class ObjectModel : public CHostTest {
protected:
    // What "Main" says of each case's body.
    template <class Case>
    void ExpectSaid(const Case& cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(NObj::Testing::Narrow(c.body));
            EXPECT_EQ(Said(c.body), c.said);
        }
    }
};

struct SCase {
    const char16_t* body;
    std::u16string said;
};

std::u16string Box(const std::u16string& text)
{
    return u"box " + RunnerMessage(text);
}

const std::u16string kBadIndex = Box(u"The index is not within the array.");
const std::u16string kReadOnly = Box(u"Read-only property.");

TEST_F(ObjectModel, PagesAndFieldsOfTheForm)
{
    const SCase cases[] = {
        {u"Form.SetError Form.Pages.Count", u"1:6"},
        {u"Form.SetError Form.GetPagesForTemplate(\"iTeMs\").Count", u"1:4"},
        {u"Form.SetError Form.GetPagesForTemplate(\"Nope\").Count", u"1:0"},
        {u"Form.SetError Form.Pages.Item(1).TemplateName & TypeName(Form.Pages.Item(1).TemplateName)",
         u"1:GeneralString"},
        {u"Form.SetError Form.GetPagesForTemplate(\"items\").Item(4).TemplateName", u"1:Items"},
        // A radio group of three stands for its checkmarks.
        {u"Form.SetError Form.Pages.Item(2).Fields.Count", u"1:2"},
        {u"Set F = Form.Pages.Item(2).Fields\r\nForm.SetError F.Item(1).Name & F.Item(2).Name", u"1:NotePick"},
        {u"Form.SetError Form.Pages.Item(1).Fields.ItemByName(\"cODE\").Name", u"1:Code"},
        {u"Form.Pages.Item(1).Fields.ItemByName \"Nope\"", Box(u"Cannot find the field with this name.")},
        {u"Form.Pages.Item 0", kBadIndex},
        {u"Form.Pages.Item 7", kBadIndex},
        {u"Form.Pages.Item(1).Fields.Item 0", kBadIndex},
        {u"Form.Pages.Item(1).Fields.Item 7", kBadIndex},
        // Every item is a new object.
        {u"Form.SetError CStr(Form.Pages.Item(1) Is Form.Pages.Item(1))", u"1:False"},
        {u"Form.SetError Form.IDString", u"1:{3E1F0C2B-7A4D-4C8E-B5F1-9D2A6C4E8B10}"},
        {u"Form.Pages.Item(1).Fields.ItemByName(\"Code\").Value = \"x\"", kReadOnly},
        {u"Form.IDString = \"x\"", kReadOnly},
        {u"Form.Pages.Item(1).Fields.Count = 1", kReadOnly},
    };
    ExpectSaid(cases);
}

TEST_F(ObjectModel, TheScriptsOwnErrors)
{
    const SCase cases[] = {
        {u"Form.SetError \"m\"", u"1:m"},
        {u"Set F = Form.Pages.Item(1).Fields\r\nForm.SetError \"m\", Array(F.ItemByName(\"Code\"), F.ItemByName(\"Born\")), EL_Warning",
         u"0:m@0.2@0.3"},
        {u"Form.SetError \"m\", Array(Form.GetPagesForTemplate(\"Items\").Item(3).Fields.Item(2)), EL_CriticalError",
         u"2:m@4.1"},
        {u"Form.SetError \"m\", , 0", u"0:m"},
        {u"Form.SetError \"m\", Form.Pages.Item(1).Fields.Item(1)", Box(u"The data type does not match the argument.")},
        {u"Form.SetError \"m\", Array(1)", Box(u"The array element is not an object reference.")},
        {u"Form.SetError \"m\", Array(Form)",
         Box(u"An erroneous field array should contain only objects of the Field type.")},
        {u"Dim A(1, 1)\r\nForm.SetError \"m\", A", Box(u"An erroneous field array should be one-dimensional.")},
        {u"Form.SetError \"m\", , 3", Box(u"Unknown error level.")},
    };
    ExpectSaid(cases);
}

TEST_F(ObjectModel, DefaultFormatsHoldForLaterRuns)
{
    Fill(0, u"Born", u"31.12.2004");
    Fill(0, u"Amount", u"12,50");
    const std::u16string born = u"Form.SetError Year(Form.Pages.Item(1).Fields.ItemByName(\"Born\").ToDate)";
    EXPECT_EQ(Said(born), Box(u"Cannot convert date. Default date format not specified."));
    EXPECT_EQ(Said(u"Form.SetDefaultDateFormat DF_DayMonthYear, YL_FourDigits, \".\""), u"");
    const SCase cases[] = {
        {born.c_str(), u"1:2004"},
        {u"Form.SetError Form.FormatDate(DateSerial(2004, 2, 9))", u"1:09.02.2004"},
        // A date type is a Long: the constant passes, the Integer 0 does not.
        {u"Form.SetError Year(Form.Pages.Item(1).Fields.ItemByName(\"Born\").ToDate(DF_DayMonthYear, \".\"))",
         u"1:2004"},
        {u"Form.SetError Form.Pages.Item(1).Fields.ItemByName(\"Born\").ToDate(0, \".\")",
         Box(u"Invalid method parameter.")},
        {u"Form.SetDefaultDateFormat 4, 4, \".\"", Box(u"Invalid date format.")},
        // Three digits cannot be written: refused here, not when a date is.
        {u"Form.SetDefaultDateFormat 0, 3, \".\"", Box(u"Invalid year format.")},
        {u"Form.SetDefaultDateFormat 0, 4, \"..\"", Box(u"Single character must be used as date separator.")},
        {u"Form.SetDefaultDecimalSeparator \",,\"", Box(u"Single character must be used as decimal separator.")},
        // The decimal separator holds within the run.
        {u"Form.SetDefaultDecimalSeparator \".\"\r\nForm.SetError Form.Pages.Item(1).Fields.ItemByName(\"Amount\").Value",
         u"1:12.50"},
    };
    ExpectSaid(cases);
    EXPECT_EQ(ScriptDefaults().dateType, 0);
    EXPECT_EQ(ScriptDefaults().yearLength, 4);
    EXPECT_EQ(Text(ScriptDefaults().dateSeparator), u".");

    // The document's runs and checks end it.
    const CUnicodeString setting(u"Sub Main\r\n  Form.SetDefaultDecimalSeparator \".\"\r\nEnd Sub\r\n"
                                 u"Sub Named\r\n  Form.SetDefaultDecimalSeparator \".\"\r\nEnd Sub\r\n");
    Form().SetScript(setting);
    document->RunScriptProcedure(CUnicodeString(u"Named"));
    EXPECT_EQ(Text(ScriptDefaults().decimalSeparator), u"");
    document->CheckForm();
    EXPECT_EQ(Text(ScriptDefaults().decimalSeparator), u"");
}

TEST_F(ObjectModel, FormattingAndRounding)
{
    const SCase cases[] = {
        {u"Form.SetError CStr(Math.RoundA(2.5))", u"1:3"},
        {u"Form.SetError CStr(Math.RoundA(-2.5))", u"1:-3"},
        {u"Form.SetError CStr(Math.RoundA(2.4))", u"1:2"},
        // 100.4999... counts as the half it stands for.
        {u"Form.SetError CStr(Math.RoundA(1.005, 2))", u"1:1.01"},
        {u"Form.SetError CStr(Math.RoundA(0)) & TypeName(Math.RoundA(2))", u"1:0Double"},
        {u"Form.SetError CStr(Math.RoundA(CCur(2.345), 2))", u"1:2.35"},
        {u"Form.SetError CStr(Math.RoundE(2.5))", u"1:2"},
        {u"Form.SetError CStr(Math.RoundE(3.5))", u"1:4"},
        {u"Form.SetError CStr(Math.RoundE(1.005, 2))", u"1:1"},
        {u"Form.SetError Math.RoundA(1, 9)", Box(u"The specified value accuracy is out of the valid range (0 - 8).")},
        {u"Form.SetError Math.RoundE(1, -1)", Box(u"The specified value accuracy is out of the valid range (0 - 8).")},
        {u"Form.SetError TypeName(Math.RoundA(Null))", u"1:Method Math.RoundA(E) cannot convert the variable | 1:Empty"},
        {u"Form.SetError Form.FormatDecimal(12.5, \",\")", u"1:12,5000"},
        {u"Form.SetError Form.FormatDecimal(-0.5, \",\")", u"1:-0,5000"},
        {u"Form.SetError Form.FormatCurrency(1234567.891, \".\")", u"1:1234567.8910"},
        {u"Form.SetError Form.FormatDecimal(\"abc\", \",\")", u"1:Error converting number. | 1:"},
        {u"Form.SetError Form.FormatDecimal(1.5)", Box(u"Cannot convert number. Default number format not specified.")},
        {u"Form.SetError Form.FormatNumeric(12.5, \",\")", u"1:12,5000"},
        {u"Form.SetError Form.FormatNumeric(12.12345, \",\")", u"1:12,12345"},
        {u"Form.SetError Form.FormatNumeric(7, \",\")", u"1:7,0000"},
        {u"Form.SetError Form.FormatDate(0, DF_DayMonthYear, YL_FourDigits, \".\")", u"1:30.11.1999"},
        {u"Form.SetError Form.FormatDate(DateSerial(2004, 2, 9), DF_YearMonthDay, YL_TwoDigits, \"-\")", u"1:04-02-09"},
        {u"Form.SetError Form.FormatDate(\"x\", DF_DayMonthYear, 4, \".\")", u"1:Invalid data format. | 1:"},
        {u"Form.SetError Form.FormatDate(Date)", Box(u"Cannot convert date. Default date format not specified.")},
    };
    ExpectSaid(cases);
}

TEST_F(ObjectModel, TextsInTheScriptsNotation)
{
    // A number with an exponent is written out before it converts.
    const struct {
        const char16_t* text;
        const char16_t* separator;
        const char16_t* written;
    } rewrites[] = {
        {u"1.5E-3", u",", u"0,00150000000"},
        {u"-2e2", u".", u"-200.00000000000"},
        {u"12.5", u",", u"12.5"},
        {u"E5", u",", u"E5"},
    };
    const auto rewritten = [&] {
        for (const auto& r : rewrites)
            EXPECT_EQ(Text(ScriptObjects::WithoutExponent(CUnicodeString(r.text), CUnicodeString(r.separator))),
                      r.written)
                << NObj::Testing::Narrow(r.text);
    };
    rewritten();
    // The separator asked for, whatever the process's locale prints.
    for (const char* name : LocaleTesting::kCommaLocales) {
        SCOPED_TRACE(name);
        LocaleTesting::CProcessLocale user(name);
        rewritten();
    }

    UseLocale(u',');
    // A decimal comma groups with points.
    EXPECT_EQ(Said(u"Form.SetError FormatNumber(1234.5, 1) & \" \" & CDbl(\"1.234,5\")"), u"1:1.234,5 1234,5");
    EXPECT_EQ(Said(u"Form.SetError Form.FormatDecimal(\"1.5E-3\", \",\")"), u"1:0,0015");
    EXPECT_EQ(Said(u"Form.SetError TypeName(Math.RoundA(\"12.5\"))"),
              u"1:Method Math.RoundA(E) cannot convert the variable | 1:Empty");
    EXPECT_EQ(Said(u"Form.SetDefaultDecimalSeparator \".\"\r\nForm.SetError CStr(Math.RoundA(\"12.5\"))"), u"1:13");
}

TEST_F(ObjectModel, ExportInstructions)
{
    const std::u16string name29(29, u'S');
    const std::u16string name30 = name29 + u"S";
    const std::u16string add29 = u"ExportInstructions.Add \"" + name29 + u"\", 1, 1, \"t\"\r\nForm.SetError ExportInstructions.Count";
    const std::u16string add30 = u"ExportInstructions.Add \"" + name30 + u"\", 1, 1, \"t\"";
    const std::u16string invalid = Box(u"Invalid parameter value.");
    const SCase cases[] = {
        {add29.c_str(), u"1:1"},
        {add30.c_str(), Box(u"Too large sheet name")},
        {u"ExportInstructions.Add \"a/b\", 1, 1, \"t\"", Box(u"Field 'Sheet' includes inadmissible characters.")},
        {u"ExportInstructions.Add \"S\", 257, 1, \"t\"", invalid},
        {u"ExportInstructions.Add \"S\", 1, 65536, \"t\"", invalid},
        {u"ExportInstructions.Add \"S\", 0, 1, \"t\"", invalid},
        {u"Set E = ExportInstructions\r\nE.Add \"S\", 256, 65535, \"t\"\r\n"
         u"Form.SetError E.GetSheetName(0) & \" \" & E.GetRow(0) & \" \" & E.GetCol(0) & \" \" & E.GetText(0)",
         u"1:S 256 65535 t"},
        {u"Set E = ExportInstructions\r\nE.Add \"S\", 1, 1, \"a\"\r\nE.Add \"S\", 1, 2, \"b\"\r\nE.Delete 0\r\n"
         u"Form.SetError E.Count & E.GetText(0)",
         u"1:1b"},
        {u"ExportInstructions.GetText 0", kBadIndex},
        {u"ExportInstructions.Add \"S\", 1, 1, \"a\"\r\nExportInstructions.Delete 1", kBadIndex},
        {u"ExportInstructions.Add \"S\", 1, 1, \"a\"\r\nForm.SetError ExportInstructions.DeleteAll & ExportInstructions.Count",
         u"1:10"},
        {u"ExportInstructions.DeleteAll = 1", kReadOnly},
    };
    for (const SCase& c : cases) {
        Form().GetExportInstructions().DeleteAll();
        SCOPED_TRACE(NObj::Testing::Narrow(c.body));
        EXPECT_EQ(Said(c.body), c.said);
    }
    // What the script added stays in the form's list for the export.
    Form().GetExportInstructions().DeleteAll();
    RunMain(u"ExportInstructions.Add \"Sheet\", 3, 2, \"text\"");
    ASSERT_EQ(Form().GetExportInstructions().Size(), 1);
    const CXlsExpInstruction& added = Form().GetExportInstructions()[0];
    EXPECT_EQ(Text(added.sheetName), u"Sheet");
    EXPECT_EQ(added.column, 3);
    EXPECT_EQ(added.row, 2);
    EXPECT_EQ(Text(added.text), u"text");
}

} // namespace
