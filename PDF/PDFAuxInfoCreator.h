#pragma once
// Builds a page's auxiliary information from what the page interpretation
// reports: pictures and strings in PDF user space become pixels of the page
// image, and every string and character that a picture drawn later covers
// is marked.

#include "PDFAuxInfoImpl.h"
#include "PDFGeometry.h"

#include "PointerArray.h"

// One UTF-16 unit of shown text, as the page interpretation records it.
struct TPDFCharRecord {
    // The UTF-16 unit in the low 16 bits.
    int code = 0;
    // 0x20: invisible.
    int flags = 0;
    // The object number of the font that showed it.
    int font = 0;
    // The running number of the drawing operation, -1 when none.
    int order = -1;
    // Twentieths of a point.
    double height = 0;
    // The pen position in points of the page's default space.
    double x = 0;
    double y = 0;
};

// The characters of one page string; Build completes the rest.
class CPDFCharList {
public:
    NObj::CArray<TPDFCharRecord> characters;
    // The page string's attribute word, plus the covering bits.
    int32_t attributes = 0;

    // Computed by Build.
    bool computed = false;
    NObj::CRect box;
    int firstOrder = -1;
    int lastOrder = -1;
    NObj::CArray<CPDFAuxCharInfo> info;
};

// String attribute bits that Build adds.
enum : int32_t {
    kStringCoveredWhole = 0x20,
    kStringCoveredPart = 0x40,
    kStringInvisible = 0x80,
};

// Character flags.
enum : int32_t {
    kCharInvisible = 0x20,
    kCharCoveredWhole = 0x08,
    kCharCoveredPart = 0x10,
};

class CPDFAuxInfoCreator {
public:
    CPDFAuxInfoCreator() = default;
    CPDFAuxInfoCreator(const CPDFAuxInfoCreator&) = delete;
    CPDFAuxInfoCreator& operator=(const CPDFAuxInfoCreator&) = delete;

    // placement maps the unit square to user space; attributes 1 inline,
    // 2 masked; order is the drawing operation's running number.
    void AddPicture(int width, int height, const CPDFMatrix& placement, int attributes, int order);
    void AddFont(int objectNumber, int kind, int encoding, int flags);
    // Takes the list over.
    void AddString(CPDFCharList* list);

    // x0, y0, x1, y1: the media box in points; rotation in the image
    // document's codes (0 none, 1 right, 2 left, 3 upside down); width and
    // height: the page image in pixels. Consumes the records: call once.
    NObj::CPtr<IPDFAuxInfo> Build(double x0, double y0, double x1, double y1, double resolution, int rotation,
                                  int width, int height);

    // Points of the media box to pixels of the page image.
    static CPDFMatrix PageMatrix(double x0, double y0, double x1, double y1, double resolution, int rotation);

private:
    struct CPicture {
        int width = 0;
        int height = 0;
        CPDFMatrix placement;
        int attributes = 0;
        int order = 0;
        NObj::CRect box;
    };

    void markCovered(CPDFCharList& string, const NObj::CArray<const CPicture*>& covering) const;

    NObj::CPointerArray<CPicture> m_pictures;
    NObj::CArray<NObj::CPtr<IPDFFont>> m_fonts;
    NObj::CPointerArray<CPDFCharList> m_strings;
};
