// The private records of prepared pages and the access to their pages:
// records written and read back, records of foreign and damaged files read
// as none, page pairs, main pages, orientations and page copies.

#include "PageAccess.h"
#include "PrivateTags.h"

#include "ImageLogTestSupport.h"
#include "PreparedPageSupport.h"

#include "Archive.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

using namespace PreparedPageTesting;
using NObj::CInternalError;
using NObj::CPtr;
using PipeTesting::Caught;

namespace {

constexpr uint16_t kParamsTag = 32950, kSourceTag = 32309, kObjectTag = 32280, kMarkerTag = 32938;
const char* const kMarker = "ClearmontBinarCopyPage";

// An object of a caller: a number and a text.
class CNote : public NObj::IObject {
public:
    int32_t number = 0;
    NObj::CUnicodeString text;
    void Serialize(NObj::CArchive& archive) override
    {
        archive.SerializeVersion(1);
        archive.Serialize(number);
        archive.Serialize(text);
    }
};

CPicture Black(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    return RandomPicture(random, width, height, 1, true);
}

CPicture Grey(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    return RandomPicture(random, width, height, 1, false);
}

std::unique_ptr<CImageFile> FirstPage(CFileObject* file)
{
    return std::unique_ptr<CImageFile>(OpenImageFileForReading(file, 0, false));
}

TBytes ParamsBytes(const CNimboImageParams& p, int length = CNimboImageParams::kBytes)
{
    TBytes b(CNimboImageParams::kBytes);
    p.Encode(b.data());
    b.resize(static_cast<std::size_t>(length));
    return b;
}

TBytes RecordBytes(const CSourceImageRecord& r, int length = CSourceImageRecord::kBytes)
{
    TBytes b(CSourceImageRecord::kBytes);
    r.Encode(b.data());
    b.resize(static_cast<std::size_t>(length));
    return b;
}

// A one-page black-and-white file with the tags.
CPtr<CFileObject> PageWith(const std::vector<CTag>& tags)
{
    CPtr<CFileObject> file = CreateMemoryFileObject();
    WritePage(file, Black(16, 4, 1), 1, IC_CCITTFax4, CImageResolution(300, 300), false, tags);
    return file;
}

class PrivateTags : public ImageLogsOn {};

TEST_F(PrivateTags, WrittenRecordsReadBackWithEveryField)
{
    CNimboImageParams params;
    params.operations = 3;
    std::strcpy(params.sourceInformation, "Scanner 7");
    params.reliable = 0;
    params.skew = {-25, 2000};
    CSourceImageRecord record;
    const int32_t first[4] = {600, 1, 601, 2}, second[4] = {200, 1, 100, 1};
    std::memcpy(record.firstResolution, first, sizeof first);
    std::memcpy(record.secondResolution, second, sizeof second);
    record.fileType = 26;
    std::strcpy(record.text, "page 3");
    record.number = 9;
    record.flags = 0x1;
    CNote note;
    note.number = 4711;
    note.text = u"Ąžuolas";

    for (const bool twoPages : {false, true}) {
        SCOPED_TRACE(twoPages ? "two pages" : "one page");
        const CPicture black = Black(40, 12, 2), grey = Grey(40, 12, 3);
        CPtr<CFileObject> file = CreateMemoryFileObject();
        WritePage(file, black, 1, IC_CCITTFax4, CImageResolution(300, 300), false);
        if (twoPages)
            WritePage(file, grey, 9, IC_None, CImageResolution(300, 300), true);
        WritePrivateTags(file, params, &record, &note);

        std::unique_ptr<CImageFile> page = FirstPage(file);
        CNimboImageParams readParams;
        ASSERT_TRUE(ReadImageParams(*page, readParams));
        EXPECT_EQ(readParams, params);
        CSourceImageRecord readRecord;
        ASSERT_TRUE(ReadSourceImageInfoRecord(*page, readRecord));
        EXPECT_EQ(RecordBytes(readRecord), RecordBytes(record));
        CNote readNote;
        ASSERT_TRUE(ReadSerializedTag(*page, &readNote));
        EXPECT_EQ(readNote.number, 4711);
        EXPECT_EQ(readNote.text, note.text);
        // The marker only where a page follows.
        int type = 0;
        char marker[32] = {};
        EXPECT_EQ(static_cast<CTiffFile*>(page.get())->GetTag(kMarkerTag, type, marker, 32), twoPages ? 23 : 0);
        if (twoPages) {
            EXPECT_STREQ(marker, kMarker);
        }
        // The pages are as they were.
        EXPECT_TRUE(ReadPage(*page).bytes == black.bytes);
        if (twoPages) {
            std::unique_ptr<CImageFile> next(page->OpenNextPage(0, false));
            EXPECT_TRUE(ReadPage(*next).bytes == grey.bytes);
            EXPECT_TRUE(IsBinarCopyPage(*page, *next));
        }
    }
}

TEST_F(PrivateTags, RecordsTheReadersDoNotAcceptReadAsNone)
{
    const auto params = [](int version, int size, CSkewFraction skew = {0, 1}) {
        CNimboImageParams p;
        p.version = version;
        p.size = size;
        p.skew = skew;
        p.operations = 1;
        return p;
    };
    const auto record = [](int version, int size) {
        CSourceImageRecord r;
        r.version = version;
        r.size = size;
        r.number = 5;
        r.flags = 0x1;
        return r;
    };
    CSourceImageRecord foreignType = record(700, 88);
    foreignType.fileType = 40;
    CSourceImageRecord noResolution = record(700, 88);
    noResolution.firstResolution[3] = 0;
    CSourceImageRecord noSecondResolution = record(700, 88);
    noSecondResolution.secondResolution[1] = 0;
    // Only a zero denominator is refused; other values are the file's own.
    CSourceImageRecord negativeResolution = record(700, 88);
    negativeResolution.firstResolution[1] = -2;
    struct CCase {
        const char* name;
        CTag tag;
        bool read;
        int version; // reported
        int fileType;
        int flags;
    };
    const CCase paramCases[] = {
        {"700 in 88 bytes", BytesTag(kParamsTag, ParamsBytes(params(700, 88))), true, 700, 0, 0},
        {"600 in 88 bytes keeps 600", BytesTag(kParamsTag, ParamsBytes(params(600, 88))), true, 600, 0, 0},
        {"700 in 84 bytes", BytesTag(kParamsTag, ParamsBytes(params(700, 88), 84)), false, 0, 0, 0},
        {"unknown version", BytesTag(kParamsTag, ParamsBytes(params(800, 88))), false, 0, 0, 0},
        {"skew over 0", BytesTag(kParamsTag, ParamsBytes(params(700, 88, {3, 0}))), false, 0, 0, 0},
        {"skew over a negative", BytesTag(kParamsTag, ParamsBytes(params(700, 88, {1, -5}))), false, 0, 0, 0},
        {"skew of a whole pixel", BytesTag(kParamsTag, ParamsBytes(params(700, 88, {2000, 2000}))), false, 0, 0, 0},
        // The page is 16 x 4 pixels: a tenth shears it by 2 columns, nine tenths
        // by more than its height.
        {"skew of a tenth", BytesTag(kParamsTag, ParamsBytes(params(700, 88, {1, 10}))), true, 700, 0, 0},
        {"skew shearing the page away", BytesTag(kParamsTag, ParamsBytes(params(700, 88, {-9, 10}))), false, 0, 0, 0},
        {"stored as text", TextTag(kParamsTag, "700"), false, 0, 0, 0},
    };
    for (const CCase& c : paramCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CImageFile> page = FirstPage(PageWith({c.tag}));
        CNimboImageParams read;
        read.operations = -1;
        EXPECT_EQ(ReadImageParams(*page, read), c.read);
        EXPECT_EQ(HasImageParams(*page), c.read);
        EXPECT_EQ(read.operations, c.read ? 1 : -1);
        if (c.read) {
            EXPECT_EQ(read.version, c.version);
        }
    }
    const CCase recordCases[] = {
        {"700 in 88 bytes", BytesTag(kSourceTag, RecordBytes(record(700, 88))), true, 700, 0, 1},
        {"602 in 88 bytes", BytesTag(kSourceTag, RecordBytes(record(602, 88))), true, 700, 0, 1},
        {"600 in 84 bytes without flags", BytesTag(kSourceTag, RecordBytes(record(600, 84), 84)), true, 700, 0, 0},
        {"601 in 84 bytes", BytesTag(kSourceTag, RecordBytes(record(601, 84), 84)), false, 0, 0, 0},
        {"file type 40", BytesTag(kSourceTag, RecordBytes(foreignType)), true, 700, 0, 1},
        {"resolution over 0", BytesTag(kSourceTag, RecordBytes(noResolution)), false, 0, 0, 0},
        {"second resolution over 0", BytesTag(kSourceTag, RecordBytes(noSecondResolution)), false, 0, 0, 0},
        {"resolution over a negative", BytesTag(kSourceTag, RecordBytes(negativeResolution)), true, 700, 0, 1},
    };
    for (const CCase& c : recordCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CImageFile> page = FirstPage(PageWith({c.tag}));
        CSourceImageRecord read;
        read.number = 0;
        EXPECT_EQ(ReadSourceImageInfoRecord(*page, read), c.read);
        EXPECT_EQ(read.number, c.read ? 5 : 0);
        if (c.read) {
            EXPECT_EQ(read.version, c.version);
            EXPECT_EQ(read.fileType, c.fileType);
            EXPECT_EQ(read.flags, c.flags);
        }
    }
}

TEST_F(PrivateTags, TheMarkerIsFoundAsBytesOrAsTextWithItsZero)
{
    const std::string marker = kMarker;
    const TBytes bytes(marker.begin(), marker.end());
    struct CCase {
        const char* name;
        CTag tag;
        bool withoutZero;
        bool found;
    };
    const CCase cases[] = {
        {"text", TextTag(kMarkerTag, marker), false, true},
        {"text without its zero", TextTag(kMarkerTag, marker), true, false},
        {"bytes", BytesTag(kMarkerTag, bytes), false, true},
        {"bytes with a zero", BytesTag(kMarkerTag, TBytes(marker.c_str(), marker.c_str() + marker.size() + 1)), false,
         false},
        {"another text", TextTag(kMarkerTag, "ClearmontBinarCopyPagE"), false, false},
        {"in the second place", TextTag(32939, marker), false, true},
        {"in the third place", BytesTag(32940, bytes), false, true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPtr<CFileObject> file = PageWith({c.tag});
        WritePage(file, Grey(16, 4, 5), 9, IC_None, CImageResolution(300, 300), true);
        if (c.withoutZero) {
            TBytes patched = BytesOf(file);
            Put32(patched, EntryOf(patched, c.tag.tag) + 4, 22);
            file = FileOf(patched);
        }
        std::unique_ptr<CImageFile> page = FirstPage(file);
        std::unique_ptr<CImageFile> next(page->OpenNextPage(0, false));
        EXPECT_EQ(IsBinarCopyPage(*page, *next), c.found);
        EXPECT_TRUE(IsBinarCopyPage(*next, *next));
    }
}

TEST_F(PrivateTags, AStoredObjectBeyondTheFileOrUnreadableIsNone)
{
    CNote note;
    note.number = 12;
    note.text = u"kept";
    CPtr<CFileObject> file = CreateMemoryFileObject();
    WritePage(file, Black(16, 4, 1), 1, IC_CCITTFax4, CImageResolution(300, 300), false);
    WritePrivateTags(file, CNimboImageParams(), nullptr, &note);
    const TBytes written = BytesOf(file);
    const auto read = [](const TBytes& bytes) {
        std::unique_ptr<CImageFile> page = FirstPage(FileOf(bytes));
        CNote back;
        return ReadSerializedTag(*page, &back);
    };
    EXPECT_TRUE(read(written));

    // The stored object's entry: longer than the whole file, running past
    // its end, or not the archive of the object.
    const std::size_t entry = EntryOf(written, kObjectTag);
    const uint32_t count = Get32(written, entry + 4);
    ASSERT_GT(count, 4u);
    const std::function<void(TBytes&)> patches[] = {
        [&](TBytes& b) { Put32(b, entry + 4, static_cast<uint32_t>(b.size()) + 1); },
        [&](TBytes& b) { Put32(b, entry + 8, static_cast<uint32_t>(b.size()) - count / 2); },
        [&](TBytes& b) { Put32(b, entry + 4, 3); },
    };
    for (std::size_t i = 0; i < std::size(patches); ++i) {
        TBytes bytes = written;
        patches[i](bytes);
        EXPECT_FALSE(read(bytes)) << "case " << i;
    }
    ShutdownImageTools();
    EXPECT_NE(Written("ImageLog.txt").find(u"WARNING: ImageTools: Serialized object of the page does not load: "),
              std::u16string::npos);
}

// Loads as a class whose loader meets what it cannot take: a value it
// asserts on, or more than memory holds.
class CFailingLoader : public NObj::IObject {
public:
    explicit CFailingLoader(int way) : m_way(way) {}
    void Serialize(NObj::CArchive& archive) override
    {
        int32_t version = 0;
        archive >> version;
        if (m_way == 0)
            NOBJ_ASSERT(!"a version this loader does not know");
        else
            NObj::ThrowMemoryException();
    }

private:
    int m_way;
};

TEST_F(PrivateTags, AStoredObjectWhoseLoaderFailsInAnyWayIsNone)
{
    CNote note;
    CPtr<CFileObject> file = CreateMemoryFileObject();
    WritePage(file, Black(16, 4, 1), 1, IC_CCITTFax4, CImageResolution(300, 300), false);
    WritePrivateTags(file, CNimboImageParams(), nullptr, &note);
    const std::unique_ptr<CImageFile> page = FirstPage(file);
    for (const int way : {0, 1}) {
        SCOPED_TRACE(way);
        CFailingLoader loader(way);
        EXPECT_FALSE(ReadSerializedTag(*page, &loader));
    }
    ShutdownImageTools();
    EXPECT_NE(Written("ImageLog.txt").find(u"WARNING: ImageTools: Serialized object of the page does not load: "),
              std::u16string::npos);
}

// ---- pages -------------------------------------------------------------------

struct CLayout {
    const char* name;
    // The pages: 1 black-and-white, 9 grey, 0 a reduced grey page.
    std::vector<int> pages;
    int first, second, reduced;
    // Pages 0 and 1 as a pair (-1: no page 1), and page 0 with itself.
    int pair;
    bool alone;
};

CPtr<CFileObject> FileOfPages(const std::vector<int>& pages, const CImageResolution& resolution)
{
    CPtr<CFileObject> file = CreateMemoryFileObject();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const bool reduced = pages[i] == 0;
        const std::vector<CTag> tags = reduced ? std::vector<CTag>{{TT_Long, 254, TBytes{1, 0, 0, 0}, 1}}
                                               : std::vector<CTag>{};
        if (pages[i] == 1)
            WritePage(file, Black(30, 20, 7), 1, IC_CCITTFax4, resolution, i > 0, tags);
        else
            WritePage(file, Grey(reduced ? 6 : 30, reduced ? 4 : 20, 8), 9, IC_None, resolution, i > 0, tags);
    }
    return file;
}

TEST_F(PrivateTags, MainPagesAndPairs)
{
    const CLayout layouts[] = {
        {"one page", {1}, 0, 0, -1, -1, true},
        {"black-and-white with thumbnail", {1, 0}, 0, 0, 1, false, true},
        {"colour page with thumbnail", {1, 9, 0}, 0, 1, 2, true, false},
        {"colour page", {1, 9}, 0, 1, -1, true, false},
        {"a main page after the colour page", {1, 9, 9}, 0, 1, -1, false, false},
    };
    for (const CLayout& l : layouts) {
        SCOPED_TRACE(l.name);
        CPtr<CFileObject> file = FileOfPages(l.pages, CImageResolution(300, 300));
        WritePrivateTags(file, CNimboImageParams(), nullptr, nullptr);
        int first = 9, second = 9, reduced = 9;
        FindMainPages(file, first, second, reduced);
        EXPECT_EQ(first, l.first);
        EXPECT_EQ(second, l.second);
        EXPECT_EQ(reduced, l.reduced);
        // A pair only when nothing but a last reduced page follows it; a
        // lone main page that is the last one pairs with itself.
        if (l.pair >= 0) {
            EXPECT_EQ(IsBinarCopyPagePair(file, 0, 1), l.pair == 1);
        }
        EXPECT_EQ(IsBinarCopyPagePair(file, 0, 0), l.alone);
    }
}

TEST_F(PrivateTags, APairNeedsTheSameSquareResolution)
{
    struct CCase {
        CImageResolution first, second;
        bool pair;
    };
    const CCase cases[] = {
        {CImageResolution(300, 300), CImageResolution(300, 300), true},
        {CImageResolution(300, 150), CImageResolution(300, 300), false},
        {CImageResolution(200, 200), CImageResolution(300, 300), false},
        {CImageResolution(NObj::rational(600, 2), NObj::rational(300)), CImageResolution(300, 300), true},
    };
    for (const CCase& c : cases) {
        CPtr<CFileObject> file = CreateMemoryFileObject();
        WritePage(file, Black(30, 20, 7), 1, IC_CCITTFax4, c.first, false);
        WritePage(file, Grey(30, 20, 8), 9, IC_None, c.second, true);
        WritePrivateTags(file, CNimboImageParams(), nullptr, nullptr);
        std::unique_ptr<CImageFile> first = FirstPage(file);
        std::unique_ptr<CImageFile> second(first->OpenNextPage(0, false));
        EXPECT_EQ(IsBinarCopyPair(*first, *second), c.pair);
    }
    // Without the image parameters no pair either.
    CPtr<CFileObject> file = FileOfPages({1, 9}, CImageResolution(300, 300));
    EXPECT_FALSE(IsBinarCopyPagePair(file, 0, 1));
}

TEST_F(PrivateTags, PagesAreOpenedByIndexAndByMainPage)
{
    CPtr<CFileObject> file = FileOfPages({1, 0, 9, 0}, CImageResolution(300, 300));
    EXPECT_EQ(OpenImagePage(file, 2, 0, false)->pixelFormat, 9);
    EXPECT_EQ(OpenImagePage(file, 1, 0, false)->width, 6);
    std::unique_ptr<CImageFile> first = OpenImagePage(file, 0, 0, false);
    std::unique_ptr<CImageFile> main = OpenNextMainPage(*first, 0, false);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->width, 30);
    EXPECT_EQ(main->pixelFormat, 9);
    EXPECT_FALSE(OpenNextMainPage(*main, 0, false));
    EXPECT_TRUE(Caught<CInternalError>([&] { OpenImagePage(file, 4, 0, false); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { OpenImagePage(file, -1, 0, false); }));

    CPtr<CFileObject> two = FileOfPages({1, 9}, CImageResolution(300, 300));
    MarkLastPageAsReducedImage(two);
    int f, s, r;
    FindMainPages(two, f, s, r);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(ReadPage(*OpenImagePage(two, 1, 0, false)).bytes == Grey(30, 20, 8).bytes);
}

TEST_F(PrivateTags, OrientationIsReadOnlyAsShort)
{
    struct CCase {
        CTag tag;
        CImageTransformation expected;
    };
    const CCase cases[] = {
        {ShortTag(274, 1), CImageTransformation()},
        {ShortTag(274, 3), CImageTransformation(irUpsideDown, false, false)},
        {ShortTag(274, 5), CImageTransformation(irRight, true, false)},
        {ShortTag(274, 6), CImageTransformation(irLeft, false, false)},
        {ShortTag(274, 9), CImageTransformation()},
        {{TT_Long, 274, TBytes{6, 0, 0, 0}, 1}, CImageTransformation()},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(GetTiffOrientationTransformation(*FirstPage(PageWith({c.tag}))), c.expected);
}

TEST_F(PrivateTags, PagesAreCopiedWithTheirLayout)
{
    const CPicture black = Black(50, 30, 11);
    std::mt19937 random(12);
    const CPicture colour = RandomPicture(random, 50, 30, 3, false);
    CPtr<CFileObject> source = CreateMemoryFileObject();
    WritePage(source, black, 1, IC_CCITTFax4, CImageResolution(200, 100), false);
    WritePage(source, colour, 12, IC_Lossless, CImageResolution(200, 100), true, {}, &black);

    std::unique_ptr<CImageFile> bw = FirstPage(source);
    std::unique_ptr<CImageFile> lossless(bw->OpenNextPage(0, false));
    CPtr<CFileObject> copy = CreateMemoryFileObject();
    CopyPageToNewTiff(*bw, copy);
    AppendLosslessColorPage(*bw, *lossless, copy);
    EXPECT_TRUE(Caught<CInternalError>([&] { AppendPageCopy(*lossless, copy); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { CopyPageToNewTiff(*lossless, CreateMemoryFileObject()); }));

    std::unique_ptr<CImageFile> copied = FirstPage(copy);
    EXPECT_EQ(copied->compression, IC_CCITTFax4);
    EXPECT_EQ(copied->resolution.y, NObj::rational(100));
    EXPECT_TRUE(ReadPage(*copied).bytes == black.bytes);
    std::unique_ptr<CImageFile> appended(copied->OpenNextPage(0, false));
    EXPECT_EQ(appended->compression, IC_Lossless);
    EXPECT_TRUE(ReadPage(*appended, &black).bytes == ReadPage(*lossless, &black).bytes);
}

} // namespace
