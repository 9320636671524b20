// Compact font programs: the Top DICT's numbers, the encodings and charsets
// that give each code its glyph, damaged structures, and a program that
// Ghostscript embedded, whole and mutated.

#include "1CFileParser.h"
#include "PDFMessages.h"
#include "PDFTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace PDFTesting;

namespace {

std::string Card16(int v)
{
    return {char(v >> 8), char(v & 0xFF)};
}

std::string Int32Operand(int v)
{
    return std::string(1, char(29)) + char(v >> 24) + char(v >> 16) + char(v >> 8) + char(v);
}

std::string Index(const std::vector<std::string>& objects)
{
    if (objects.empty())
        return Card16(0);
    std::string out = Card16(int(objects.size())) + char(2);
    int offset = 1;
    out += Card16(offset);
    for (const std::string& o : objects)
        out += Card16(offset += int(o.size()));
    for (const std::string& o : objects)
        out += o;
    return out;
}

// A program with one name, a Top DICT giving the three offsets, the
// strings, then the encoding, charset and CharStrings data in that order.
struct CProgram {
    CProgram(std::vector<std::string> strings_, std::string encoding_, std::string charset_, int glyphs_,
             int headerSize_ = 4, std::optional<int> encodingOffset_ = {}, std::optional<int> charStringsOffset_ = {},
             std::optional<std::string> nameIndex_ = {})
        : strings(std::move(strings_)), encoding(std::move(encoding_)), charset(std::move(charset_)),
          glyphs(glyphs_), headerSize(headerSize_), encodingOffset(encodingOffset_),
          charStringsOffset(charStringsOffset_), nameIndex(std::move(nameIndex_))
    {
    }

    std::vector<std::string> strings;
    std::string encoding;
    std::string charset;
    int glyphs = 0;
    int headerSize = 4;
    // Else the offsets of the data above; the charset's is predefined 0
    // when there are no charset bytes.
    std::optional<int> encodingOffset;
    std::optional<int> charStringsOffset;
    // Else an INDEX of one name.
    std::optional<std::string> nameIndex;
};

std::string Build(const CProgram& p)
{
    std::string out = {1, 0, char(p.headerSize), 1};
    out.resize(size_t(std::max(p.headerSize, 4)), '\0');
    out += p.nameIndex ? *p.nameIndex : Index({"Test"});
    const size_t dictSize = 18;
    const size_t prefix = out.size() + Index({std::string(dictSize, ' ')}).size() + Index(p.strings).size();
    const int e = int(prefix);
    const int c = e + int(p.encoding.size());
    const int s = c + int(p.charset.size());
    const std::string dict = Int32Operand(p.encodingOffset.value_or(e)) + char(16) +
                             Int32Operand(p.charset.empty() ? 0 : c) + char(15) +
                             Int32Operand(p.charStringsOffset.value_or(s)) + char(17);
    out += Index({dict}) + Index(p.strings) + p.encoding + p.charset;
    out += Index(std::vector<std::string>(size_t(p.glyphs), "\x0e"));
    return out;
}

std::string B(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out += char(b);
    return out;
}

bool IsCompactFontError(NObj::CException* e)
{
    auto* check = dynamic_cast<NObj::CCheckException*>(e);
    return check && &check->Error() == &ERR_PDF_INVALID_COMPACT_FONT_FILE;
}

// The encoding kind, or -1 for the format error (anything else fails).
int ReadProgram(const std::string& program, CPDFCodeMap& map)
{
    try {
        C1CFileParser parser(reinterpret_cast<const uint8_t*>(program.data()), int(program.size()));
        parser.Parse();
        return parser.ReadEncoding(map);
    } catch (NObj::CException* e) {
        const bool expected = IsCompactFontError(e);
        NObj::CException::Delete(e);
        if (!expected)
            ADD_FAILURE() << "another exception";
        return -1;
    }
}

struct CTopDictCase {
    const char* what;
    std::string bytes;
    // The Encoding offset, or nullopt for the format error.
    std::optional<int> encoding;
};

const CTopDictCase kTopDictCases[] = {
    {"two operands for Encoding", B({0x8B, 0x8C, 0x10}), std::nullopt},
    {"one byte and one more", B({0xF7, 0x00, 0x10}), 108},
    {"negative two bytes", B({0xFB, 0x00, 0x10}), -108},
    {"a 16-bit operand", B({0x1C, 0x01, 0x00, 0x10}), 256},
    {"a 32-bit operand", B({0x1D, 0x00, 0x01, 0x00, 0x00, 0x10}), 65536},
    {"a real, truncated", B({0x1E, 0x2A, 0x5B, 0x2F, 0x10}), 250},
    {"other operators skipped with their operands", B({0x8B, 0x8C, 0x05, 0x0C, 0x00, 0xF7, 0x00, 0x10}), 108},
    {"a multi-byte operand at the end", B({0x1C, 0x01, 0x00}), std::nullopt},
    {"a 32-bit operand cut off", B({0x10, 0x1D, 0x00, 0x01}), std::nullopt},
    {"an escape before an operand", B({0x8B, 0x0C, 0x8B, 0x10}), std::nullopt},
    {"an escape at the end", B({0x0C}), std::nullopt},
    {"a real without its end", B({0x1E, 0x22}), std::nullopt},
    {"a real with nibble D", B({0x1E, 0x2D, 0xF0, 0x10}), std::nullopt},
    {"no bytes", "", std::nullopt},
};

TEST(CompactFont, TopDictNumbersAndOperators)
{
    for (const CTopDictCase& c : kTopDictCases) {
        SCOPED_TRACE(c.what);
        C1CFileParser parser(nullptr, 0);
        try {
            parser.ParseTopDict(reinterpret_cast<const uint8_t*>(c.bytes.data()), int(c.bytes.size()));
            ASSERT_TRUE(c.encoding.has_value()) << "parsed";
            EXPECT_EQ(parser.GetEncodingOffset(), *c.encoding);
        } catch (NObj::CException* e) {
            EXPECT_TRUE(IsCompactFontError(e));
            NObj::CException::Delete(e);
            EXPECT_FALSE(c.encoding.has_value()) << "refused";
        }
    }
    const struct {
        std::string nibbles;
        double value;
    } reals[] = {
        {B({0x2A, 0x5B, 0x2F}), 250}, {B({0x2A, 0x5C, 0x2F}), 0.025}, {B({0xE2, 0xA5, 0xF0}), -2.5},
        {B({0x1F}), 1},               {B({0xA5, 0xFF}), 0.5},
    };
    for (const auto& r : reals) {
        int pos = 0;
        EXPECT_DOUBLE_EQ(C1CFileParser::ReadReal(reinterpret_cast<const uint8_t*>(r.nibbles.data()),
                                                 int(r.nibbles.size()), pos),
                         r.value);
        EXPECT_EQ(pos, int(r.nibbles.size()));
    }
}

struct CEncodingCase {
    const char* what;
    CProgram program;
    // -1: the format error.
    int kind;
    std::vector<std::pair<int, char16_t>> codes;
};

const std::string kEuroCharset = B({0, 0x01, 0x87});

const CEncodingCase kEncodingCases[] = {
    {"format 0 over ISOAdobe", {{}, B({0, 2, 65, 66}), "", 3}, 6, {{65, u' '}, {66, u'!'}}},
    {"a range wraps past 255",
     {{}, B({1, 1, 250, 10}), "", 12},
     6,
     {{250, u' '}, {255, u'%'}, {0, u'&'}, {4, u'*'}}},
    {"a supplement beats the main encoding", {{}, B({0x80, 1, 65, 1, 65, 0, 34}), "", 2}, 6, {{65, u'A'}}},
    {"a code given twice keeps its first glyph", {{}, B({0, 2, 65, 65}), "", 3}, 6, {{65, u' '}}},
    {"ISOAdobe holds 228 codes", {{}, B({1, 1, 0, 227}), "", 229}, 6, {{0, u' '}, {227, u'\u017E'}}},
    {"ISOAdobe with 229 codes", {{}, B({1, 1, 0, 228}), "", 300}, -1, {}},
    {"a custom charset naming an own string", {{"Euro"}, B({0, 1, 65}), kEuroCharset, 2}, 6, {{65, u'\u20AC'}}},
    {"an own string that is no glyph name", {{"notaglyph"}, B({0, 1, 65}), kEuroCharset, 2}, 6, {{65, 0}}},
    {"an own string that is not there", {{}, B({0, 1, 65}), kEuroCharset, 2}, -1, {}},
    {"charset ranges of two bytes", {{}, B({0, 2, 65, 66}), B({2, 0, 34, 0, 1}), 3}, 6, {{65, u'A'}, {66, u'B'}}},
    {"charset ranges that overshoot", {{}, B({0, 1, 65}), B({1, 0, 34, 5}), 3}, -1, {}},
    {"an unknown charset format", {{}, B({0, 1, 65}), B({3, 0, 34}), 2}, -1, {}},
    {"an unknown encoding format", {{}, B({2, 1, 65}), "", 2}, -1, {}},
    {"no fewer glyphs than codes", {{}, B({0, 2, 65, 66}), "", 2}, -1, {}},
    {"StandardEncoding", {{}, "", "", 2, 4, 0, 0}, 0, {}},
    {"the Expert encoding, nothing else read", {{}, "", "", 0, 4, 1, 0}, 5, {}},
    {"no CharStrings", {{}, B({0, 1, 65}), "", 2, 4, std::nullopt, 0}, -1, {}},
    {"an Encoding offset beyond the program", {{}, "", "", 2, 4, 100000}, -1, {}},
    {"a header of 5 bytes", {{}, B({0, 1, 65}), "", 2, 5}, 6, {{65, u' '}}},
    {"a header of 3 bytes", {{}, B({0, 1, 65}), "", 2, 3}, -1, {}},
    {"two names", {{}, "", "", 2, 4, 0, 0, Index({"A", "B"})}, -1, {}},
    {"falling INDEX offsets", {{}, "", "", 2, 4, 0, 0, B({0, 2, 1, 1, 3, 2, 'a', 'b'})}, -1, {}},
    {"INDEX offsets beyond the program", {{}, "", "", 2, 4, 0, 0, B({0, 1, 4, 0, 0, 0, 1, 0x7F, 0, 0, 0})}, -1,
     {}},
    {"an offset size of 5", {{}, "", "", 2, 4, 0, 0, B({0, 1, 5, 0, 0, 0, 0, 1})}, -1, {}},
    {"an INDEX of 65535 objects in a few bytes", {{}, "", "", 2, 4, 0, 0, B({0xFF, 0xFF, 4, 0, 0})}, -1, {}},
};

TEST(CompactFont, EncodingsAndCharsetsGiveEachCodeItsGlyph)
{
    for (const CEncodingCase& c : kEncodingCases) {
        SCOPED_TRACE(c.what);
        CPDFCodeMap map;
        EXPECT_EQ(ReadProgram(Build(c.program), map), c.kind);
        for (const auto& [code, value] : c.codes) {
            char16_t found = u'?';
            EXPECT_TRUE(map.Find(code, found)) << code;
            EXPECT_EQ(found, value) << code;
        }
        if (c.kind != 6) {
            EXPECT_TRUE(map.IsEmpty());
        }
    }
}

// A compact program as Ghostscript's pdfwrite embeds it, with its own
// encoding of the codes it shows.
const std::string& EmbeddedProgram()
{
    static const std::string program = [] {
        const std::filesystem::path folder = Folder("CompactFont");
        WriteFile(folder / "text.ps", "/NimbusSans-Regular findfont 24 scalefont setfont\n"
                                      "72 700 moveto (Hello, fine World!) show showpage\n");
        EXPECT_TRUE(RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" +
                               (folder / "text.pdf").string() + "' '" + (folder / "text.ps").string() + "'"));
        EXPECT_TRUE(RunCommand("/usr/bin/python3 '" PDF_TEST_TOOLS_DIR "/ExtractFontProgram.py' '" +
                               (folder / "text.pdf").string() + "' '" + (folder / "font.cff").string() + "'"));
        return ReadFile(folder / "font.cff");
    }();
    return program;
}

TEST(CompactFont, ReadsTheEncodingGhostscriptEmbedded)
{
    const std::string& program = EmbeddedProgram();
    ASSERT_FALSE(program.empty());
    CPDFCodeMap map;
    ASSERT_EQ(ReadProgram(program, map), 6);
    for (char c : std::string("Hello, fine World!")) {
        char16_t value = 0;
        EXPECT_TRUE(map.Find(uint8_t(c), value)) << c;
        EXPECT_EQ(value, char16_t(c));
    }
}

TEST(CompactFont, MutatedProgramsParseOrAreRefused)
{
    const std::string& original = EmbeddedProgram();
    ASSERT_FALSE(original.empty());
    const char* fixed = std::getenv("PDF_MUTATION_SEED");
    const unsigned seed = fixed ? unsigned(std::strtoul(fixed, nullptr, 10)) : std::random_device()();
    std::printf("compact font mutations: seed %u (PDF_MUTATION_SEED repeats it)\n", seed);
    std::mt19937 random(seed);
    int refused = 0;
    for (int round = 0; round < 10000; ++round) {
        std::string program = original;
        const int changes = 1 + int(random() % 4);
        for (int k = 0; k < changes; ++k)
            program[random() % program.size()] = char(random());
        if (random() % 8 == 0)
            program.resize(random() % program.size());
        CPDFCodeMap map;
        if (ReadProgram(program, map) < 0)
            ++refused;
        if (HasFailure()) {
            ADD_FAILURE() << "round " << round << " of seed " << seed;
            break;
        }
    }
    EXPECT_GT(refused, 0);
}

} // namespace
