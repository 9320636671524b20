// Stream data through their filters: "Length", the filter list, the three
// decoders against independent encoders (Ghostscript, Python's zlib, our
// generator beside qpdf), arrays of streams, and data that must not decode
// without bound.

#include "PDFTestFiles.h"

#include "PDFFilters.h"
#include "PDFStreamObject.h"
#include "PDFTextExtractor.h"

#include <gtest/gtest.h>

#include <vector>
#include <zlib.h>

using namespace PDFTesting;

namespace {

// 9-bit LZW codes, most significant bit first, as hexadecimal digits.
std::string LzwCodes(const std::vector<int>& codes)
{
    std::string bits;
    for (int code : codes)
        for (int bit = 8; bit >= 0; --bit)
            bits += (code >> bit) & 1 ? '1' : '0';
    while (bits.size() % 8)
        bits += '0';
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < bits.size(); i += 8) {
        std::snprintf(digits, sizeof digits, "%02X", std::stoi(bits.substr(i, 8), nullptr, 2));
        hex += digits;
    }
    return hex;
}

std::string Encoded(int num, const std::string& filters, const std::string& data)
{
    return Stream(num, "", data, "\"filters\": " + filters + ", \"pre_encoded\": 1");
}

std::string EncodedHex(int num, const std::string& filters, const std::string& hex)
{
    return "{\"num\": " + std::to_string(num) + ", \"hex\": " + Json(hex) + ", \"filters\": " + filters +
           ", \"pre_encoded\": 1}";
}

std::string Filtered(int num, const std::string& data, const std::string& filters)
{
    return Stream(num, "", data, "\"filters\": " + filters);
}

constexpr int kDamaged = -1;
constexpr int kStructure = -2;

struct CStreamCase {
    const char* what;
    std::string objects;
    int object;
    bool stopAtImageFilter;
    // The data read, or kDamaged / kStructure in outcome.
    std::string data;
    int outcome = 0;
    // The filter codes left, as digits: the one that stopped decoding and
    // any after it.
    std::string filtersLeft = "";
};

const std::string kA85 = "[\"ASCII85Decode\"]";
const std::string kLzw = "[\"LZWDecode\"]";

const CStreamCase kStreamCases[] = {
    {"a direct length", Raw(10, "10 0 obj\n<</Length 11>>stream\r\nHello world\r\nendstream\nendobj\n"), 10, false,
     "Hello world"},
    {"a length through an object",
     Raw(11, "11 0 obj\n<</Length 12 0 R>>stream\r\nHello world\r\nendstream\nendobj\n") + "," +
         Raw(12, "12 0 obj 11 endobj\n"),
     11, false, "Hello world"},
    {"a lone line feed after the keyword", Raw(13, "13 0 obj\n<</Length 5>>stream\nHello\nendstream\nendobj\n"), 13,
     false, "Hello"},
    {"no length", Raw(14, "14 0 obj\n<<>>stream\r\nHello world\r\nendstream\nendobj\n"), 14, false, ""},
    {"ASCII85 and then Flate", Filtered(15, "compressed text", "[\"ASCII85Decode\", \"FlateDecode\"]"), 15, false,
     "compressed text"},
    {"RunLength is not supported", Filtered(16, "abc", "[\"RunLengthDecode\"]"), 16, false, "", 0, "3"},
    {"an inline image's abbreviation", Filtered(17, "abc", "[\"Fl\"]"), 17, false, "", 0, "7"},
    {"ASCIIHex is not supported", Filtered(18, "616263", "[\"ASCIIHexDecode\"]"), 18, false, "", 0, "0"},
    {"DCT kept for the image writer", Filtered(19, "jpeg bytes", "[\"DCTDecode\"]"), 19, true, "jpeg bytes", 0,
     "5"},
    {"DCT without the stop", Filtered(20, "jpeg bytes", "[\"DCTDecode\"]"), 20, false, "", 0, "5"},
    {"Flate before DCT", Filtered(21, "jpeg bytes", "[\"FlateDecode\", \"DCTDecode\"]"), 21, true, "jpeg bytes", 0,
     "5"},
    {"CCITT kept for the image writer", Filtered(22, "fax bytes", "[\"CCITTFaxDecode\"]"), 22, true, "fax bytes", 0,
     "4"},
    {"ASCII85 of four bytes", Encoded(23, kA85, "9jqo^~>"), 23, false, "Man "},
    {"ASCII85 of three bytes", Encoded(24, kA85, "9jqo~>"), 24, false, "Man"},
    {"ASCII85 zeros", Encoded(25, kA85, "z~>"), 25, false, std::string(4, '\0')},
    {"ASCII85 with a line break in a group", Encoded(26, kA85, "9jq\no^~>"), 26, false, "Man "},
    {"ASCII85 with blanks at the start and end", Encoded(27, kA85, " 9jqo^ z\t~>\r\n"), 27, false,
     "Man " + std::string(4, '\0')},
    {"ASCII85 of the largest group", Encoded(28, kA85, "s8W-!~>"), 28, false, "\xFF\xFF\xFF\xFF"},
    {"ASCII85 beyond 32 bits", Encoded(29, kA85, "s8W-\"~>"), 29, false, "", kStructure},
    {"ASCII85 without its end", Encoded(30, kA85, "9jqo^"), 30, false, "", kStructure},
    {"ASCII85 with one character left", Encoded(31, kA85, "9jqo^9~>"), 31, false, "", kStructure},
    {"ASCII85 with z inside a group", Encoded(32, kA85, "9jz~>"), 32, false, "", kStructure},
    {"LZW: clear, 65, 66, 258, end", EncodedHex(33, kLzw, LzwCodes({256, 65, 66, 258, 257})), 33, false, "ABAB"},
    {"LZW: a code beyond the table ends the data", EncodedHex(34, kLzw, LzwCodes({256, 65, 300, 66, 257})), 34,
     false, "A"},
    {"LZW: a code equal to the next entry", EncodedHex(35, kLzw, LzwCodes({256, 65, 258, 257})), 35, false, "AAA"},
    {"LZW of two bytes", EncodedHex(36, kLzw, "8000"), 36, false, "", kStructure},
    {"an array of streams", Object(40, "[41 0 R 42 0 R]") + "," + Stream(41, "", "0 0 m") + "," + Stream(42, "", "l S"),
     40, false, "0 0 m\nl S"},
    {"a single reference", Object(43, "42 0 R"), 43, false, "l S"},
    {"a missing object", "", 99, false, ""},
    {"a dictionary without a stream", Object(44, "<< /Type /Font >>"), 44, false, "", kStructure},
    {"a length beyond the data", Raw(45, "45 0 obj\n<</Length 50>>stream\r\nshort\r\nendstream\nendobj\n"), 45,
     false, "", kDamaged},
    {"a length through an object that only refers on",
     Raw(51, "51 0 obj\n<</Length 52 0 R>>stream\r\nHello world\r\nendstream\nendobj\n") + "," +
         Raw(52, "52 0 obj 12 0 R endobj\n"),
     51, false, "", kDamaged},
    {"an array that holds itself", Object(46, "[46 0 R]"), 46, false, "", kDamaged},
    {"two arrays that hold each other", Object(47, "[48 0 R]") + "," + Object(48, "[41 0 R 47 0 R]"), 47, false, "",
     kDamaged},
    {"a Flate stream cut in half",
     Stream(49, "", std::string(3000, 'x') + "tail", "\"filters\": [\"FlateDecode\"], \"truncate\": 0.5"), 49,
     false, "", kDamaged},
    {"bytes that are no Flate stream", EncodedHex(50, "[\"FlateDecode\"]", "0102030405060708"), 50, false, "",
     kDamaged},
};

void PrintTo(const CStreamCase& c, std::ostream* os)
{
    *os << c.what;
}

const std::filesystem::path& StreamFiles()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = Folder("Streams");
        std::string objects = BasePage();
        for (const CStreamCase& c : kStreamCases)
            if (!c.objects.empty())
                objects += "," + c.objects;
        EXPECT_TRUE(MakePdfFiles(f, "[" + File("streams.pdf", objects) + "]"));
        return f;
    }();
    return folder;
}

class StreamData : public ::testing::TestWithParam<CStreamCase> {};

TEST_P(StreamData, DecodeThroughTheFilters)
{
    const CStreamCase& c = GetParam();
    NObj::CPtr<CPDFTextExtractor> extractor = OpenedDocument(StreamFiles() / "streams.pdf");
    CPDFStreamObject stream(extractor, c.object);
    CPDFByteBuffer output = Buffer("kept ");
    const int outcome = Outcome([&] { stream.GetData(output, c.stopAtImageFilter); });
    if (c.outcome == kDamaged) {
        EXPECT_EQ(outcome, kInvalidPdfFile) << OutcomeName(outcome);
        return;
    }
    if (c.outcome == kStructure) {
        EXPECT_EQ(outcome, kInternalError) << OutcomeName(outcome);
        return;
    }
    ASSERT_EQ(outcome, kCompleted) << OutcomeName(outcome);
    EXPECT_EQ(Text(output), "kept " + c.data);
    std::string left;
    for (int filter : stream.GetFilters())
        left += std::to_string(filter);
    EXPECT_EQ(left, c.filtersLeft);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, StreamData, ::testing::ValuesIn(kStreamCases));

// Each stream beside the same data unfiltered: the decoded stream must give
// the raw one's bytes.
struct CEncoderCase {
    const char* what;
    std::string data;
    std::string filters;
};

const CEncoderCase kEncoderCases[] = {
    {"zlib level 1, 2 MiB of text", R"("repeat": ["PDF page content 0 0 m 100 100 l S ", 60000])",
     R"(["FlateDecode"], "level": 1)"},
    {"zlib level 9, 1.5 MiB of random bytes", R"("random": [7, 1572864])", R"(["FlateDecode"], "level": 9)"},
    {"zlib level 9, a short text", R"("data": "BT /F1 12 Tf (short) Tj ET")", R"(["FlateDecode"], "level": 9)"},
    {"our LZW, its table filled and cleared again and again", R"("random": [11, 300000])", R"(["LZWDecode"])"},
    {"our LZW over text", R"("repeat": ["abcdefghij0123456789 The quick brown fox ", 3000])", R"(["LZWDecode"])"},
    {"ASCII85 over our LZW", R"("random": [13, 20000])", R"(["ASCII85Decode", "LZWDecode"])"},
};

TEST(StreamData, DecodesWhatIndependentEncodersWrote)
{
    const std::filesystem::path folder = Folder("Encoders");
    // Ghostscript's LZWEncode filter over words and binary bytes.
    std::string source;
    for (int i = 0; i < 40000; ++i)
        source += std::string(i % 3 ? "alpha beta " : "gamma\x01\xFF ", i % 3 ? 11 : 8);
    WriteFile(folder / "source.bin", source);
    const std::string in = (folder / "source.bin").string();
    const std::string out = (folder / "source.lzw").string();
    ASSERT_TRUE(RunCommand("gs -q -dNODISPLAY -dBATCH -dNOPAUSE -dSAFER --permit-file-read=" + in + " --permit-file-write=" +
                    out + " -c \"/src (" + in + ") (r) file def /dst (" + out +
                    ") (w) file /LZWEncode filter def /buf 65536 string def "
                    "{ src buf readstring exch dst exch writestring not { exit } if } loop dst closefile quit\""));

    std::string objects = BasePage() + ",{\"num\": 10, \"file\": " + Json(out) +
                          ", \"filters\": [\"LZWDecode\"], \"pre_encoded\": 1}";
    int num = 20;
    for (const CEncoderCase& c : kEncoderCases) {
        objects += ",{\"num\": " + std::to_string(num) + ", " + c.data + ", \"filters\": " + c.filters + "}";
        objects += ",{\"num\": " + std::to_string(num + 1) + ", " + c.data + "}";
        num += 2;
    }
    ASSERT_TRUE(MakePdfFiles(folder, "[" + File("encoders.pdf", objects) + "]"));
    ASSERT_TRUE(QpdfAccepts(folder / "encoders.pdf"));

    NObj::CPtr<CPDFTextExtractor> extractor = OpenedDocument(folder / "encoders.pdf");
    CPDFByteBuffer decoded;
    CPDFStreamObject(extractor, 10).GetData(decoded, false);
    EXPECT_TRUE(Text(decoded) == source) << "Ghostscript's LZWEncode: " << decoded.Size() << " of " << source.size();
    num = 20;
    for (const CEncoderCase& c : kEncoderCases) {
        CPDFByteBuffer filtered;
        CPDFByteBuffer raw;
        CPDFStreamObject(extractor, num).GetData(filtered, false);
        CPDFStreamObject(extractor, num + 1).GetData(raw, false);
        EXPECT_GT(raw.Size(), 0) << c.what;
        EXPECT_TRUE(Text(filtered) == Text(raw)) << c.what << ": " << filtered.Size() << " of " << raw.Size();
        // qpdf decodes our encoders' output to the same bytes.
        EXPECT_TRUE(CommandOutput("qpdf --show-object=" + std::to_string(num) + " --filtered-stream-data '" +
                                  (folder / "encoders.pdf").string() + "'") == Text(raw))
            << c.what;
        num += 2;
    }
}

TEST(StreamData, AFlateBombEndsAsDamageInBoundedMemory)
{
    const std::filesystem::path folder = Folder("Bomb");
    // 4 GiB of zeros in a few kilobytes: Flate over Flate.
    ASSERT_TRUE(MakePdfFiles(
        folder, "[" +
                    File("bomb.pdf", BasePage() +
                                         R"(,{"num": 10, "zlib_zeros": 4294967296, "filters": ["FlateDecode", )"
                                         R"("FlateDecode"], "pre_encoded": 1, "level": 9})") +
                    "]"));
    EXPECT_LT(std::filesystem::file_size(folder / "bomb.pdf"), 24u << 10);
    const int outcome = InLimitedChild([&] {
        NObj::CPtr<CPDFTextExtractor> extractor = OpenedDocument(folder / "bomb.pdf");
        CPDFByteBuffer output;
        return Outcome([&] { CPDFStreamObject(extractor, 10).GetData(output, false); });
    });
    EXPECT_EQ(outcome, kInvalidPdfFile) << OutcomeName(outcome);
}

TEST(StreamData, DecodersHoldTheirOutputToTheLimit)
{
    // Data already at the limit take nothing more from any decoder.
    const std::string text = "plain text";
    std::string deflated(64, '\0');
    uLongf size = deflated.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
                        reinterpret_cast<const Bytef*>(text.data()), text.size(), 6),
              Z_OK);
    deflated.resize(size);
    std::string lzw;
    const std::string hex = LzwCodes({256, 65, 66, 257});
    for (size_t i = 0; i < hex.size(); i += 2)
        lzw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));

    CPDFByteBuffer target;
    // Room reserved once, so that the decoders' growth moves nothing.
    target.SetBufferSize(kMaxDecodedSize + 4096);
    target.SetSize(kMaxDecodedSize - 1);
    const CPDFByteBuffer ascii85 = Buffer("9jqo^~>");
    const CPDFByteBuffer lzwBytes = Buffer(lzw);
    const CPDFByteBuffer flate = Buffer(deflated);
    EXPECT_FALSE(DecodeASCII85(ascii85, target, 0, ascii85.Size()));
    target.SetSize(kMaxDecodedSize - 1);
    EXPECT_FALSE(DecodeLZW(lzwBytes, target, 0, lzwBytes.Size()));
    target.SetSize(kMaxDecodedSize - 1);
    EXPECT_FALSE(DecodeFlate(flate, target, 0, flate.Size()));
    EXPECT_EQ(target.Size(), kMaxDecodedSize - 1);
    // Below the limit they decode.
    target.SetSize(0);
    EXPECT_TRUE(DecodeFlate(flate, target, 0, flate.Size()));
    EXPECT_EQ(Text(target), text);
}

} // namespace
