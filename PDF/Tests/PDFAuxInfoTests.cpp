// Auxiliary information: the stored form, byte for byte and across
// versions, corrupt sections, turning with the page image, and objects that
// were never loaded.

#include "PDFAuxInfoImpl.h"
#include "PDFTestSupport.h"

#include "ArchiveBytes.h"
#include "File.h"
#include "LibraryMessages.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

using namespace PDFTesting;
using NObj::CArchive;
using NObj::CArray;
using NObj::CCheckException;
using NObj::CInternalError;
using NObj::CPoint;
using NObj::CPtr;
using NObj::CSize;
using NObj::Testing::Caught;

namespace {

std::string Fixture(const char* name)
{
    return ReadFile(std::filesystem::path(TEST_DATA_DIR) / name);
}

std::string Bytes(const CArchiveBytes& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.Data()), size_t(bytes.Size()));
}

CArchiveBytes ToArchiveBytes(const std::string& text)
{
    CArchiveBytes bytes;
    for (char c : text)
        bytes.Add(uint8_t(c));
    return bytes;
}

std::string Store(NObj::IObject& object)
{
    return Bytes(StoreToBytes([&](CArchive& archive) { object.Serialize(archive); }));
}

CPtr<CPDFAuxInfoImpl> Load(const std::string& bytes)
{
    CPtr<CPDFAuxInfoImpl> aux = NObj::CreateObject<CPDFAuxInfoImpl>(u"PDFAuxInfoPropertyName");
    LoadFromBytes(ToArchiveBytes(bytes), [&](CArchive& archive) { aux->Serialize(archive); });
    return aux;
}

// A section as the objects write it: the length, then the version and body.
std::string Section(int version, const std::function<void(CArchive&)>& body)
{
    const CArchiveBytes inner = StoreToBytes([&](CArchive& archive) {
        archive.WriteSmallValue(version);
        body(archive);
    });
    return Bytes(StoreToBytes([&](CArchive& archive) {
        archive.WriteSmallValue(inner.Size());
        archive.Write(inner.Data(), inner.Size());
    }));
}

void Raw(CArchive& archive, const std::string& bytes)
{
    archive.Write(bytes.data(), int(bytes.size()));
}

CArray<CPDFAuxCharInfo> Chars(std::initializer_list<CPDFAuxCharInfo> list)
{
    CArray<CPDFAuxCharInfo> chars;
    for (const CPDFAuxCharInfo& c : list)
        chars.Add(c);
    return chars;
}

// One picture, one font and one string of two characters on a 612 x 792
// page: the content of Data/AuxInfo.bin.
CPtr<CPDFAuxInfoImpl> SmallAuxInfo()
{
    CPtr<IPDFPicture> picture = new CPDFPictureImpl(40, 30, 2, {10, 20}, {50, 20}, {10, 50}, {50, 50});
    CPtr<IPDFFont> font = new CPDFFontImpl(7, 1, 2, 4);
    CPtr<IPDFStringInfo> string = new CPDFStringInfoImpl(
        Chars({{u'H', 0x08, 12, 7, 100, 200}, {u'i', 0x10, 12, 7, 110, 200}}), 0x40);
    CArray<IPDFPicture*> pictures;
    pictures.Add(picture);
    CArray<IPDFFont*> fonts;
    fonts.Add(font);
    CArray<IPDFStringInfo*> strings;
    strings.Add(string);
    return new CPDFAuxInfoImpl(pictures, fonts, strings, 612, 792);
}

std::vector<CPoint> Corners(const IPDFPicture& p)
{
    return {p.GetTopLeft(), p.GetTopRight(), p.GetBottomLeft(), p.GetBottomRight()};
}

std::vector<CPDFAuxCharInfo> AllChars(const IPDFStringInfo& s)
{
    std::vector<CPDFAuxCharInfo> out(size_t(s.GetCount()));
    for (int i = 0; i < s.GetCount(); ++i)
        s.GetChar(i, out[size_t(i)]);
    return out;
}

void ExpectEqual(const IPDFAuxInfo& a, const IPDFAuxInfo& b)
{
    EXPECT_EQ(a.GetAttributes(), b.GetAttributes());
    EXPECT_EQ(a.GetPageSize(), b.GetPageSize());
    ASSERT_EQ(a.GetPictures()->Size(), b.GetPictures()->Size());
    for (int i = 0; i < a.GetPictures()->Size(); ++i) {
        const IPDFPicture& p = *a.GetPictures()->GetAt(i);
        const IPDFPicture& q = *b.GetPictures()->GetAt(i);
        EXPECT_EQ(p.GetAttributes(), q.GetAttributes());
        EXPECT_EQ(p.GetSize(), q.GetSize());
        EXPECT_EQ(Corners(p), Corners(q));
    }
    ASSERT_EQ(a.GetFonts()->Size(), b.GetFonts()->Size());
    for (int i = 0; i < a.GetFonts()->Size(); ++i) {
        const IPDFFont& f = *a.GetFonts()->GetAt(i);
        const IPDFFont& g = *b.GetFonts()->GetAt(i);
        EXPECT_EQ(f.GetAttributes(), g.GetAttributes());
        EXPECT_EQ(f.GetObjectNumber(), g.GetObjectNumber());
        EXPECT_EQ(f.GetKind(), g.GetKind());
        EXPECT_EQ(f.GetEncoding(), g.GetEncoding());
    }
    ASSERT_EQ(a.GetStringsInfo()->Size(), b.GetStringsInfo()->Size());
    for (int i = 0; i < a.GetStringsInfo()->Size(); ++i) {
        EXPECT_EQ(a.GetStringsInfo()->GetAt(i)->GetAttributes(), b.GetStringsInfo()->GetAt(i)->GetAttributes());
        EXPECT_EQ(AllChars(*a.GetStringsInfo()->GetAt(i)), AllChars(*b.GetStringsInfo()->GetAt(i)));
    }
    CPDFDocumentStrings s, t;
    a.GetDocumentStrings(s);
    b.GetDocumentStrings(t);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.texts[i], t.texts[i]);
}

// The aux info body of Data/AuxInfo.bin without its texts, as a version 1
// writer gave it.
void WriteSmallBodyWithoutTexts(CArchive& archive)
{
    const CPtr<CPDFAuxInfoImpl> aux = SmallAuxInfo();
    archive << int32_t(0);
    for (NObj::IObject* item : {static_cast<NObj::IObject*>(aux->GetPictures()->GetAt(0)),
                                static_cast<NObj::IObject*>(aux->GetFonts()->GetAt(0)),
                                static_cast<NObj::IObject*>(aux->GetStringsInfo()->GetAt(0))}) {
        archive.WriteSmallValue(1);
        item->Serialize(archive);
    }
    archive << int32_t(612) << int32_t(792);
}

TEST(AuxInfo, StoredFormMatchesTheFixture)
{
    EXPECT_EQ(Store(*SmallAuxInfo()), Fixture("AuxInfo.bin"));
    ExpectEqual(*Load(Fixture("AuxInfo.bin")), *SmallAuxInfo());
}

TEST(AuxInfo, StoredAndLoadedKeepsEverything)
{
    CPtr<CPDFAuxInfoImpl> aux = SmallAuxInfo();
    aux->SetAttributes(~0, 0x11);
    CPDFDocumentStrings texts;
    texts.texts[0] = u"Title";
    texts.texts[3] = u"Šalčininkai";
    aux->SetDocumentStrings(texts);
    CPtr<CPDFAuxInfoImpl> loaded = Load(Store(*aux));
    ExpectEqual(*loaded, *aux);
    // The builder's aux info has four empty texts, and they stay empty.
    CPDFDocumentStrings empty;
    Load(Store(*SmallAuxInfo()))->GetDocumentStrings(empty);
    for (const NObj::CUnicodeString& text : empty.texts)
        EXPECT_TRUE(text.IsEmpty());
}

TEST(AuxInfo, OlderAndNewerSectionsLoad)
{
    // Version 1 has no texts.
    CPtr<CPDFAuxInfoImpl> older = Load(Section(1, WriteSmallBodyWithoutTexts));
    ExpectEqual(*older, *SmallAuxInfo());
    // A newer writer's extra bytes, in the aux info and in an item, are skipped.
    const std::string newerFont = Section(2, [](CArchive& archive) {
        archive << int32_t(4);
        archive.WriteSmallValue(7);
        archive.WriteSmallValue(1);
        archive.WriteSmallValue(2);
        archive << int32_t(-1) << 3.5;
    });
    CPtr<CPDFAuxInfoImpl> newer = Load(Section(3, [&](CArchive& archive) {
        archive << int32_t(0);
        archive.WriteSmallValue(0);
        archive.WriteSmallValue(1);
        Raw(archive, newerFont);
        archive.WriteSmallValue(0);
        archive << int32_t(100) << int32_t(200);
        for (int i = 0; i < 4; ++i)
            archive << NObj::CUnicodeString(u"t");
        archive << int32_t(12345) << NObj::CUnicodeString(u"more");
    }));
    EXPECT_EQ(newer->GetPageSize(), CSize(100, 200));
    ASSERT_EQ(newer->GetFonts()->Size(), 1);
    EXPECT_EQ(newer->GetFonts()->GetAt(0)->GetEncoding(), 2);
    CPDFDocumentStrings texts;
    newer->GetDocumentStrings(texts);
    EXPECT_EQ(texts.texts[3], NObj::CUnicodeString(u"t"));
}

struct CCorruptCase {
    const char* what;
    std::function<std::string()> bytes;
};

std::string StringInfoWithCount(int32_t count)
{
    return Section(2, [count](CArchive& archive) {
        archive << int32_t(0);
        archive.WriteSmallValue(0);
        archive.WriteSmallValue(0);
        archive.WriteSmallValue(1);
        Raw(archive, Section(1, [count](CArchive& s) { s << int32_t(0) << count; }));
        archive << int32_t(1) << int32_t(1);
    });
}

std::string PictureWithDroppedCount(int32_t count)
{
    return Section(2, [count](CArchive& archive) {
        archive << int32_t(0);
        archive.WriteSmallValue(1);
        Raw(archive, Section(1, [count](CArchive& s) { s << int32_t(0) << int32_t(1) << int32_t(1) << count; }));
        archive.WriteSmallValue(0);
        archive.WriteSmallValue(0);
        archive << int32_t(1) << int32_t(1);
    });
}

const CCorruptCase kCorruptCases[] = {
    {"2^31 character records", [] { return StringInfoWithCount(INT_MIN); }},
    {"2^31 - 1 character records", [] { return StringInfoWithCount(INT_MAX); }},
    {"more character records than bytes", [] { return StringInfoWithCount(3); }},
    {"negative dropped picture array", [] { return PictureWithDroppedCount(-1); }},
    {"huge dropped picture array", [] { return PictureWithDroppedCount(INT_MAX); }},
    {"2^31 - 1 pictures",
     [] {
         return Section(2, [](CArchive& archive) {
             archive << int32_t(0);
             archive.WriteSmallValue(INT_MAX);
         });
     }},
    {"a section longer than the data",
     [] {
         return Bytes(StoreToBytes([](CArchive& archive) {
             archive.WriteSmallValue(INT_MAX);
             archive.WriteSmallValue(2);
         }));
     }},
    {"a negative section length",
     [] { return Bytes(StoreToBytes([](CArchive& archive) { archive.WriteSmallValue(-5); })); }},
    {"a truncated body", [] { return Fixture("AuxInfo.bin").substr(0, 40); }},
};

TEST(AuxInfo, CorruptSectionsAreBadArchivesOfTheirFile)
{
    const std::filesystem::path path = Folder("AuxInfo") / "corrupt.bin";
    for (const CCorruptCase& c : kCorruptCases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.bytes());
        NObj::CFile file(Path(path), NObj::ofRead);
        CArchive archive(&file, CArchive::load);
        CPtr<CPDFAuxInfoImpl> aux = new CPDFAuxInfoImpl;
        auto caught = Caught<CCheckException>([&] { aux->Serialize(archive); });
        ASSERT_TRUE(caught);
        EXPECT_EQ(&caught->Error(), &NObj::ERR_BAD_ARCHIVE);
        EXPECT_EQ(caught->Param(0), Path(path));
        // Still not loaded.
        EXPECT_TRUE(Caught<CInternalError>([&] { aux->OnTransformed(nullptr, 0, 0); }));
    }
}

struct CTurnCase {
    int rotation;
    int flags;
    CSize size;
    CPoint point;
};

const CTurnCase kTurnCases[] = {
    {0, 0, {100, 200}, {10, 20}},
    {1, 0, {200, 100}, {180, 10}},
    {2, 0, {200, 100}, {20, 90}},
    {3, 0, {100, 200}, {90, 180}},
    {0, 2, {100, 200}, {90, 20}},
    // Mirrored after the turn, across the turned page.
    {1, 2, {200, 100}, {20, 10}},
    // Only bit 1 mirrors.
    {0, 1, {100, 200}, {10, 20}},
};

TEST(AuxInfo, CornersAndCharactersTurnWithThePage)
{
    for (const CTurnCase& c : kTurnCases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " flags " << c.flags);
        CPtr<IPDFPicture> picture = new CPDFPictureImpl(5, 6, 1, {10, 20}, {10, 20}, {10, 20}, {10, 20});
        CPtr<IPDFStringInfo> string = new CPDFStringInfoImpl(Chars({{u'x', 0, 3, 1, 10, 20}}), 0);
        CArray<IPDFPicture*> pictures;
        pictures.Add(picture);
        CArray<IPDFStringInfo*> strings;
        strings.Add(string);
        CPtr<CPDFAuxInfoImpl> aux = new CPDFAuxInfoImpl(pictures, {}, strings, 100, 200);
        aux->OnTransformed(nullptr, c.rotation, c.flags);
        EXPECT_EQ(aux->GetPageSize(), c.size);
        EXPECT_EQ(Corners(*picture), std::vector<CPoint>(4, c.point));
        CPDFAuxCharInfo info;
        string->GetChar(0, info);
        EXPECT_EQ(CPoint(info.x, info.y), c.point);
        EXPECT_EQ(info.size, 3);
        EXPECT_EQ(picture->GetSize(), CSize(5, 6));
    }
    // A point far off the page, as a damaged stored page may hold, stops at
    // the largest coordinate instead of running over.
    CPtr<IPDFStringInfo> far = new CPDFStringInfoImpl(Chars({{u'x', 0, 3, 1, INT_MIN + 1, -20}}), 0);
    CArray<IPDFStringInfo*> strings;
    strings.Add(far);
    CPtr<CPDFAuxInfoImpl> aux = new CPDFAuxInfoImpl({}, {}, strings, 100, 200);
    aux->OnTransformed(nullptr, 3, 0);
    CPDFAuxCharInfo info;
    far->GetChar(0, info);
    EXPECT_EQ(CPoint(info.x, info.y), CPoint(INT_MAX, 220));
}

TEST(AuxInfo, UnloadedObjectsAndBadIndexesAreInternalErrors)
{
    CPtr<CPDFAuxInfoImpl> aux = NObj::CreateObject<CPDFAuxInfoImpl>(u"PDFAuxInfoPropertyName");
    EXPECT_TRUE(Caught<CInternalError>([&] { aux->OnTransformed(nullptr, 1, 0); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { Store(*aux); }));
    // The collections are there, empty.
    EXPECT_EQ(aux->GetPictures()->Size(), 0);
    EXPECT_EQ(aux->GetPageSize(), CSize(0, 0));

    CPtr<CPDFPictureImpl> picture = new CPDFPictureImpl;
    CPtr<CPDFFontImpl> font = new CPDFFontImpl;
    CPtr<CPDFStringInfoImpl> string = new CPDFStringInfoImpl;
    CPDFAuxCharInfo info;
    const std::vector<std::function<void()>> unloaded = {
        [&] { picture->GetSize(); },        [&] { picture->GetTopLeft(); },
        [&] { picture->GetBottomRight(); }, [&] { font->GetObjectNumber(); },
        [&] { font->GetKind(); },           [&] { font->GetEncoding(); },
        [&] { string->GetCount(); },        [&] { string->GetChar(0, info); },
        [&] { Store(*picture); },
    };
    for (const auto& call : unloaded)
        EXPECT_TRUE(Caught<CInternalError>(call));
    EXPECT_EQ(font->GetAttributes(), 0);

    CPtr<CPDFAuxInfoImpl> small = SmallAuxInfo();
    const IPDFStringInfo& chars = *small->GetStringsInfo()->GetAt(0);
    const std::vector<std::function<void()>> outside = {
        [&] { small->GetPictures()->GetAt(1); },    [&] { small->GetFonts()->GetAt(-1); },
        [&] { small->GetStringsInfo()->GetAt(1); }, [&] { chars.GetChar(2, info); },
        [&] { chars.GetChar(-1, info); },           [&] { small->OnTransformed(nullptr, 4, 0); },
    };
    for (const auto& call : outside)
        EXPECT_TRUE(Caught<CInternalError>(call));
}

} // namespace
