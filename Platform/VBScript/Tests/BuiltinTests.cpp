// The built-in functions, family by family: each expression's result as
// "TypeName:text", or "#N" for the script error number N.

#include "Evaluate.h"
#include "RecordingSite.h"

#include <VBScript/ScriptEngine.h>

#include <Automation/Conversion.h>
#include <Automation/DateSerial.h>
#include <Automation/Errors.h>

#include <gtest/gtest.h>

using namespace Automation;

namespace {

TEST(BuiltinTest, Strings) {
    const SCase cases[] = {
        {u"Len(\"abc\")", u"Long:3"},
        {u"Len(12.5)", u"Long:4"},
        {u"IsNull(Len(Null))", u"Boolean:True"},
        {u"Left(\"abcdef\", 2)", u"String:ab"},
        {u"Left(\"ab\", 5)", u"String:ab"},
        {u"Left(\"ab\", -1)", u"#5"},
        {u"Right(\"abcdef\", 2)", u"String:ef"},
        {u"Mid(\"abcdef\", 2, 3)", u"String:bcd"},
        {u"Mid(\"abcdef\", 4)", u"String:def"},
        {u"Mid(\"abc\", 9)", u"String:"},
        {u"Mid(\"abc\", 0)", u"#5"},
        {u"InStr(\"abcabc\", \"c\")", u"Long:3"},
        {u"InStr(4, \"abcabc\", \"c\")", u"Long:6"},
        {u"InStr(1, \"ABC\", \"b\", 1)", u"Long:2"},
        {u"InStr(\"ABC\", \"b\")", u"Long:0"},
        {u"InStr(\"abc\", \"\")", u"Long:1"},
        {u"InStrRev(\"abcabc\", \"b\")", u"Long:5"},
        {u"InStrRev(\"abcabc\", \"b\", 4)", u"Long:2"},
        {u"Replace(\"a-b-c\", \"-\", \"+\")", u"String:a+b+c"},
        {u"Replace(\"a-b-c\", \"-\", \"\", 1, 1)", u"String:ab-c"},
        {u"Replace(\"a-b-c\", \"-\", \"+\", 3)", u"String:b+c"},  // the result starts at start
        {u"Replace(\"aAa\", \"a\", \"x\", 1, -1, 1)", u"String:xxx"},
        {u"Trim(\"  a b  \") & \"|\"", u"String:a b|"},
        {u"LTrim(\"  a \") & \"|\"", u"String:a |"},
        {u"RTrim(\"  a \") & \"|\"", u"String:  a|"},
        {u"UCase(\"ąžuolas straße\")", u"String:ĄŽUOLAS STRAßE"},
        {u"LCase(\"ĄŽUOLAS ÉTÉ\")", u"String:ąžuolas été"},
        {u"StrComp(\"a\", \"B\")", u"Integer:1"},
        {u"StrComp(\"a\", \"B\", 1)", u"Integer:-1"},
        {u"StrComp(\"x\", \"x\")", u"Integer:0"},
        {u"StrReverse(\"abc\")", u"String:cba"},
        {u"\"[\" & Space(3) & \"]\"", u"String:[   ]"},
        {u"String(3, \"xy\")", u"String:xxx"},
        {u"String(2, 65)", u"String:AA"},
        {u"Chr(65) & ChrW(&H105)", u"String:Aą"},
        {u"Chr(300)", u"#5"},
        {u"Asc(\"A\")", u"Integer:65"},
        {u"AscW(\"ą\")", u"Integer:261"},
        {u"Asc(\"\")", u"#5"},
        {u"Split(\"a,b,,c\", \",\")", u"String:(a|b||c)"},
        {u"UBound(Split(\"\"))", u"Long:-1"},
        {u"Split(\"a b c\", \" \", 2)", u"String:(a|b c)"},
        {u"Split(\"aXbxc\", \"x\", -1, 1)", u"String:(a|b|c)"},
        {u"Join(Array(1, \"b\", Null), \"-\")", u"String:1-b-"},
        {u"Filter(Array(\"apple\", \"pear\", \"grape\"), \"ap\")", u"String:(apple|grape)"},
        {u"Filter(Array(\"apple\", \"pear\"), \"AP\", False, 1)", u"String:(pear)"},
        {u"Hex(255) & \" \" & Hex(-1) & \" \" & Hex(CLng(-1)) & \" \" & Oct(8)", u"String:FF FFFF FFFFFFFF 10"},
    };
    Check(cases);
}

TEST(BuiltinTest, ConversionsAndTypes) {
    const SCase cases[] = {
        {u"CInt(2.5)", u"Integer:2"},  // halves to even
        {u"CInt(3.5)", u"Integer:4"},
        {u"CInt(\"12\")", u"Integer:12"},
        {u"CInt(32768)", u"#6"},
        {u"CLng(-2.5)", u"Long:-2"},
        {u"CByte(255.4)", u"Byte:255"},
        {u"CByte(256)", u"#6"},
        {u"CDbl(\"1e3\")", u"Double:1000"},
        {u"CSng(1.5)", u"Single:1.5"},
        {u"CCur(1.23456)", u"Currency:1.2346"},
        {u"CBool(\"False\")", u"Boolean:False"},
        {u"CBool(2)", u"Boolean:True"},
        {u"CStr(Null)", u"#94"},
        {u"CInt(\"x\")", u"#13"},
        {u"CDate(\"12/31/2004\")", u"Date:12/31/2004"},
        {u"VarType(CLng(1))", u"Integer:3"},
        {u"VarType(Array())", u"Integer:8204"},
        {u"TypeName(Nothing)", u"String:Nothing"},
        {u"IsNumeric(\"1.5\") & IsNumeric(\"x\") & IsNumeric(Empty)", u"String:TrueFalseTrue"},
        {u"IsDate(\"12/31/2004\") & IsDate(\"31/31/2004\")", u"String:TrueFalse"},
        {u"LBound(Array(1)) & UBound(Array(1, 2))", u"String:01"},
        {u"UBound(1)", u"#13"},
    };
    Check(cases);
}

TEST(BuiltinTest, Maths) {
    const SCase cases[] = {
        {u"Abs(-3)", u"Integer:3"},
        {u"Abs(-32768)", u"Long:32768"},
        {u"Abs(\"-1.5\")", u"Double:1.5"},
        {u"Int(-2.5)", u"Double:-3"},
        {u"Fix(-2.5)", u"Double:-2"},
        {u"Int(CCur(-1.5))", u"Currency:-2"},
        {u"Round(2.5)", u"Double:2"},  // halves to even
        {u"Round(3.5)", u"Double:4"},
        {u"Round(-2.5)", u"Double:-2"},
        {u"Round(1.2345, 2)", u"Double:1.23"},
        {u"Round(2.675, 2)", u"Double:2.68"},
        {u"Round(CCur(2.345), 2)", u"Currency:2.34"},
        {u"Round(1, -1)", u"#5"},
        {u"Sgn(-7) & Sgn(0) & Sgn(0.1)", u"String:-101"},
        {u"Sqr(16)", u"Double:4"},
        {u"Sqr(-1)", u"#5"},
        {u"Log(0)", u"#5"},
        {u"Round(Exp(1), 6)", u"Double:2.718282"},
        {u"Round(Atn(1) * 4, 10)", u"Double:3.1415926536"},
        {u"Round(Sin(0) + Cos(0) + Tan(0), 6)", u"Double:1"},
        {u"Rnd(-1) = Rnd(-1)", u"Boolean:True"},
        {u"Rnd() < 1 And Rnd() >= 0", u"Boolean:True"},
        {u"IsNull(Abs(Null))", u"Boolean:True"},
    };
    Check(cases);
}

// The documented rules: months run over into years in DateSerial, day 0 is
// the last day of the month before; DateAdd keeps the day within the target
// month; DateDiff counts the boundaries crossed, not whole periods.
TEST(BuiltinTest, Dates) {
    SetClock([] { return 38352.75; });  // 12/31/2004 6:00 PM
    const SCase cases[] = {
        {u"Now", u"Date:12/31/2004 6:00:00 PM"},
        {u"Date", u"Date:12/31/2004"},
        {u"Time", u"Date:6:00:00 PM"},
        {u"Year(Now) & \"-\" & Month(Now) & \"-\" & Day(Now) & \" \" & Hour(Now) & \":\" & Minute(Now) & \":\" & Second(Now)",
         u"String:2004-12-31 18:0:0"},
        {u"Weekday(#12/31/2004#)", u"Integer:6"},
        {u"Weekday(#12/31/2004#, vbMonday)", u"Integer:5"},
        {u"WeekdayName(1) & \" \" & WeekdayName(1, True, 2)", u"String:Sunday Mon"},
        {u"MonthName(2) & \" \" & MonthName(12, True)", u"String:February Dec"},
        {u"DateSerial(2004, 13, 1)", u"Date:1/1/2005"},
        {u"DateSerial(2004, 3, 0)", u"Date:2/29/2004"},
        {u"DateSerial(2003, 3, 0)", u"Date:2/28/2003"},
        {u"DateSerial(2004, 0, 31)", u"Date:12/31/2003"},
        {u"DateSerial(4, 1, 1)", u"Date:1/1/2004"},
        {u"CDbl(DateSerial(1899, 12, 30))", u"Double:0"},
        {u"TimeSerial(25, 0, 0)", u"Date:12/31/1899 1:00:00 AM"},
        {u"TimeSerial(12, -30, 0)", u"Date:11:30:00 AM"},
        {u"DateValue(\"12/31/2004 6:00 PM\")", u"Date:12/31/2004"},
        {u"TimeValue(\"12/31/2004 6:00 PM\")", u"Date:6:00:00 PM"},
        {u"DateAdd(\"m\", 1, #1/31/2004#)", u"Date:2/29/2004"},
        {u"DateAdd(\"m\", 1, #1/31/2003#)", u"Date:2/28/2003"},
        {u"DateAdd(\"yyyy\", 1, #2/29/2004#)", u"Date:2/28/2005"},
        {u"DateAdd(\"d\", -1, #3/1/2004#)", u"Date:2/29/2004"},
        {u"DateAdd(\"q\", 1, #11/30/2004#)", u"Date:2/28/2005"},
        {u"DateAdd(\"ww\", 2, #12/31/2004#)", u"Date:1/14/2005"},
        {u"DateAdd(\"h\", 30, #12/31/2004#)", u"Date:1/1/2005 6:00:00 AM"},
        {u"DateAdd(\"n\", -1, #1/1/1900#)", u"Date:12/31/1899 11:59:00 PM"},
        {u"DateAdd(\"x\", 1, #1/1/2000#)", u"#5"},
        {u"DateDiff(\"d\", #12/31/2004#, #1/1/2005#)", u"Long:1"},
        {u"DateDiff(\"yyyy\", #12/31/2004#, #1/1/2005#)", u"Long:1"},
        {u"DateDiff(\"m\", #1/31/2004#, #3/1/2004#)", u"Long:2"},
        {u"DateDiff(\"d\", #3/1/2004#, #2/1/2004#)", u"Long:-29"},
        {u"DateDiff(\"w\", #1/1/2004#, #1/15/2004#)", u"Long:2"},
        {u"DateDiff(\"ww\", #12/31/2004#, #1/2/2005#)", u"Long:1"},
        {u"DateDiff(\"h\", #1/1/2004#, #1/2/2004 6:00 AM#)", u"Long:30"},
        {u"DateDiff(\"s\", #1/1/2004#, #1/1/2004 0:01:00#)", u"Long:60"},
        {u"DatePart(\"y\", #12/31/2004#)", u"Long:366"},
        {u"DatePart(\"q\", #8/1/2004#)", u"Long:3"},
        {u"DatePart(\"ww\", #1/1/2005#)", u"Long:1"},
        {u"DatePart(\"ww\", #1/2/2005#)", u"Long:2"},
        {u"DateAdd(\"d\", DateDiff(\"d\", #1/1/2000#, #6/15/2010#), #1/1/2000#)", u"Date:6/15/2010"},
        {u"IsDate(DateSerial(2000, 1, 1))", u"Boolean:True"},
    };
    Check(cases);
    SetClock({});
}

TEST(BuiltinTest, Formatting) {
    const SCase cases[] = {
        {u"FormatNumber(1234.567)", u"String:1,234.57"},
        {u"FormatNumber(2.675, 2)", u"String:2.68"},
        {u"FormatNumber(-0.5, 0)", u"String:-1"},
        {u"FormatNumber(0.5, 2, 0)", u"String:.50"},
        {u"FormatNumber(-3, 1, -1, -1)", u"String:(3.0)"},
        {u"FormatNumber(1234567, 0, , , 0)", u"String:1234567"},
        {u"FormatNumber(\"x\")", u"#13"},
        {u"FormatCurrency(1234.5)", u"String:$1,234.50"},
        {u"FormatCurrency(-2)", u"String:($2.00)"},
        {u"FormatPercent(0.256)", u"String:25.60%"},
        {u"FormatPercent(0.5, 0)", u"String:50%"},
        {u"FormatDateTime(#12/31/2004 6:05:00 PM#)", u"String:12/31/2004 6:05:00 PM"},
        {u"FormatDateTime(#12/31/2004 6:05:00 PM#, vbLongDate)", u"String:Friday, December 31, 2004"},
        {u"FormatDateTime(#12/31/2004 6:05:00 PM#, vbShortDate)", u"String:12/31/2004"},
        {u"FormatDateTime(#12/31/2004 6:05:00 PM#, vbLongTime)", u"String:6:05:00 PM"},
        {u"FormatDateTime(#12/31/2004 6:05:00 PM#, vbShortTime)", u"String:18:05"},
        {u"FormatDateTime(Null)", u"#94"},
    };
    Check(cases);
}

// Number and date texts follow the locale the host set, never the process's.
TEST(BuiltinTest, UserLocale) {
    const SLocale saved = GetLocale();
    SLocale comma = saved;
    comma.decimalSeparator = u',';
    comma.groupSeparator = u' ';
    comma.dateSeparator = u'.';
    comma.dateOrder = EDateOrder::DayMonthYear;
    comma.twelveHourClock = false;
    SetLocale(comma);
    const SCase commaCases[] = {
        {u"CStr(1.5)", u"String:1,5"},
        {u"CDbl(\"1,5\") * 2", u"Double:3"},
        {u"CStr(CCur(\"12,3456\"))", u"String:12,3456"},
        {u"CDate(\"31.12.2004\")", u"Date:31.12.2004"},
        {u"CStr(#12/31/2004 18:30:00#)", u"String:31.12.2004 18:30:00"},
        {u"Day(CDate(\"1.2.2004\"))", u"Integer:1"},
        {u"FormatNumber(1234.5)", u"String:1 234,50"},
        {u"IsNumeric(\"1,5\")", u"Boolean:True"},
    };
    Check(commaCases);
    SetLocale(saved);
    const SCase dotCases[] = {
        {u"CStr(1.5)", u"String:1.5"},
        {u"CDbl(\"1.5\") * 2", u"Double:3"},
        {u"Day(CDate(\"1/2/2004\"))", u"Integer:2"},
        {u"CStr(#12/31/2004 18:30:00#)", u"String:12/31/2004 6:30:00 PM"},
    };
    Check(dotCases);
}

class CAnsweringSite : public CRecordingSite {
public:
    int32_t OnMessageBox(const std::u16string& text, int32_t buttons, const std::u16string& title) override {
        shown.push_back(text + u"|" + title + u"|" + std::u16string(1, static_cast<char16_t>(u'0' + buttons % 10)));
        return 7;  // vbNo
    }
    std::u16string OnInputBox(const std::u16string& prompt, const std::u16string&, const std::u16string&) override {
        return u"typed " + prompt;
    }
    std::vector<std::u16string> shown;
};

TEST(BuiltinTest, DialogsGoToTheHost) {
    CAnsweringSite site;
    VBScript::CScriptEngine engine(site);
    ASSERT_TRUE(engine.Parse(u"Function T()\n  T = (MsgBox(\"Sure?\", vbYesNo, \"Q\") = vbNo) & InputBox(\"name\")\nEnd Function"));
    CVariant result;
    ASSERT_EQ(engine.Call(u"T", {}, &result), VBScript::ECallResult::Ok);
    EXPECT_EQ(ToString(result), u"Truetyped name");
    EXPECT_EQ(site.shown, std::vector<std::u16string>{u"Sure?|Q|4"});
    // Without a window the default site answers at once.
    CRecordingSite quiet;
    VBScript::CScriptEngine plain(quiet);
    ASSERT_TRUE(plain.Parse(u"Function T()\n  T = MsgBox(\"x\") & \"/\" & InputBox(\"p\", \"t\", \"d\")\nEnd Function"));
    ASSERT_EQ(plain.Call(u"T", {}, &result), VBScript::ECallResult::Ok);
    EXPECT_EQ(ToString(result), u"1/d");
}

TEST(BuiltinTest, DynamicCode) {
    const SCase cases[] = {
        {u"Eval(\"1 + 2 * 3\")", u"Integer:7"},
        {u"Eval(\"r = Empty\")", u"Boolean:True"},  // Eval compares, never assigns
        {u"Eval(\"(\")", u"#1023"},
        {u"CreateObject(\"WScript.Shell\")", u"#429"},
    };
    Check(cases);
}

} // namespace
