#include "PDFAuxInfoImpl.h"

#include "PDFMessages.h"

#include "ArchiveBytes.h"
#include "LibraryMessages.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>

using NObj::CArchive;
using NObj::CArray;
using NObj::CPoint;
using NObj::CPtr;

namespace {

const NObj::CObjectClassRegistration<CPDFAuxInfoImpl> g_registerAuxInfo(u"PDFAuxInfoPropertyName");

const int kAuxInfoVersion = 2;
const int kPictureVersion = 1;
const int kFontVersion = 1;
const int kStringInfoVersion = 1;
// int16 unit, then int32 flags, size, font, x and y.
const int kCharRecordBytes = 22;

void StoreSection(CArchive& archive, int version, const std::function<void(CArchive&)>& body)
{
    const CArchiveBytes bytes = StoreToBytes([&](CArchive& section) {
        section.SerializeVersion(version);
        body(section);
    });
    archive.WriteSmallValue(bytes.Size());
    archive.Write(bytes.Data(), bytes.Size());
}

// body receives the section's own archive and the version it was written
// with; a newer writer's extra bytes stay unread. A damaged section is
// reported under the name of the archive it came from.
void LoadSection(CArchive& archive, int current, const std::function<void(CArchive&, int)>& body)
{
    const CArchiveBytes bytes = ReadBytes(archive, archive.ReadSmallValue());
    try {
        LoadFromBytes(bytes, [&](CArchive& section) { body(section, section.SerializeVersion(current)); });
    } catch (NObj::CCheckException* e) {
        if (&e->Error() != &NObj::ERR_BAD_ARCHIVE)
            throw;
        e->Delete();
        archive.ThrowBadArchive();
    }
}

void SerializePoint(CArchive& archive, CPoint& point)
{
    archive.Serialize(point.x);
    archive.Serialize(point.y);
}

template <class I>
void StoreCollection(CArchive& archive, const CPDFCollectionImpl<I>& items)
{
    archive.WriteSmallValue(items.Size());
    for (int i = 0; i < items.Size(); ++i)
        items.GetAt(i)->Serialize(archive);
}

template <class I, class Impl>
void LoadCollection(CArchive& archive, CPDFCollectionImpl<I>& items)
{
    // Every item is a section of at least one byte.
    const int count = CheckedCount(archive, archive.ReadSmallValue());
    items.RemoveAll();
    for (int i = 0; i < count; ++i) {
        CPtr<Impl> item = new Impl;
        item->Serialize(archive);
        items.Add(item);
    }
}

// size - v; a stored point far off any page saturates rather than overflows.
int Reflected(int size, int v)
{
    return static_cast<int>(std::clamp<int64_t>(int64_t{size} - v, INT32_MIN, INT32_MAX));
}

// Where a rotation takes a point of the page before it turned; width and
// height are the page's after the turn.
CPoint Turned(CPoint p, int rotation, bool mirror, int width, int height)
{
    CPoint q = p;
    switch (rotation) {
    case 1:
        q = CPoint(Reflected(width, p.y), p.x);
        break;
    case 2:
        q = CPoint(p.y, Reflected(height, p.x));
        break;
    case 3:
        q = CPoint(Reflected(width, p.x), Reflected(height, p.y));
        break;
    }
    if (mirror)
        q.x = Reflected(width, q.x);
    return q;
}

} // namespace

// ---------------------------------------------------------------- collections

template <class I>
CPDFCollectionImpl<I>::CPDFCollectionImpl(const CArray<I*>& items)
{
    for (I* item : items)
        Add(item);
}

template <class I>
I* CPDFCollectionImpl<I>::GetAt(int index) const
{
    PDF_REQUIRE(index >= 0 && index < m_items.Size());
    return m_items[index];
}

template class CPDFCollectionImpl<IPDFPicture>;
template class CPDFCollectionImpl<IPDFFont>;
template class CPDFCollectionImpl<IPDFStringInfo>;

// ---------------------------------------------------------------- pictures

CPDFPictureImpl::CPDFPictureImpl(int width, int height, int attributes, CPoint topLeft, CPoint topRight,
                                 CPoint bottomLeft, CPoint bottomRight)
    : m_width(width), m_height(height), m_corners{topLeft, topRight, bottomLeft, bottomRight}, m_initialised(true)
{
    m_attributes = attributes;
}

void CPDFPictureImpl::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        PDF_REQUIRE(m_initialised);
        StoreSection(archive, kPictureVersion, [this](CArchive& section) {
            section << m_attributes << m_width << m_height << int32_t(0);
            for (CPoint& corner : m_corners)
                SerializePoint(section, corner);
        });
        return;
    }
    CPDFPictureImpl loaded;
    LoadSection(archive, kPictureVersion, [&loaded](CArchive& section, int version) {
        section >> loaded.m_attributes >> loaded.m_width >> loaded.m_height;
        if (version <= 1) {
            // An array of eight-byte records that nothing reads any more.
            int32_t count = 0;
            section >> count;
            ReadBytes(section, CheckedCount(section, int64_t(count) * 8));
        }
        for (CPoint& corner : loaded.m_corners)
            SerializePoint(section, corner);
    });
    m_attributes = loaded.m_attributes;
    m_width = loaded.m_width;
    m_height = loaded.m_height;
    std::copy(std::begin(loaded.m_corners), std::end(loaded.m_corners), m_corners);
    m_initialised = true;
}

NObj::CSize CPDFPictureImpl::GetSize() const
{
    PDF_REQUIRE(m_initialised);
    return NObj::CSize(m_width, m_height);
}

CPoint CPDFPictureImpl::GetTopLeft() const
{
    PDF_REQUIRE(m_initialised);
    return m_corners[0];
}

CPoint CPDFPictureImpl::GetTopRight() const
{
    PDF_REQUIRE(m_initialised);
    return m_corners[1];
}

CPoint CPDFPictureImpl::GetBottomLeft() const
{
    PDF_REQUIRE(m_initialised);
    return m_corners[2];
}

CPoint CPDFPictureImpl::GetBottomRight() const
{
    PDF_REQUIRE(m_initialised);
    return m_corners[3];
}

// ---------------------------------------------------------------- fonts

CPDFFontImpl::CPDFFontImpl(int objectNumber, int kind, int encoding, int attributes)
    : m_objectNumber(objectNumber), m_kind(kind), m_encoding(encoding), m_initialised(true)
{
    m_attributes = attributes;
}

void CPDFFontImpl::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        PDF_REQUIRE(m_initialised);
        StoreSection(archive, kFontVersion, [this](CArchive& section) {
            section << m_attributes;
            section.WriteSmallValue(m_objectNumber);
            section.WriteSmallValue(m_kind);
            section.WriteSmallValue(m_encoding);
        });
        return;
    }
    CPDFFontImpl loaded;
    LoadSection(archive, kFontVersion, [&loaded](CArchive& section, int) {
        section >> loaded.m_attributes;
        loaded.m_objectNumber = section.ReadSmallValue();
        loaded.m_kind = section.ReadSmallValue();
        loaded.m_encoding = section.ReadSmallValue();
    });
    *this = loaded;
    m_initialised = true;
}

int CPDFFontImpl::GetObjectNumber() const
{
    PDF_REQUIRE(m_initialised);
    return m_objectNumber;
}

int CPDFFontImpl::GetKind() const
{
    PDF_REQUIRE(m_initialised);
    return m_kind;
}

int CPDFFontImpl::GetEncoding() const
{
    PDF_REQUIRE(m_initialised);
    return m_encoding;
}

// ---------------------------------------------------------------- strings

CPDFStringInfoImpl::CPDFStringInfoImpl(const CArray<CPDFAuxCharInfo>& characters, int attributes)
    : m_characters(characters), m_initialised(true)
{
    m_attributes = attributes;
}

void CPDFStringInfoImpl::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        PDF_REQUIRE(m_initialised);
        StoreSection(archive, kStringInfoVersion, [this](CArchive& section) {
            section << m_attributes << int32_t(m_characters.Size());
            for (const CPDFAuxCharInfo& c : m_characters)
                section << c.unit << c.flags << c.size << c.font << c.x << c.y;
        });
        return;
    }
    int32_t attributes = 0;
    CArray<CPDFAuxCharInfo> characters;
    LoadSection(archive, kStringInfoVersion, [&](CArchive& section, int) {
        int32_t count = 0;
        section >> attributes >> count;
        CheckedCount(section, int64_t(count) * kCharRecordBytes);
        characters.SetBufferSize(count);
        for (int i = 0; i < count; ++i) {
            CPDFAuxCharInfo c;
            section >> c.unit >> c.flags >> c.size >> c.font >> c.x >> c.y;
            characters.Add(c);
        }
    });
    m_attributes = attributes;
    m_characters = characters;
    m_initialised = true;
}

int CPDFStringInfoImpl::GetCount() const
{
    PDF_REQUIRE(m_initialised);
    return m_characters.Size();
}

void CPDFStringInfoImpl::GetChar(int index, CPDFAuxCharInfo& out) const
{
    PDF_REQUIRE(m_initialised);
    PDF_REQUIRE(index >= 0 && index < m_characters.Size());
    out = m_characters[index];
}

// ---------------------------------------------------------------- aux info

CPDFAuxInfoImpl::CPDFAuxInfoImpl()
    : m_pictures(new CPDFPicturesImpl), m_fonts(new CPDFFontsImpl), m_stringsInfo(new CPDFStringsInfoImpl)
{
}

CPDFAuxInfoImpl::CPDFAuxInfoImpl(const CArray<IPDFPicture*>& pictures, const CArray<IPDFFont*>& fonts,
                                 const CArray<IPDFStringInfo*>& stringsInfo, int width, int height)
    : m_pictures(new CPDFPicturesImpl(pictures)), m_fonts(new CPDFFontsImpl(fonts)),
      m_stringsInfo(new CPDFStringsInfoImpl(stringsInfo)), m_width(width), m_height(height), m_initialised(true)
{
}

void CPDFAuxInfoImpl::SetPageSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void CPDFAuxInfoImpl::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        PDF_REQUIRE(m_initialised);
        StoreSection(archive, kAuxInfoVersion, [this](CArchive& section) {
            section << m_attributes;
            StoreCollection(section, *m_pictures);
            StoreCollection(section, *m_fonts);
            StoreCollection(section, *m_stringsInfo);
            section << m_width << m_height;
            for (const NObj::CUnicodeString& text : m_documentStrings.texts)
                section << text;
        });
        return;
    }
    int32_t attributes = 0;
    int32_t width = 0;
    int32_t height = 0;
    CPtr<CPDFPicturesImpl> pictures = new CPDFPicturesImpl;
    CPtr<CPDFFontsImpl> fonts = new CPDFFontsImpl;
    CPtr<CPDFStringsInfoImpl> stringsInfo = new CPDFStringsInfoImpl;
    CPDFDocumentStrings documentStrings;
    LoadSection(archive, kAuxInfoVersion, [&](CArchive& section, int version) {
        section >> attributes;
        LoadCollection<IPDFPicture, CPDFPictureImpl>(section, *pictures);
        LoadCollection<IPDFFont, CPDFFontImpl>(section, *fonts);
        LoadCollection<IPDFStringInfo, CPDFStringInfoImpl>(section, *stringsInfo);
        section >> width >> height;
        if (version >= 2) {
            for (NObj::CUnicodeString& text : documentStrings.texts)
                section >> text;
        }
    });
    m_attributes = attributes;
    m_pictures = pictures;
    m_fonts = fonts;
    m_stringsInfo = stringsInfo;
    m_width = width;
    m_height = height;
    m_documentStrings = documentStrings;
    m_initialised = true;
}

void CPDFAuxInfoImpl::OnTransformed(IImageDocument*, int rotation, int flags)
{
    PDF_REQUIRE(m_initialised);
    PDF_REQUIRE(rotation >= 0 && rotation <= 3);
    if (rotation == 1 || rotation == 2)
        std::swap(m_width, m_height);
    const bool mirror = (flags & 2) != 0;
    for (int i = 0; i < m_pictures->Size(); ++i) {
        auto* picture = dynamic_cast<CPDFPictureImpl*>(m_pictures->GetAt(i));
        PDF_REQUIRE(picture != nullptr);
        for (int corner = 0; corner < 4; ++corner)
            picture->Corners()[corner] = Turned(picture->Corners()[corner], rotation, mirror, m_width, m_height);
    }
    for (int i = 0; i < m_stringsInfo->Size(); ++i) {
        auto* string = dynamic_cast<CPDFStringInfoImpl*>(m_stringsInfo->GetAt(i));
        PDF_REQUIRE(string != nullptr);
        for (CPDFAuxCharInfo& c : string->Characters()) {
            const CPoint p = Turned(CPoint(c.x, c.y), rotation, mirror, m_width, m_height);
            c.x = p.x;
            c.y = p.y;
        }
    }
}
