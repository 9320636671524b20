#pragma once
// Descriptions for the test-PDF generator, written as JSON: objects,
// streams, incremental updates and breakages (Tools/MakeTestPdf.py).

#include "PDFTestSupport.h"

#include "PDFTextExtractor.h"

#include <cstdio>
#include <initializer_list>
#include <string>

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

// The own reader over the file, its cross-reference chain read.
inline NObj::CPtr<CPDFTextExtractor> OpenedDocument(const std::filesystem::path& path)
{
    NObj::CPtr<CPDFTextExtractor> extractor = new CPDFTextExtractor;
    extractor->LoadDocument(Path(path));
    return extractor;
}

} // namespace PDFTesting
