// The syntax scanners over object bytes: tokens, strings, dictionaries and
// the values the content interpreter passes over.

#include "PDFTestSupport.h"

#include "Glyphbase.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <functional>
#include <string>

using namespace PDFTesting;
using NObj::CString;

namespace {

std::string Hex(const CPDFHexBytes& bytes)
{
    std::string text;
    char digits[4];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", b);
        text += digits;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

std::string Span(const CPDFByteBuffer& buffer, const CPDFDictionary& dictionary, const char* key)
{
    const CPDFValueSpan* span = dictionary.Find(key);
    if (!span)
        return "(none)";
    return Text(buffer).substr(static_cast<size_t>(span->first), static_cast<size_t>(span->last - span->first + 1));
}

std::string Dictionary(const CPDFByteBuffer& buffer, std::initializer_list<const char*> keys)
{
    CPDFDictionary dictionary;
    const int end = ReadDictionary(buffer, dictionary, 0);
    std::string result = "end " + std::to_string(end) + ", " + std::to_string(dictionary.Size()) + " keys";
    for (const char* key : keys)
        result += std::string(", ") + key + "=" + Span(buffer, dictionary, key);
    return result;
}

std::string Integer(const CPDFByteBuffer& buffer, int maxChars, int base)
{
    int pos = 0;
    int value = -12345;
    const bool ok = ReadInteger(buffer, pos, value, maxChars, base);
    return ok ? std::to_string(value) + " at " + std::to_string(pos) : "fails at " + std::to_string(pos);
}

std::string Number(const CPDFByteBuffer& buffer)
{
    double value = 0;
    if (!ReadNumber(CString(Text(buffer).c_str()), value))
        return "fails";
    // With a point whatever the process's locale says.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Reference(const CPDFByteBuffer& buffer)
{
    int pos = 0;
    int number = 0;
    const bool ok = ReadReference(buffer, pos, number);
    return (ok ? std::to_string(number) : std::string("fails")) + " at " + std::to_string(pos);
}

std::string HexString(const CPDFByteBuffer& buffer)
{
    int pos = 0;
    CPDFHexBytes bytes;
    const bool ok = ReadHexString(buffer, pos, bytes);
    return ok ? Hex(bytes) + " at " + std::to_string(pos) : "fails at " + std::to_string(pos);
}

std::string Skip(const CPDFByteBuffer& buffer)
{
    int pos = 0;
    const bool ok = SkipValue(buffer, pos, 0);
    return (ok ? "passes to " : "fails at ") + std::to_string(pos);
}

template <TPDFSyntax syntax>
std::string Blanked(const CPDFByteBuffer& buffer)
{
    CPDFByteBuffer copy = buffer;
    BlankComments(copy, 0, syntax);
    return Text(copy);
}

std::string Nested(int levels)
{
    return std::string(static_cast<size_t>(levels), '[') + "1" + std::string(static_cast<size_t>(levels), ']');
}

struct CScannerCase {
    const char* what;
    std::string input;
    std::function<std::string(const CPDFByteBuffer&)> scan;
    std::string expected;
};

const CScannerCase kScannerCases[] = {
    // Dictionaries: keys to spans of their values.
    {"a page dictionary", "<</Type /Page /Parent 3 0 R>>",
     [](auto& b) { return Dictionary(b, {"Type", "Parent"}); }, "end 29, 2 keys, Type=/Page, Parent=3 0 R"},
    {"an escaped parenthesis stays in the string", "<</T (a\\)b) /N 1>>",
     [](auto& b) { return Dictionary(b, {"T", "N"}); }, "end 18, 2 keys, T=(a\\)b), N=1"},
    {"nested parentheses", "<</T (a(b)c)>>", [](auto& b) { return Dictionary(b, {"T"}); },
     "end 14, 1 keys, T=(a(b)c)"},
    {"an escaped backslash before the closing parenthesis", "<</T (C:\\\\)/N 2>>",
     [](auto& b) { return Dictionary(b, {"T", "N"}); }, "end 17, 2 keys, T=(C:\\\\), N=2"},
    {"a nested dictionary stays one span", "<</DecodeParms <</K -1 /Columns 2480>> /F 1>>",
     [](auto& b) { return Dictionary(b, {"DecodeParms"}); },
     "end 45, 2 keys, DecodeParms=<</K -1 /Columns 2480>>"},
    {"a bracket inside a string inside an array", "<</A [(a]b) 1] /B 2>>",
     [](auto& b) { return Dictionary(b, {"A", "B"}); }, "end 21, 2 keys, A=[(a]b) 1], B=2"},
    {"a bracket inside a string inside a dictionary", "<</D <</T (x>y)>> /B 2>>",
     [](auto& b) { return Dictionary(b, {"D", "B"}); }, "end 24, 2 keys, D=<</T (x>y)>>, B=2"},
    {"hexadecimal strings and dictionaries inside an array", "<</A [<5D> <</X (])>>] /B 2>>",
     [](auto& b) { return Dictionary(b, {"A"}); }, "end 29, 2 keys, A=[<5D> <</X (])>>]"},
    {"the dictionary after the given position", "junk <</Length 11>>stream",
     [](auto& b) { return Dictionary(b, {"Length"}); }, "end 19, 1 keys, Length=11"},
    {"no dictionary", "[1 2]", [](auto& b) { return Dictionary(b, {}); }, "end -1, 0 keys"},
    {"a dictionary the buffer cuts off", "<</A 1 /B 2", [](auto& b) { return Dictionary(b, {}); }, "internal error"},
    {"a key without its slash", "<</A (x) B 2>>", [](auto& b) { return Dictionary(b, {}); }, "internal error"},
    {"an array without its end", "<</A [1 2 >>", [](auto& b) { return Dictionary(b, {}); }, "internal error"},

    // Integers, real numbers and references.
    {"an octal integer of three characters", "1234", [](auto& b) { return Integer(b, 3, 8); }, "83 at 3"},
    {"digits beyond the base", "189", [](auto& b) { return Integer(b, 0, 8); }, "fails at 0"},
    {"a negative integer after blanks", "  -42 0 R", [](auto& b) { return Integer(b, 0, 10); }, "-42 at 5"},
    {"a lone minus", " - 1", [](auto& b) { return Integer(b, 0, 10); }, "fails at 1"},
    {"an integer beyond 32 bits", "2147483648", [](auto& b) { return Integer(b, 0, 10); }, "fails at 0"},
    {"a decimal comma", "-0,25", Number, "-0.25"},
    {"a leading point", ".5", Number, "0.5"},
    {"a negative leading point", "-.5", Number, "-0.5"},
    {"a plus sign", "+1", Number, "fails"},
    {"two points", "1.2.3", Number, "fails"},
    {"an exponent", "1e5", Number, "fails"},
    {"a reference", "12 0 R", Reference, "12 at 6"},
    {"not a reference", "12 0 Q", Reference, "fails at 0"},

    // Hexadecimal strings.
    {"an odd digit is completed with 0", "<4A6>", HexString, "4A 60 at 5"},
    {"an empty hexadecimal string", "<>", HexString, "fails at 0"},
    {"blanks between the groups", "<4A 6B>", HexString, "4A 6B at 7"},
    {"line breaks inside a group", "<4\r\nA\t6B >", HexString, "4A 6B at 10"},
    {"a foreign byte", "<4G>", HexString, "internal error"},
    {"a string the buffer cuts off", "<4A6B", HexString, "fails at 0"},

    // Values passed over by the content interpreter.
    {"eleven levels of arrays", Nested(11), Skip, "passes to 23"},
    {"twelve levels of arrays", Nested(12), Skip, "fails at 0"},
    {"a dictionary with strings", "<</A (x>>) /B [<41>]>> q", Skip, "passes to 22"},
    {"a dictionary whose end is a single bracket", "<</A 1> ", Skip, "fails at 0"},
    {"a string the buffer cuts off", "(abc", Skip, "fails at 0"},
    {"a byte that opens no value", "12", Skip, "internal error"},

    // Keywords and words.
    {"the end of a keyword", "12 0 obj", [](auto& b) { return std::to_string(FindString(b, CString("obj"), 0)); },
     "8"},
    {"a keyword that begins before the limit", "12 0 obj",
     [](auto& b) { return std::to_string(FindString(b, CString("obj"), 0, 6)); }, "8"},
    {"a keyword that begins at the limit", "12 0 obj",
     [](auto& b) { return std::to_string(FindString(b, CString("obj"), 0, 5)); }, "-1"},
    {"the last occurrence backwards", "obj obj x",
     [](auto& b) { return std::to_string(FindStringBackward(b, CString("obj"), 8, 0)); }, "7"},
    {"backwards above the lowest end", "obj obj x",
     [](auto& b) { return std::to_string(FindStringBackward(b, CString("obj"), 5, 3)); }, "-1"},
    {"backwards from outside the buffer", "obj",
     [](auto& b) { return std::to_string(FindStringBackward(b, CString("obj"), 3, 0)); }, "internal error"},
    {"a name word", "  /Type/Page",
     [](auto& b) {
         int pos = 0;
         const std::string word = Text(ReadWord(b, pos, DelimiterChars, true));
         return word + " at " + std::to_string(pos);
     },
     "Type at 7"},
    {"a word that runs to the end", " stream",
     [](auto& b) {
         int pos = 0;
         const std::string word = Text(ReadWord(b, pos, CString(" \r\n"), false));
         return word + " at " + std::to_string(pos);
     },
     "stream at 7"},
    {"operands read backwards", "72 720 Td",
     [](auto& b) {
         int pos = 6;
         const std::string y = Text(ReadWordBackward(b, pos, DelimiterChars));
         const std::string x = Text(ReadWordBackward(b, pos, DelimiterChars));
         return x + "," + y + " at " + std::to_string(pos);
     },
     "72,720 at -1"},
    {"references in brackets", "[6 0 R 7 0 R] 8",
     [](auto& b) {
         int pos = 0;
         NObj::CArray<int> numbers;
         ReadReferenceArray(b, numbers, pos);
         std::string text;
         for (int n : numbers)
             text += std::to_string(n) + " ";
         return text + "at " + std::to_string(pos);
     },
     "6 7 at 12"},
    // Comments blanked, bytes that only look like one kept.
    {"a comment before a key", "<</A 1 % note\r/B 2>>", Blanked<TPDFSyntax::Object>, "<</A 1       \r/B 2>>"},
    {"a percent sign in strings", "(50%) <41%> % x", Blanked<TPDFSyntax::Object>, "(50%) <41%>    "},
    {"a comment right after a token", "1 0 R%x\n", Blanked<TPDFSyntax::Object>, "1 0 R  \n"},
    {"stream data", "<</Length 3>>stream\n%a\n%b", Blanked<TPDFSyntax::Object>, "<</Length 3>>stream\n%a\n%b"},
    {"a name that reads stream", "<</stream 1 %c\n>>", Blanked<TPDFSyntax::Object>, "<</stream 1   \n>>"},
    {"the data of an inline picture", "BI /W 1 ID %EI9 EI %c", Blanked<TPDFSyntax::Content>,
     "BI /W 1 ID %EI9 EI   "},
    {"a string skipped to its closing bracket", "  (a\\)b(c)) x",
     [](auto& b) {
         int pos = 0;
         SkipStringValue(b, pos);
         return std::to_string(pos);
     },
     "10"},
};

void PrintTo(const CScannerCase& c, std::ostream* os)
{
    *os << c.what;
}

class Scanners : public ::testing::TestWithParam<CScannerCase> {};

TEST_P(Scanners, ReadWhatTheBytesHold)
{
    const CScannerCase& c = GetParam();
    std::string result;
    try {
        result = c.scan(Buffer(c.input));
    } catch (NObj::CInternalError* e) {
        e->Delete();
        result = "internal error";
    }
    EXPECT_EQ(result, c.expected) << c.what << ": " << c.input;
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, Scanners, ::testing::ValuesIn(kScannerCases));

TEST(SimpleCodePage, NamesTheTwoPagesOfOneByteText)
{
    EXPECT_STREQ(Glyphbase::GetCodePageName(GetSimpleCodePage(false)), "Latin");
    EXPECT_STREQ(Glyphbase::GetCodePageName(GetSimpleCodePage(true)), "Roman_Macintosh");
}

} // namespace
