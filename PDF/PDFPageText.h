#pragma once
// The text of one page: its strings in points from the top left of the
// page's media box, with the page's box, rotation and resolution. Attached
// to an image document it turns and mirrors with the image, and it is stored
// with the document's properties.

#include "PDFFileString.h"
#include "PDFPageInfo.h"
#include "PDFTransformListener.h"

class CPDFStrings : public IPDFStrings {
public:
    int Size() const override { return m_strings.Size(); }
    IPDFString* GetAt(int index) const override;

    CPDFFileStringArray& Items() { return m_strings; }

private:
    // In the order the page content showed them.
    CPDFFileStringArray m_strings;
};

class CPDFPageText : public IPDFPageText, public CPDFPageInfo, public CPDFTransformListener {
public:
    // The object the class name "PDFTextPropertyName" makes: a zero box and
    // no strings.
    CPDFPageText();
    // The page's rotation, object, box and resolution; not its attributes.
    explicit CPDFPageText(const CPDFPageInfo& page);

    // The version, a reserved word, the rotation, the box and the strings;
    // the resolution and page object are not kept and read back as 0.
    void Serialize(NObj::CArchive& archive) override;

    void TransformText(int kind, bool mirror) override;
    IPDFStrings* GetStrings() const override { return m_strings; }

    // Appends a copy of the string's values, text and attribute bits.
    void AddString(const CPDFFileString& string);

    // The document's rotation codes 0 none, 1 right, 2 left, 3 upside down
    // become quarter turns 0, 1, 3, 2; flags value 2 mirrors.
    void OnTransformed(IImageDocument* document, int rotation, int flags) override;

private:
    int32_t m_reserved = 0;
    NObj::CPtr<CPDFStrings> m_strings;
};
