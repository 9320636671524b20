#pragma once
// The PTD form definition: one page of a paper form as the form designer
// describes it. The reader gives the page's resolution, its image as a
// temporary file, its boxes as fields of a page layout, and the text of the
// definition, which the page keeps as it was read.

#include "PTDMessages.h"
#include "PTDNames.h"

#include "XmlDocument.h"

#include "Geometry.h"
#include "UnicodeString.h"

#include <cstdint>

class IBlock;
class ILayout;

// Kinds of page image.
enum : int {
    PTD_IMAGE_EMF = 0,
    PTD_IMAGE_TIFF = 1,
};

class PTDParser {
public:
    virtual ~PTDParser() = default;

    // ERR_CANT_LOAD_PTD_FILE when the file is no acceptable XML; the parser
    // then keeps what it had.
    void Load(const NObj::CUnicodeString& path);
    // The same for a text; the source path becomes "Memory File".
    void LoadXml(const NObj::CUnicodeString& text);

    // The markup of the PTD element.
    NObj::CUnicodeString GetXml() const;
    // As written; the caller judges it.
    int32_t GetResolution() const;
    // The page image written to a new temporary file: TiffImage when the page
    // has one, else Image with its ImageType.
    void GetPageImage(NObj::CUnicodeString& path, int& kind) const;
    // Appends a field for every entry field and checkmark box of the page, in
    // document order; layout must be a CFormLayout. On an error the fields of
    // the items before the failing one stay.
    void ReadBlocks(ILayout* layout) const;

private:
    Xml::CXmlNode page() const;
    bool requireLoaded() const;

    Xml::CXmlDocument m_document;
    bool m_loaded = false;
    NObj::CUnicodeString m_sourcePath;
};

// The attribute of the element at tagPath under the PTD element of a stored
// definition text.
NObj::CUnicodeString GetPTDAttribute(const NObj::CUnicodeString& text, const NObj::CUnicodeString& tagPath,
                                     const NObj::CUnicodeString& attributeName);

// Decodes image text (two hexadecimal digits a byte, either case) into a new
// temporary file and answers its path. ERR_XML_INVALID_IMAGE_SIZE, before
// anything is written, when size is not half the length of the text; a pair
// that is no hexadecimal number raises ERR_XML_INVALID_TAG_VALUE naming tag,
// the element the text comes from.
NObj::CUnicodeString HexToTempFile(const NObj::CUnicodeString& hex, int32_t size,
                                   const char16_t* tag = u"TiffImage");
// The same for the text of element (as GetTagText gives it), decoded straight
// from the document's UTF-8 in one pass.
NObj::CUnicodeString HexTextToTempFile(const Xml::CXmlNode& element, int32_t size,
                                       const char16_t* tag = u"TiffImage");

// A box from a form file becomes the field's one region; an empty one, which
// no field may have, is the file's error (ERR_XML_INVALID_TAG_VALUE naming
// element).
void SetFieldBox(IBlock* block, const NObj::CRect& box, const char16_t* element);
