#pragma once
// The auxiliary information of one page and its items, with their archive
// form. Each object is written as a section: its length as a small value,
// then a nested archive of that many bytes holding its own version and body,
// so that a reader skips what a newer writer added.
//
// Objects made by the empty constructors are not initialised until they are
// loaded; asking one for its values is an internal error.

#include "PDFAuxInfo.h"
#include "PDFTransformListener.h"

#include "PointerArray.h"

// The three collections: each holds a reference to each of its items.
template <class I>
class CPDFCollectionImpl : public IArray<I> {
public:
    CPDFCollectionImpl() = default;
    explicit CPDFCollectionImpl(const NObj::CArray<I*>& items);

    int Size() const override { return m_items.Size(); }
    I* GetAt(int index) const override;

    void Add(I* item) { m_items.Add(NObj::CPtr<I>(item)); }
    void RemoveAll() { m_items.DeleteAll(); }

private:
    NObj::CArray<NObj::CPtr<I>> m_items;
};

using CPDFPicturesImpl = CPDFCollectionImpl<IPDFPicture>;
using CPDFFontsImpl = CPDFCollectionImpl<IPDFFont>;
using CPDFStringsInfoImpl = CPDFCollectionImpl<IPDFStringInfo>;

class CPDFPictureImpl : public IPDFPicture {
public:
    CPDFPictureImpl() = default;
    CPDFPictureImpl(int width, int height, int attributes, NObj::CPoint topLeft, NObj::CPoint topRight,
                    NObj::CPoint bottomLeft, NObj::CPoint bottomRight);

    void Serialize(NObj::CArchive& archive) override;

    NObj::CSize GetSize() const override;
    NObj::CPoint GetTopLeft() const override;
    NObj::CPoint GetTopRight() const override;
    NObj::CPoint GetBottomLeft() const override;
    NObj::CPoint GetBottomRight() const override;

    // The corners, top left, top right, bottom left, bottom right; for
    // turning with the page.
    NObj::CPoint* Corners() { return m_corners; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    NObj::CPoint m_corners[4];
    bool m_initialised = false;
};

class CPDFFontImpl : public IPDFFont {
public:
    CPDFFontImpl() = default;
    CPDFFontImpl(int objectNumber, int kind, int encoding, int attributes);

    void Serialize(NObj::CArchive& archive) override;

    int GetObjectNumber() const override;
    int GetKind() const override;
    int GetEncoding() const override;

private:
    int32_t m_objectNumber = -1;
    int32_t m_kind = 7;
    int32_t m_encoding = 6;
    bool m_initialised = false;
};

class CPDFStringInfoImpl : public IPDFStringInfo {
public:
    CPDFStringInfoImpl() = default;
    CPDFStringInfoImpl(const NObj::CArray<CPDFAuxCharInfo>& characters, int attributes);

    void Serialize(NObj::CArchive& archive) override;

    int GetCount() const override;
    void GetChar(int index, CPDFAuxCharInfo& out) const override;

    // For turning with the page.
    NObj::CArray<CPDFAuxCharInfo>& Characters() { return m_characters; }

private:
    NObj::CArray<CPDFAuxCharInfo> m_characters;
    bool m_initialised = false;
};

class CPDFAuxInfoImpl : public IPDFAuxInfo, public CPDFTransformListener {
public:
    // The object the class name "PDFAuxInfoPropertyName" makes, for loading.
    CPDFAuxInfoImpl();
    // References are added to the items.
    CPDFAuxInfoImpl(const NObj::CArray<IPDFPicture*>& pictures, const NObj::CArray<IPDFFont*>& fonts,
                    const NObj::CArray<IPDFStringInfo*>& stringsInfo, int width, int height);

    void Serialize(NObj::CArchive& archive) override;

    NObj::CSize GetPageSize() const override { return NObj::CSize(m_width, m_height); }
    IPDFPictures* GetPictures() const override { return m_pictures; }
    IPDFFonts* GetFonts() const override { return m_fonts; }
    IPDFStringsInfo* GetStringsInfo() const override { return m_stringsInfo; }
    void GetDocumentStrings(CPDFDocumentStrings& out) const override { out = m_documentStrings; }

    // The converter path replaces what the builder gave.
    void SetPageSize(int width, int height);
    void SetDocumentStrings(const CPDFDocumentStrings& strings) { m_documentStrings = strings; }

    // Corners and character points follow the page image when it turns or
    // is mirrored.
    void OnTransformed(IImageDocument* document, int rotation, int flags) override;

private:
    NObj::CPtr<CPDFPicturesImpl> m_pictures;
    NObj::CPtr<CPDFFontsImpl> m_fonts;
    NObj::CPtr<CPDFStringsInfoImpl> m_stringsInfo;
    CPDFDocumentStrings m_documentStrings;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_initialised = false;
};
