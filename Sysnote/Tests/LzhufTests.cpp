#include "Helpers.h"

#include "CompressedFile.h"
#include "Lzhuf.h"

#include "Messages.h"
#include "MessageHandlers.h"

#include "MfcCore/MemFile.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sys/stat.h>

using namespace Sysnote;
using SysnoteTests::CTempFolder;
using SysnoteTests::Contents;
using SysnoteTests::Put;
using SysnoteTests::S;
namespace fs = std::filesystem;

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

namespace {

std::string Input(char kind, std::size_t size, std::mt19937& random)
{
    std::string text(size, ' ');
    switch (kind) {
    case 'r':
        for (auto& c : text)
            c = static_cast<char>(random() & 0xFF);
        break;
    case '4':
        return FourLetters(size);
    case 't': {
        static const std::string words = "C:\\WINDOWS\\SYSTEM32\\ SETUP.LOG  12.03.05 10:22\t4096\r\nRegsvr32.exe [5.1.2600.0] ";
        for (std::size_t i = 0; i < size; ++i)
            text[i] = words[(i * 7 + i / 97) % words.size()];
        break;
    }
    case '1':
        std::fill(text.begin(), text.end(), 'x');
        break;
    default:
        break; // blanks
    }
    return text;
}

} // namespace

TEST(Lzhuf, RoundTripsOfEveryKindAndEdgeSize)
{
    const std::size_t sizes[] = {0, 1, 2, 59, 60, 61, 4095, 4096, 4097, 8191, 70000, 300000};
    std::mt19937 random(20240601);
    CTempFolder folder;
    for (char kind : std::string("r4t1 ")) {
        for (std::size_t size : sizes) {
            SCOPED_TRACE(std::string("kind ") + kind + ", size " + std::to_string(size));
            const std::string input = Input(kind, size, random);
            const CCoded coded = Compress(folder, input);
            ASSERT_EQ(coded.code, czDone);
            int code = -1;
            ASSERT_TRUE(Expand(folder, coded.file, code) == input);
            EXPECT_EQ(code, czDone);
        }
    }
}

TEST(Lzhuf, SeededRandomRoundTrips)
{
    const unsigned seed = std::random_device{}();
    std::cout << "seed " << seed << "\n";
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    CTempFolder folder;
    for (int round = 0; round < 20; ++round) {
        const std::size_t size = random() % 20000;
        const char kind = "r4t1 "[random() % 5];
        // Mixed runs: a few letters and their repetitions at random distances.
        std::string input = Input(kind, size, random);
        for (std::size_t i = 0; i + 100 < input.size(); i += 1 + random() % 500)
            input.replace(i, 1 + random() % 60, input.substr(random() % (i + 1), 60));
        input.resize(size);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        const CCoded coded = Compress(folder, input);
        ASSERT_EQ(coded.code, czDone);
        int code = -1;
        ASSERT_TRUE(Expand(folder, coded.file, code) == input);
        EXPECT_EQ(code, czDone);
    }
}

// Frequencies of the Fibonacci numbers give the deepest tree: codes of 17 bits.
TEST(Lzhuf, CodesLongerThanSixteenBitsAreWrittenWhole)
{
    auto skew = [](CLzhufCoder& coder) {
        coder.StartHuff();
        int a = 233, b = 377;
        for (char symbol = 'a'; symbol <= 'h'; ++symbol) {
            for (int k = 0; k < b; ++k)
                coder.Update(symbol);
            const int next = a + b;
            a = b;
            b = next;
        }
    };
    Mfc::CMemFile memory;
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    {
        Mfc::CArchive store(&memory, Mfc::CArchive::store);
        CLzhufCoder coder(nullptr, &store);
        skew(coder);
        int longest = 0;
        for (int symbol = 0; symbol < Lzhuf::N_CHAR; ++symbol)
            longest += coder.CodeLength(symbol) == 17;
        EXPECT_EQ(longest, 100);
        ASSERT_EQ(coder.CodeLength(0), 17);
        coder.EncodeChar(0);
        coder.EncodeEnd();
        store.Close();
    }
    size = memory.GetLength();
    EXPECT_EQ(size, 3u); // 17 bits and 7 of padding
    bytes = memory.Detach();
    Mfc::CMemFile input(bytes, static_cast<unsigned int>(size));
    Mfc::CArchive load(&input, Mfc::CArchive::load);
    CLzhufCoder decoder(&load, nullptr);
    skew(decoder);
    EXPECT_EQ(decoder.DecodeChar(), 0);
    load.Close();
    input.Close();
    free(bytes);
}

TEST(Lzhuf, BadInputGivesItsCode)
{
    CTempFolder folder;
    std::mt19937 random(7);
    const std::string text = Input('t', 50000, random);
    const CCoded coded = Compress(folder, text);
    ASSERT_EQ(coded.code, czDone);

    // A damaged stream expands no further than its bytes carry it and leaves
    // nothing of itself: a file that was there stays as it was.
    std::string flipped = coded.file;
    flipped[17 + (flipped.size() - 17) / 2] ^= 0x5A;
    std::string huge = coded.file.substr(0, 9) + std::string("\0\0\0\0\xFF\xFF\xFF\x7F", 8) + "\x01";
    std::string negative = coded.file;
    negative[16] = '\x80';
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"cut short", coded.file.substr(0, 17 + (coded.file.size() - 17) / 2)},
        {"a byte changed", flipped},
        {"18 bytes claiming 2 GiB", huge},
        {"a negative length", negative},
    };
    const std::string target = folder / "expanded.txt";
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        fs::remove(target);
        int code = -1;
        EXPECT_EQ(Expand(folder, d.bytes, code), "");
        EXPECT_EQ(code, czBadCrc);
        EXPECT_FALSE(fs::exists(target));
        Put(target, "the user's own");
        EXPECT_EQ(Expand(folder, d.bytes, code), "the user's own");
        EXPECT_EQ(code, czBadCrc);
    }
    int code = -1;
    EXPECT_EQ(Expand(folder, coded.file, code), text);
    EXPECT_EQ(code, czDone);

    const std::string plain = folder / "plain.txt";
    Put(plain, "NIMBAR but not the rest of the magic");
    EXPECT_EQ(DecompressFile(S(plain), S(folder / "out1")), czNotCompressed);
    EXPECT_EQ(IsCompressedFile(S(plain)), czNotCompressed);
    Put(plain, "NIMB");
    EXPECT_EQ(IsCompressedFile(S(plain)), czNotCompressed);
    EXPECT_EQ(IsCompressedFile(S(folder / "packed.cmp")), czDone);
    EXPECT_EQ(IsCompressedFile(S(folder / "missing")), czBadSource);
    EXPECT_EQ(IsCompressedFile(S("")), czBadSource);

    for (std::size_t length : {5u, 9u, 12u, 16u}) {
        SCOPED_TRACE(length);
        Expand(folder, coded.file.substr(0, length), code);
        EXPECT_EQ(code, czShortHeader);
    }

    std::int64_t length = 0, codeSize = 0;
    EXPECT_EQ(CompressFile(S(""), S(folder / "x"), length, codeSize), czBadSource);
    EXPECT_EQ(CompressFile(S(plain), S(""), length, codeSize), czBadDestination);
    EXPECT_EQ(CompressFile(S(folder / "missing"), S(folder / "x"), length, codeSize), czBadSource);
    EXPECT_EQ(CompressFile(S(plain), S(folder / "no folder/x"), length, codeSize), czBadDestination);
    EXPECT_EQ(DecompressFile(S(""), S(folder / "x")), czBadSource);
    EXPECT_EQ(DecompressFile(S(folder / "packed.cmp"), S("")), czBadDestination);
    EXPECT_EQ(DecompressFile(S(folder / "missing"), S(folder / "x")), czBadSource);
}

// A log written to while it is packed: the header tells what the stream holds.
TEST(Lzhuf, AFileGrowingWhileCompressedDecodesWhole)
{
    CTempFolder folder;
    std::mt19937 random(3);
    const std::string source = folder / "growing.log";
    const std::string first = Input('t', 200000, random);
    const std::string more = Input('4', 50000, random);
    Put(source, first);
    bool grown = false;
    std::int64_t length = 0, codeSize = 0;
    const int code = CompressFile(S(source), S(folder / "growing.cmp"), length, codeSize, [&](int) {
        if (!grown)
            std::ofstream(source, std::ios::binary | std::ios::app) << more;
        grown = true;
    });
    ASSERT_EQ(code, czDone);
    ASSERT_TRUE(grown);
    EXPECT_EQ(length, static_cast<std::int64_t>(first.size() + more.size()));
    EXPECT_EQ(DecompressFile(S(folder / "growing.cmp"), S(folder / "back.log")), czDone);
    EXPECT_TRUE(Contents(folder / "back.log") == first + more);
}

// What reaches the current message handler as an exception.
class CShownExceptions : public NimboObjects::CMessageHandler {
public:
    int ShowMessage(NimboObjects::HWND, const CStringExt&, const CStringExt&, unsigned int) override { return 0; }
    void ShowException(Mfc::CException* e) override { shown.push_back(e->GetRuntimeClass()->m_lpszClassName); }
    std::vector<std::string> shown;
};

// Disk full and end of file are answers of their own; anything else is shown
// through the library's warning and is 8.
TEST(Lzhuf, ACodingFailureIsShownThroughTheCurrentHandlerUnlessItIsDiskFullOrEnd)
{
    CTempFolder folder;
    const std::string source = folder / "a.log";
    std::mt19937 random(5);
    Put(source, Input('t', 100000, random));
    const struct {
        const char* name;
        std::function<Mfc::CException*()> raise;
        int code;
        std::vector<std::string> shown;
    } cases[] = {
        {"library error", [] { return new NimboObjects::CNimboException(&NimboObjects::ERR_BAD_CONFIG, ""); },
         czOtherError, {"CNimboException"}},
        {"disk full", [] { return new Mfc::CFileException(Mfc::CFileException::diskFull); }, czDiskFullOrEnd, {}},
        {"end of file", [] { return new Mfc::CFileException(Mfc::CFileException::endOfFile); }, czDiskFullOrEnd, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CShownExceptions handler;
        NimboObjects::CMessageHandlerSwitcher use(&handler);
        std::int64_t length = 0, codeSize = 0;
        const int code = CompressFile(S(source), S(folder / "a.cmp"), length, codeSize, [&](int) { throw c.raise(); });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(handler.shown, c.shown);
    }
}

TEST(Lzhuf, TheDestinationTakesTheSourcesTimesAndReadOnlyFlag)
{
    CTempFolder folder;
    const std::string source = folder / "old.ini";
    Put(source, "[Settings]\nLanguage=18\n");
    const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    ASSERT_EQ(chmod(source.c_str(), 0444), 0);
    std::int64_t length = 0, codeSize = 0;
    ASSERT_EQ(CompressFile(S(source), S(folder / "old.cmp"), length, codeSize), czDone);
    struct stat packed {};
    ASSERT_EQ(stat((folder / "old.cmp").c_str(), &packed), 0);
    EXPECT_EQ(packed.st_mtime, 1100000000);
    EXPECT_EQ(packed.st_mode & 0222, 0u);
    ASSERT_EQ(DecompressFile(S(folder / "old.cmp"), S(folder / "new.ini")), czDone);
    struct stat expanded {};
    ASSERT_EQ(stat((folder / "new.ini").c_str(), &expanded), 0);
    EXPECT_EQ(expanded.st_mtime, 1100000000);
}
