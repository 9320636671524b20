// The language as the platform's engine runs it: precedence, the subtypes
// operators give, comparisons of texts with literals, argument passing, the
// added constants and functions, and the RegExp class.

#include "Evaluate.h"

#include <Automation/DateSerial.h>

namespace {

TEST(LanguageTest, Precedence) {
    const SCase cases[] = {
        {u"2 + 3 * 4", u"Integer:14"},
        {u"-3 ^ 2", u"Double:9"},          // negation binds tighter than ^
        {u"2 ^ -1", u"Double:0.5"},
        {u"2 ^ 3 ^ 2", u"Double:64"},      // left to right
        {u"-2 * 3 ^ 2", u"Double:-18"},
        {u"7 \\ 2 * 2", u"Integer:1"},      // * before \\
        {u"7 Mod 4 \\ 2", u"Integer:1"},    // \\ before Mod
        {u"1 + 7 Mod 4", u"Integer:4"},     // Mod before +
        {u"1 + 2 & 3 + 4", u"String:37"},   // + before &
        {u"\"a\" & 1 = \"a1\"", u"Boolean:True"},  // & before =
        {u"Not 1 = 2", u"Boolean:True"},    // = before Not
        {u"1 = Not 0", u"Boolean:False"},   // Not after a comparison
        {u"True Or False And False", u"Boolean:True"},
        {u"True Xor True Or True", u"Boolean:False"},
        {u"False Eqv False Imp False", u"Boolean:False"},
        {u"3 => 2", u"Boolean:True"},
        {u"2 =< 1", u"Boolean:False"},
        {u"1 >< 2", u"Boolean:True"},
        {u"&17", u"Integer:15"},
        {u"&H8000", u"Long:32768"},
        {u"&HFFFF", u"Long:65535"},
        {u"&HFFFFFFFF", u"Integer:-1"},
        {u"&h10&", u"Integer:16"},
        {u"32768", u"Long:32768"},
        {u"2147483648", u"Double:2147483648"},
    };
    Check(cases);
}

// The result subtype of each operator over the subtypes.
TEST(LanguageTest, ResultSubtypes) {
    const SCase cases[] = {
        // Empty
        {u"Empty + Empty", u"Integer:0"},
        {u"Empty * 2.5", u"Double:0"},
        {u"Empty \\ 1", u"Integer:0"},
        {u"Empty \\ Empty", u"#11"},
        {u"Empty ^ Empty", u"Double:1"},
        {u"Empty & Empty", u"String:"},
        {u"Empty And Empty", u"Long:0"},
        {u"Empty Or True", u"Long:-1"},
        {u"Empty Eqv Empty", u"Long:-1"},
        {u"Not Empty", u"Long:-1"},
        {u"Empty = 0", u"Boolean:True"},
        {u"Empty = \"\"", u"Boolean:True"},
        // Null
        {u"Null + 1", u"Null:"},
        {u"Null & \"a\"", u"String:a"},
        {u"Null & Null", u"Null:"},
        {u"Null And False", u"Boolean:False"},
        {u"Null Or True", u"Boolean:True"},
        {u"Null And True", u"Null:"},
        {u"Null = Null", u"Null:"},
        {u"Null \\ 2", u"Null:"},
        // Boolean
        {u"True + True", u"Integer:-2"},
        {u"True * True", u"Integer:1"},
        {u"True / True", u"Double:1"},
        {u"True \\ True", u"Integer:1"},
        {u"True ^ True", u"Double:-1"},
        {u"True & False", u"String:TrueFalse"},
        {u"True And False", u"Boolean:False"},
        {u"True Imp False", u"Boolean:False"},
        {u"True And 3", u"Integer:3"},
        // Byte
        {u"CByte(2) + CByte(3)", u"Byte:5"},
        {u"CByte(200) + CByte(100)", u"Integer:300"},
        {u"CByte(2) * CByte(3)", u"Byte:6"},
        {u"CByte(7) \\ CByte(2)", u"Byte:3"},
        {u"CByte(7) Mod CByte(4)", u"Byte:3"},
        {u"CByte(6) And CByte(3)", u"Byte:2"},
        {u"Not CByte(0)", u"Byte:255"},
        {u"CByte(2) + True", u"Integer:1"},
        // Integer and Long
        {u"3 + 4", u"Integer:7"},
        {u"32767 + 1", u"Long:32768"},
        {u"3 / 4", u"Double:0.75"},
        {u"7 \\ 2", u"Integer:3"},
        {u"3 ^ 2", u"Double:9"},
        {u"6 Xor 3", u"Integer:5"},
        {u"CLng(3) + 4", u"Long:7"},
        {u"CLng(6) And 3", u"Long:2"},
        {u"CLng(7) Mod 2", u"Long:1"},
        {u"2147483647 + 1", u"Double:2147483648"},
        // Single and Double
        {u"CSng(1.5) + CSng(1.5)", u"Single:3"},
        {u"CSng(1.5) * 2", u"Single:3"},
        {u"CSng(3) / CSng(2)", u"Single:1.5"},
        {u"CSng(1.5) + CLng(1)", u"Double:2.5"},
        {u"2.5 + 2.5", u"Double:5"},
        {u"2.5 \\ 2", u"Long:1"},
        {u"5.5 Mod 2", u"Long:0"},
        {u"2.5 And 7", u"Long:2"},
        // Currency
        {u"CCur(1.5) + CCur(1)", u"Currency:2.5"},
        {u"CCur(1.5) + 2.5", u"Currency:4"},
        {u"CCur(1.5) * 2.5", u"Double:3.75"},
        {u"CCur(1.5) * 2", u"Currency:3"},
        {u"CCur(3) / CCur(2)", u"Double:1.5"},
        {u"CCur(7) \\ 2", u"Long:3"},
        // Date
        {u"#1/2/2000# + 1", u"Date:1/3/2000"},
        {u"#1/2/2000# - 1", u"Date:1/1/2000"},
        {u"#1/2/2000# - #1/1/2000#", u"Double:1"},
        {u"#1/2/2000# * 1", u"Double:36527"},
        {u"#1/2/2000# & \"\"", u"String:1/2/2000"},
        // String
        {u"\"6\" + \"1\"", u"String:61"},
        {u"\"6\" + 1", u"Double:7"},
        {u"\"6\" * \"2\"", u"Double:12"},
        {u"\"6\" - Empty", u"Double:6"},
        {u"\"6\" & 1", u"String:61"},
        {u"\"6\" And 3", u"Long:2"},
        {u"\"x\" + 1", u"#13"},
        // Comparisons
        {u"1 < 2", u"Boolean:True"},
        {u"CCur(1) = 1", u"Boolean:True"},
        {u"#1/1/2000# > 36000", u"Boolean:True"},
        {u"\"b\" > \"a\"", u"Boolean:True"},
    };
    Check(cases);
}

// A text against a literal takes the literal's type; between variables a
// number is less than any text.
TEST(LanguageTest, TextsComparedWithNumbers) {
    const SCase cases[] = {
        {u"V(\"10\") = 10", u"Boolean:True"},
        {u"V(\"9\") < 10", u"Boolean:True"},
        {u"10 > V(\"9\")", u"Boolean:True"},
        {u"V(\"abc\") = 5", u"#13"},
        {u"\"abc\" = 5", u"#13"},
        {u"\"5\" = 5", u"Boolean:True"},
        {u"V(\"True\") = True", u"Boolean:True"},
        {u"V(\"10\") = V(10)", u"Boolean:False"},
        {u"V(\"10\") > V(99)", u"Boolean:True"},
        {u"\"10\" = V(10)", u"Boolean:True"},    // the number as text
        {u"\"9\" < V(10)", u"Boolean:False"},
        {u"V(\"\") = Empty", u"Boolean:True"},
        {u"V(1) = Empty", u"Boolean:False"},
    };
    Check(cases, u"Function V(x) : V = x : End Function");
}

TEST(LanguageTest, ArgumentPassing) {
    const std::u16string prelude =
        u"Class Box : Public V : End Class\n"
        u"Sub Bump(n) : n = n + 1 : End Sub\n"
        u"Sub BumpVal(ByVal n) : n = n + 1 : End Sub\n"
        u"Sub Two(a, b) : a = a + 1 : b = b + 1 : End Sub\n"
        u"Function Inc(n) : n = n + 1 : Inc = n : End Function\n"
        u"Function Run(how)\n"
        u"  Dim x, y, a(1), o : x = 1 : y = 1 : a(0) = 1 : Set o = New Box : o.V = 1\n"
        u"  Execute how\n"
        u"  Run = x & \",\" & y & \",\" & a(0) & \",\" & o.V\n"
        u"End Function";
    const SCase cases[] = {
        {u"Run(\"Bump x\")", u"String:2,1,1,1"},
        {u"Run(\"Bump(x)\")", u"String:1,1,1,1"},          // parentheses: by value
        {u"Run(\"Call Bump(x)\")", u"String:2,1,1,1"},
        {u"Run(\"Call Bump((x))\")", u"String:1,1,1,1"},
        {u"Run(\"BumpVal x\")", u"String:1,1,1,1"},
        {u"Run(\"Call BumpVal(x)\")", u"String:1,1,1,1"},
        {u"Run(\"Bump x + 0\")", u"String:1,1,1,1"},
        {u"Run(\"Bump a(0)\")", u"String:1,1,2,1"},         // an element by reference
        {u"Run(\"Bump o.V\")", u"String:1,1,1,1"},          // a member by value
        {u"Run(\"Two (x), y\")", u"String:1,2,1,1"},
        {u"Run(\"Two x, (y)\")", u"String:2,1,1,1"},
        {u"Run(\"y = Inc(x)\")", u"String:2,2,1,1"},
        {u"Run(\"y = Inc((x))\")", u"String:1,2,1,1"},
        {u"Run(\"Two x, x\")", u"String:3,1,1,1"},
        {u"Run(\"Bump(x), y\")", u"#450"},
        {u"Run(\"Two(x, y)\")", u"#1044"},
    };
    Check(cases, prelude);
}

// An argument v + k or v - k (a variable and a whole number literal) has
// the operator's subtype and value, whatever v holds.
TEST(LanguageTest, ArgumentsOfAVariablePlusAWholeNumber) {
    const std::u16string prelude =
        u"Function F(x) : F = x : End Function\n"
        u"Function Up(v) : Up = F(v + 1) : End Function\n"
        u"Function Down(v) : Down = F(v - 1) : End Function\n"
        u"Function Far(v) : Far = F(v - 32768) : End Function";
    const SCase cases[] = {
        {u"Up(CInt(5))", u"Integer:6"},
        {u"Up(CInt(32767))", u"Long:32768"},
        {u"Down(CInt(-32768))", u"Long:-32769"},
        {u"Far(CInt(32767))", u"Long:-1"},
        {u"Up(CLng(5))", u"Long:6"},
        {u"Up(2147483647)", u"Double:2147483648"},
        {u"Down(CLng(-2147483647))", u"Long:-2147483648"},
        {u"Far(CLng(-2147483647))", u"Double:-2147516415"},
        {u"Up(1.5)", u"Double:2.5"},
        {u"Up(\"7\")", u"Double:8"},
        {u"Up(Empty)", u"Integer:1"},
        {u"Up(True)", u"Integer:0"},
        {u"Up(CByte(3))", u"Integer:4"},
        {u"Up(CCur(2))", u"Currency:3"},
        {u"Up(Null)", u"Null:"},
        {u"Up(\"x\")", u"#13"},
    };
    Check(cases, prelude);
}

// A function whose body is only Name = value returns what the Let stores.
TEST(LanguageTest, OneLineFunctions) {
    const std::u16string prelude =
        u"Class Box : Public Default Property Get V : V = \"boxed\" : End Property : End Class\n"
        u"Function Wrap(o) : Wrap = o : End Function\n"
        u"Function Again() : Again = Again + 1 : End Function\n"
        u"Function Pair() : Pair = Array(1, 2) : End Function\n"
        u"Function Div(a, b) : Div = a / b : End Function\n"
        u"Function Caught(a, b) : On Error Resume Next : Caught = Div(a, b) : End Function";
    const SCase cases[] = {
        {u"Wrap(New Box)", u"String:boxed"},  // the object's default value
        {u"Wrap(Nothing)", u"#91"},
        {u"Again()", u"Integer:1"},
        {u"Pair()", u"String:(1|2)"},
        {u"Div(1, 4)", u"Double:0.25"},
        {u"Div(1, 0)", u"#11"},
        {u"IsEmpty(Caught(1, 0))", u"Boolean:True"},
    };
    Check(cases, prelude);
}

TEST(LanguageTest, AddedConstantsAndFunctions) {
    SetClock([] { return 38352.75; });  // 12/31/2004 6:00 PM
    const SCase cases[] = {
        {u"vbRed", u"Long:255"},
        {u"vbWhite", u"Long:16777215"},
        {u"vbBlue + vbGreen", u"Long:16776960"},
        {u"vbSaturday", u"Integer:7"},
        {u"vbFirstFourDays", u"Integer:2"},
        {u"vbYesNoCancel + vbDefaultButton2", u"Integer:259"},
        {u"vbMsgBoxSetForeground", u"Long:65536"},
        {u"vbAbort & vbRetry & vbIgnore", u"String:345"},
        {u"AscW(vbFormFeed) & AscW(vbVerticalTab)", u"String:1211"},
        {u"RGB(1, 2, 3)", u"Long:197121"},
        {u"RGB(300, 0, 1.6)", u"Long:131327"},
        {u"RGB(-1, 0, 0)", u"#5"},
        {u"Escape(\"a b+/@ \" & ChrW(&H105) & \"%\")", u"String:a%20b+/@%20%u0105%25"},
        {u"Unescape(\"%41%u0105%zz%\")", u"String:A\u0105%zz%"},
        {u"Unescape(Escape(\"x=1&y=\" & ChrW(&H17E)))", u"String:x=1&y=\u017E"},
        {u"ScriptEngine", u"String:VBScript"},
        {u"ScriptEngineMajorVersion & \".\" & ScriptEngineMinorVersion", u"String:5.8"},
        {u"TypeName(ScriptEngineBuildVersion)", u"String:Long"},
        {u"LenB(\"ab\")", u"Long:4"},
        {u"LenB(Null)", u"Null:"},
        {u"LeftB(\"abc\", 2)", u"String:a"},
        {u"RightB(\"abc\", 2)", u"String:c"},
        {u"MidB(\"abc\", 3, 2)", u"String:b"},
        {u"InStrB(\"abc\", \"c\")", u"Long:5"},
        {u"InStrB(\"abc\", ChrB(98))", u"Long:3"},
        {u"AscB(\"A\")", u"Integer:65"},
        {u"AscB(\"\")", u"#5"},
        {u"ChrB(256)", u"#5"},
        {u"GetLocale()", u"Long:1033"},
        {u"SetLocale(\"lt-lt\") & \"|\" & CStr(1.5) & \"|\" & GetLocale & \"|\" & MonthName(5)",
         u"String:1033|1,5|1063|gegu\u017E\u0117"},
        {u"SetLocale(1031) & \"|\" & SetLocale(0) & \"|\" & CStr(2.5)", u"String:1033|1031|2.5"},
        {u"SetLocale(12345)", u"#5"},
        {u"Timer", u"Single:64800"},
        {u"Round(True)", u"Boolean:True"},
        {u"Round(False, 2)", u"Boolean:False"},
        {u"CStr(Nothing)", u"#91"},
        {u"Len(Nothing)", u"#91"},
        {u"CInt(Null)", u"#94"},
        {u"Mid(\"abc\", Null)", u"#94"},
        {u"Left(\"abc\", -1)", u"#5"},
        {u"GetRef(\"Nope\")", u"#5"},
    };
    Check(cases);
    SetClock({});
    EXPECT_EQ(GetLocale().lcid, 1033);  // the host's locale is back
    EXPECT_EQ(GetLocale().decimalSeparator, u'.');
}

// Objects with a default member give its value to built-ins and to Me(0).
TEST(LanguageTest, DefaultMembers) {
    const std::u16string prelude =
        u"Class Amount\n"
        u"  Public Default Property Get Value(i) : Value = Array(2.5, -2.5)(i) : End Property\n"
        u"  Public Function First : First = Me(0) : End Function\n"
        u"End Class\n"
        u"Class Items\n"
        u"  Public Default Function List : List = Array(7, 8) : End Function\n"
        u"End Class\n"
        u"Function A : Set A = New Amount : End Function\n"
        u"Function I : Set I = New Items : End Function";
    const SCase cases[] = {
        {u"A.First", u"Double:2.5"},
        {u"A()(1)", u"Double:-2.5"},
        {u"Fix(A()(1))", u"Double:-2"},
        {u"Int(A()(1))", u"Double:-3"},
        {u"Int(New Amount)", u"#450"},
        {u"LBound(I) & UBound(I)", u"String:01"},
        {u"VarType(I)", u"Integer:8204"},
        {u"TypeName(I)", u"String:Items"},
        {u"IsObject(I)", u"Boolean:True"},
    };
    Check(cases, prelude);
}

TEST(LanguageTest, RegularExpressions) {
    const std::u16string prelude =
        u"Function Matches(pattern, text, flags)\n"
        u"  Dim re, m, s : Set re = New RegExp\n"
        u"  re.Pattern = pattern : re.Global = InStr(flags, \"g\") > 0\n"
        u"  re.IgnoreCase = InStr(flags, \"i\") > 0 : re.Multiline = InStr(flags, \"m\") > 0\n"
        u"  For Each m In re.Execute(text)\n"
        u"    s = s & \"[\" & m.FirstIndex & \":\" & m.Value & \"]\"\n"
        u"    If m.SubMatches.Count > 0 Then s = s & \"(\" & m.SubMatches(0) & \")\"\n"
        u"  Next\n"
        u"  Matches = s\n"
        u"End Function\n"
        u"Function Replaced(pattern, text, by)\n"
        u"  Dim re : Set re = New RegExp : re.Pattern = pattern : re.Global = True\n"
        u"  Replaced = re.Replace(text, by)\n"
        u"End Function\n"
        u"Function Tested(pattern, text)\n"
        u"  Dim re : Set re = New RegExp : re.Pattern = pattern : Tested = re.Test(text)\n"
        u"End Function";
    const SCase cases[] = {
        {u"Matches(\"(\\d+)-\\d+\", \"a 12-34 b 5-6\", \"g\")", u"String:[2:12-34](12)[10:5-6](5)"},
        {u"Matches(\"(\\d+)-\\d+\", \"a 12-34 b 5-6\", \"\")", u"String:[2:12-34](12)"},
        {u"Matches(\"cat|dog\", \"Dog cat\", \"gi\")", u"String:[0:Dog][4:cat]"},
        {u"Matches(\"cat|dog\", \"Dog cat\", \"g\")", u"String:[4:cat]"},
        {u"Matches(\"^\\w\", \"ab\" & vbLf & \"cd\", \"gm\")", u"String:[0:a][3:c]"},
        {u"Matches(\"^\\w\", \"ab\" & vbLf & \"cd\", \"g\")", u"String:[0:a]"},
        {u"Matches(\"b$\", \"ab\" & vbLf, \"g\")", u"Empty:"},
        {u"Matches(\"(a)|(b)\", \"b\", \"\")", u"String:[0:b]()"},
        {u"Matches(\"\\u0105+\", \"x\" & ChrW(&H104) & ChrW(&H105), \"gi\")", u"String:[1:\u0104\u0105]"},
        {u"Replaced(\"(\\w+)@(\\w+)\", \"ann@x bob@y\", \"$2.$1\")", u"String:x.ann y.bob"},
        {u"Replaced(\"o\", \"foo\", \"[$&$$]\")", u"String:f[o$][o$]"},
        {u"Replaced(\"x*\", \"ab\", \"-\")", u"String:-a-b-"},
        {u"Tested(\"^[A-Z]{2}\\d{3}$\", \"LT123\")", u"Boolean:True"},
        {u"Tested(\"^[A-Z]{2}\\d{3}$\", \"LT1234\")", u"Boolean:False"},
        {u"Tested(\"(a\", \"a\")", u"#5020"},
        {u"Tested(\"[a\", \"a\")", u"#5019"},
        {u"Tested(\"*a\", \"a\")", u"#5018"},
        {u"TypeName(New RegExp)", u"String:IRegExp2"},
    };
    Check(cases, prelude);
}

} // namespace
