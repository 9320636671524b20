#include "DocumentInfo.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

const char* const kInfoProgram = R"PS(
/out (%stdout) (w) file def
/knownoget { 2 copy known { get true } { pop pop false } ifelse } bind def
/PDFPassword where { pop << /PDFPassword PDFPassword >> } { << >> } ifelse
/PDFContext exch .PDFInit def
PDFFile (r) file PDFContext .PDFStream
PDFContext .PDFInfo
out (pages ) writestring dup /NumPages get out exch 20 string cvs writestring out (\n) writestring
[/Title /Author /Subject /Keywords] {
  out (info ) writestring
  1 index exch knownoget { dup type /stringtype eq { out exch writehexstring } { pop } ifelse } if
  out (\n) writestring
} forall
/NumPages get 0 1 3 -1 roll 1 sub {
  out (page ) writestring dup out exch 20 string cvs writestring
  PDFContext exch .PDFPageInfoExt
  dup /MediaBox knownoget not { [0 0 0 0] } if
  { out ( ) writestring out exch 40 string cvs writestring } forall
  out ( ) writestring /Rotate knownoget not { 0 } if out exch 20 string cvs writestring
  out (\n) writestring
} for
out flushfile
)PS";

namespace {

// PDFDocEncoding where it is not Latin-1: 0x18 to 0x1F and 0x80 to 0xA0.
constexpr uint16_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr uint16_t kHigh[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string DocumentTextToUtf8(const std::vector<uint8_t>& bytes)
{
    std::string out;
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            uint32_t c = uint32_t(bytes[i]) << 8 | bytes[i + 1];
            if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
                const uint32_t low = uint32_t(bytes[i + 2]) << 8 | bytes[i + 3];
                if (low >= 0xDC00 && low < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            AppendUtf8(out, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
        }
        return out;
    }
    for (uint8_t b : bytes) {
        if (b >= 0x18 && b <= 0x1F)
            AppendUtf8(out, kLow[b - 0x18]);
        else if (b >= 0x80 && b <= 0xA0)
            AppendUtf8(out, kHigh[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

bool FromHex(const std::string& hex, std::vector<uint8_t>& bytes)
{
    if (hex.size() % 2)
        return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (*end)
            return false;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

std::string ToHex(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

} // namespace

bool MakeDocumentInfo(const std::string& printed, std::string& info)
{
    std::istringstream lines(printed);
    std::string line;
    bool counted = false;
    info.clear();
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "info") {
            std::string hex;
            words >> hex;
            std::vector<uint8_t> bytes;
            if (!FromHex(hex, bytes))
                return false;
            info += "info " + ToHex(DocumentTextToUtf8(bytes)) + "\n";
        } else if (kind == "pages" || kind == "page") {
            counted = counted || kind == "pages";
            info += line + "\n";
        }
    }
    return counted;
}
