#include "Helpers.h"

#include "CompressedFile.h"
#include "Lzhuf.h"

#include "MfcCore/MemFile.h"

#include <openssl/evp.h>

#include <random>
#include <sys/stat.h>

using namespace Sysnote;
using SysnoteTests::CTempFolder;
using SysnoteTests::Contents;
using SysnoteTests::Put;
using SysnoteTests::S;

namespace {

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string Sha256(const std::string& bytes)
{
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

// x <- (x * 1103515245 + 12345) mod 2^31, a letter of "abcd" from bits 16 and 17.
std::string FourLetters(std::size_t size)
{
    std::string text(size, ' ');
    std::uint32_t x = 1;
    for (auto& c : text) {
        x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
        c = "abcd"[(x >> 16) & 3];
    }
    return text;
}

struct CCoded {
    int code;
    std::string file;
    std::int64_t length;
    std::int64_t codeSize;
};

CCoded Compress(const CTempFolder& folder, const std::string& bytes)
{
    const std::string source = folder / "source.txt";
    const std::string packed = folder / "packed.cmp";
    Put(source, bytes);
    CCoded coded{};
    coded.code = CompressFile(S(source), S(packed), coded.length, coded.codeSize);
    coded.file = Contents(packed);
    return coded;
}

std::string Expand(const CTempFolder& folder, const std::string& packedBytes, int& code)
{
    const std::string packed = folder / "again.cmp";
    const std::string target = folder / "expanded.txt";
    Put(packed, packedBytes);
    code = DecompressFile(S(packed), S(target));
    return Contents(target);
}

} // namespace

TEST(Lzhuf, GoldenVectorsEncodeAndDecode)
{
    struct {
        const char* name;
        std::string input;
        const char* afterMagic;
    } const cases[] = {
        {"empty", "", "00 00 00 00 00 00 00 00"},
        {"one letter", "A", "C0 30 00 00 01 00 00 00 E6 80"},
        {"repeated", "abcabcabcabcabcabc", "35 E8 00 00 12 00 00 00 F6 FB BD F3 00 20"},
        {"blanks", std::string(64, ' '), "DF 86 00 00 40 00 00 00 C5 1D C6 8D C0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder folder;
        const CCoded coded = Compress(folder, c.input);
        ASSERT_EQ(coded.code, czDone);
        ASSERT_GE(coded.file.size(), 9u);
        EXPECT_EQ(coded.file.substr(0, 9), std::string("NIMBAR\xDD\x88\xDD"));
        EXPECT_EQ(Hex(coded.file.substr(9)), c.afterMagic);
        EXPECT_EQ(coded.length, static_cast<std::int64_t>(c.input.size()));
        EXPECT_EQ(coded.codeSize, static_cast<std::int64_t>(coded.file.size()) - 17);
        int code = -1;
        EXPECT_EQ(Expand(folder, coded.file, code), c.input);
        EXPECT_EQ(code, czDone);
    }
}

// Long enough for four reconstructions of the Huffman tree.
TEST(Lzhuf, FourLettersOfAGeneratorGiveTheKnownFile)
{
    CTempFolder folder;
    const std::string input = FourLetters(300000);
    ASSERT_EQ(input.substr(0, 10), "ccbdddcdac");
    const CCoded coded = Compress(folder, input);
    ASSERT_EQ(coded.code, czDone);
    EXPECT_EQ(coded.file.size(), 92194u);
    EXPECT_EQ(Hex(coded.file.substr(9, 4)), "01 C3 00 00");
    EXPECT_EQ(Sha256(coded.file), "0906f6923fa959c3eaf7c843b61810db0ce864b6957cb83c9078a502a8832370");
    int code = -1;
    EXPECT_TRUE(Expand(folder, coded.file, code) == input);
    EXPECT_EQ(code, czDone);
}

TEST(Lzhuf, CrcAndInitialTree)
{
    const std::string check = "123456789";
    EXPECT_EQ(Lzhuf::Crc16(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xBB3D);

    CLzhufCoder coder(nullptr, nullptr);
    coder.StartHuff();
    int nine = 0, eight = 0;
    for (int symbol = 0; symbol < Lzhuf::N_CHAR; ++symbol) {
        const int length = coder.CodeLength(symbol);
        nine += length == 9;
        eight += length == 8;
        EXPECT_EQ(length, symbol < 116 ? 9 : 8) << symbol;
    }
    EXPECT_EQ(nine, 116);
    EXPECT_EQ(eight, 198);
}
