#pragma once
// The stand-in converter library over our converter program: a document is
// what the program's "/c:info" tells of the file, a page is rendered by its
// "/c:print" when it is first read and served from memory, top row first,
// until it has been read to its end.

#include "PDFToBmpConverter.h"

#include "UnicodeString.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

// Documents and pages now alive; the library may go only at 0.
extern std::atomic<int> LiveConverterObjects;

struct CLiveConverterObject {
    CLiveConverterObject() { ++LiveConverterObjects; }
    ~CLiveConverterObject() { --LiveConverterObjects; }
    CLiveConverterObject(const CLiveConverterObject&) = delete;
    CLiveConverterObject& operator=(const CLiveConverterObject&) = delete;
};

// A page's media box in points and its "Rotate".
struct CConverterPageBox {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    int rotate = 0;
};

class CConverterDocument : public IPDFToBmpADocument {
public:
    // Asks the callback for a password when the file needs one; without
    // one that opens it, ERR_PDF_ENCRYPTED.
    static CConverterDocument* Open(const NObj::CUnicodeString& path, IPDFPasswordCallback* callback);

    NObj::CUnicodeString GetFileName() override { return m_path; }
    int GetPageCount() override { return static_cast<int>(m_boxes.size()); }
    // 300 dpi, native or not.
    void GetPageResolution(int page, bool native, double* x, double* y) override;
    IPDFToBmpAPage* GetPage(int page, double xResolution, double yResolution, int mode, bool toFile) override;
    void GetDocumentStrings(CPDFDocumentStrings& strings) override { strings = m_strings; }

    // The program's options that name the file and, when it has one, the
    // password's input; the input is empty without a password.
    void AddSource(std::vector<std::string>& arguments, std::string& input) const;
    const CConverterPageBox& Box(int page) const { return m_boxes[static_cast<size_t>(page)]; }

private:
    CConverterDocument() = default;
    // False when the file needs a password that was not given or is wrong.
    bool readInfo();

    CLiveConverterObject m_live;
    NObj::CUnicodeString m_path;
    // The document's secret: kept in memory only, given on the program's input.
    std::optional<NObj::CUnicodeString> m_password;
    std::vector<CConverterPageBox> m_boxes;
    CPDFDocumentStrings m_strings;
};

class CConverterPage : public IPDFToBmpAPage {
public:
    CConverterPage(CConverterDocument* document, int page, double xResolution, double yResolution, bool grey);

    NObj::CSize GetSize() override { return m_size; }
    void GetResolution(double* x, double* y) override;
    void GetSampleLayout(int* bitsPerComponent, int* componentsPerPixel) override;
    // The whole picture up to 64 MiB, else 8 MiB.
    int64_t GetChunkSize() override;
    int64_t GetTotalSize() override { return m_rowBytes * m_size.cy; }
    void Start() override;
    void Read(uint8_t* target, int* count) override;

    static constexpr int64_t kWholeLimit = int64_t(64) << 20;
    static constexpr int64_t kChunk = int64_t(8) << 20;

private:
    void render();

    CLiveConverterObject m_live;
    NObj::CPtr<CConverterDocument> m_document;
    int m_page;
    double m_xResolution;
    double m_yResolution;
    bool m_grey;
    NObj::CSize m_size;
    int64_t m_rowBytes = 0;
    std::vector<uint8_t> m_pixels;
    bool m_rendered = false;
    int64_t m_next = 0;
};

// The page's size in pixels at the resolution, turned by its rotation.
NObj::CSize PagePixels(const CConverterPageBox& box, double xResolution, double yResolution);
