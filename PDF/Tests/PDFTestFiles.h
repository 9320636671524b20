#pragma once
// Descriptions for the test-PDF generator, written as JSON: objects,
// streams, incremental updates and breakages (Tools/MakeTestPdf.py).

#include "PDFTestSupport.h"

#include "PDFTextExtractor.h"

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace PDFTesting {

// A JSON string of bytes read as Latin-1.
inline std::string Json(const std::string& text)
{
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            json += escape;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + "\"";
}

// "num 0 obj\nbody\nendobj".
inline std::string Object(int num, const std::string& body)
{
    return "{\"num\": " + std::to_string(num) + ", \"body\": " + Json(body) + "}";
}

// Exactly the text given, for object num.
inline std::string Raw(int num, const std::string& text)
{
    return "{\"num\": " + std::to_string(num) + ", \"raw\": " + Json(text) + "}";
}

// A stream; more adds keys of the generator's stream description.
inline std::string Stream(int num, const std::string& entries, const std::string& data, const std::string& more = "")
{
    return "{\"num\": " + std::to_string(num) + ", \"dict\": " + Json(entries) + ", \"data\": " + Json(data) +
           (more.empty() ? "" : ", " + more) + "}";
}

// Catalog 1, page tree 2 and one letter-sized page 3.
inline std::string BasePage(const std::string& pageEntries = "")
{
    return Object(1, "<< /Type /Catalog /Pages 2 0 R >>") + "," +
           Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>") + "," +
           Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" +
                         (pageEntries.empty() ? "" : " " + pageEntries) + " >>");
}

// The base page with objects 5, 6 and 7 that updates replace.
inline std::string Versioned()
{
    return BasePage() + "," + Object(5, "(five v0)") + "," + Object(6, "(six v0)") + "," + Object(7, "(seven v0)");
}

inline std::string Update(std::initializer_list<std::string> objects, const std::string& freed = "[]")
{
    std::string list;
    for (const std::string& o : objects)
        list += (list.empty() ? "" : ",") + o;
    return "{\"objects\": [" + list + "], \"free\": " + freed + "}";
}

inline std::string Break(const std::string& name)
{
    return "{\"name\": " + Json(name) + "}";
}

inline std::string File(const std::string& name, const std::string& objects, const std::string& updates = "",
                        const std::string& breakage = "", const std::string& more = "")
{
    std::string json = "{\"out\": " + Json(name) + ", \"objects\": [" + objects + "], \"updates\": [" + updates + "]";
    if (!breakage.empty())
        json += ", \"break\": " + breakage;
    if (!more.empty())
        json += ", " + more;
    return json + "}";
}

// The own reader with the file open, its page tree walked, at the resolution.
inline NObj::CPtr<CPDFTextExtractor> OpenedReader(const std::filesystem::path& path, double resolution = 300)
{
    NObj::CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
    reader->SetResolution(resolution);
    reader->Open(Path(path), nullptr);
    return reader;
}

// The own reader over the file, its cross-reference chain read.
inline NObj::CPtr<CPDFTextExtractor> OpenedDocument(const std::filesystem::path& path)
{
    NObj::CPtr<CPDFTextExtractor> extractor = new CPDFTextExtractor;
    extractor->LoadDocument(Path(path));
    return extractor;
}

// The bytes of every string a content stream shows: literal strings with
// their escapes, and hexadecimal strings.
inline std::vector<std::string> ShownStrings(const std::string& content)
{
    std::vector<std::string> strings;
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '(') {
            std::string s;
            int depth = 1;
            for (++i; i < content.size(); ++i) {
                char c = content[i];
                if (c == '\\' && i + 1 < content.size()) {
                    c = content[++i];
                    if (c >= '0' && c <= '7') {
                        int value = 0;
                        for (int k = 0; k < 3 && i < content.size() && content[i] >= '0' && content[i] <= '7'; ++k)
                            value = value * 8 + (content[i++] - '0');
                        --i;
                        s += static_cast<char>(value);
                        continue;
                    }
                    const std::string escapes = "n\nr\rt\tb\bf\f";
                    const size_t e = escapes.find(c);
                    s += e != std::string::npos && e % 2 == 0 ? escapes[e + 1] : c;
                    continue;
                }
                if (c == '(')
                    ++depth;
                if (c == ')' && --depth == 0)
                    break;
                s += c;
            }
            strings.push_back(s);
        } else if (content[i] == '<' && i + 1 < content.size() && content[i + 1] == '<') {
            ++i;
        } else if (content[i] == '<') {
            const size_t end = content.find('>', i);
            std::string digits;
            for (size_t k = i + 1; k < end; ++k)
                if (std::isxdigit(static_cast<unsigned char>(content[k])))
                    digits += content[k];
            std::string s;
            for (size_t k = 0; k + 1 < digits.size(); k += 2)
                s += static_cast<char>(std::stoi(digits.substr(k, 2), nullptr, 16));
            strings.push_back(s);
            i = end;
        }
    }
    return strings;
}

// The object number that the key of the object's dictionary refers to; 0
// when there is none.
inline int FindValueReference(CPDFTextExtractor& extractor, int object, const char* key)
{
    CPDFByteBuffer bytes;
    if (!extractor.ReadObject(bytes, object, true))
        return 0;
    CPDFDictionary dictionary;
    if (ReadDictionary(bytes, dictionary, 0) < 0)
        return 0;
    const CPDFValueSpan* span = dictionary.Find(key);
    int pos = span ? span->first : 0;
    int number = 0;
    return span && ReadReference(bytes, pos, number) ? number : 0;
}

// Text as a JSON string of \u escapes.
inline std::string JsonText(const std::u16string& text)
{
    std::string json = "\"";
    char escape[8];
    for (char16_t unit : text) {
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
        json += escape;
    }
    return json + "\"";
}

} // namespace PDFTesting
