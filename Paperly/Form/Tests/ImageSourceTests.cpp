#include "ImageSource.h"

#include "Archive.h"
#include "ArchiveBytes.h"
#include "FileTestSupport.h"
#include "ImageServices.h"
#include "LibraryMessages.h"
#include "PrintStrings.h"
#include "Reports.h"
#include "TempFile.h"
#include "TiffImageDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using NObj::CPtr;
using NObj::CUnicodeString;
using NObj::Testing::Caught;
using PixwellDouble::CPicture;

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

// The fixed header record of an enhanced metafile followed by an end record.
std::vector<uint8_t> MetafileBytes(NObj::CRect bounds, NObj::CRect frame, int32_t reportedSizeDelta = 0)
{
    std::vector<uint8_t> b(88 + 20, 0);
    Put32(b, 0, 1);
    Put32(b, 4, 88);
    Put32(b, 8, bounds.left);
    Put32(b, 12, bounds.top);
    Put32(b, 16, bounds.right);
    Put32(b, 20, bounds.bottom);
    Put32(b, 24, frame.left);
    Put32(b, 28, frame.top);
    Put32(b, 32, frame.right);
    Put32(b, 36, frame.bottom);
    Put32(b, 40, 0x464D4520);
    Put32(b, 44, 0x10000);
    Put32(b, 48, int32_t(b.size()) + reportedSizeDelta);
    Put32(b, 52, 2);
    Put32(b, 88, 14); // end of file record
    Put32(b, 92, 20);
    return b;
}

NObj::CArray<uint8_t> ToArray(const std::vector<uint8_t>& v)
{
    NObj::CArray<uint8_t> a;
    for (uint8_t byte : v)
        a.Add(byte);
    return a;
}

std::vector<uint8_t> ToVector(const NObj::CArray<uint8_t>& a) { return std::vector<uint8_t>(a.begin(), a.end()); }

CPicture Picture(TColorClass colorClass, int width, int height, int resolution)
{
    CPicture p;
    p.width = width;
    p.height = height;
    p.resolution = resolution;
    p.colorClass = colorClass;
    p.pixels.resize(size_t(p.RowBytes()) * height);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = uint8_t(i * 13);
    return p;
}

class ImageSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("imagesource-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        NObj::TempFile::SetTemporaryDirOverride(NObj::Testing::U(m_folder.string()));
        PixwellDouble::SaveLog().clear();
    }
    void TearDown() override
    {
        NObj::TempFile::SetTemporaryDirOverride(CUnicodeString());
        std::filesystem::remove_all(m_folder);
    }

    CUnicodeString File(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const CUnicodeString path = NObj::Testing::U((m_folder / name).string());
        PixwellDouble::WriteWholeFile(path, bytes);
        return path;
    }

    std::filesystem::path m_folder;
    PixwellDouble::CRegistration m_registration;
};

struct CResolutionCase {
    NObj::CRect bounds;
    NObj::CRect frame;
    int resolution;
};

class MetafileResolution : public ImageSourceTest, public ::testing::WithParamInterface<CResolutionCase> {};

TEST_P(MetafileResolution, ComesFromBoundsOverFrame)
{
    const CResolutionCase c = GetParam();
    CPtr<CImageSource> source(new CImageSource);
    source->SetMetafile(CMetafile::FromBytes(ToArray(MetafileBytes(c.bounds, c.frame))), u"");
    EXPECT_EQ(source->GetResolution(), c.resolution);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, MetafileResolution,
    ::testing::Values(CResolutionCase{{0, 0, 2480, 3508}, {0, 0, 21000, 29700}, 300}, // 299.97
                      CResolutionCase{{10, 0, 110, 50}, {100, 0, 2640, 500}, 100},
                      CResolutionCase{{0, 0, 1, 1}, {0, 0, 5080, 5080}, 1})); // a half rounds up

TEST_F(ImageSourceTest, MetafileSizeAndContent)
{
    CPtr<CImageSource> source(new CImageSource);
    EXPECT_EQ(source->GetKind(), IImageSource::kindNone);
    int width = -1, height = -1;
    source->GetSize(width, height);
    EXPECT_EQ(width, -1);

    const std::vector<uint8_t> bytes = MetafileBytes({0, 0, 2480, 3508}, {0, 0, 21000, 29700});
    const CUnicodeString path = File("page.emf", bytes);
    source->SetMetafile(CMetafile::Open(path), path);
    EXPECT_EQ(source->GetKind(), IImageSource::kindMetafile);
    source->GetSize(width, height);
    EXPECT_EQ(width, 2480);
    EXPECT_EQ(height, 3508);
    CImageBytes content;
    source->GetFileContent(content);
    EXPECT_EQ(ToVector(content), bytes);
    EXPECT_TRUE(Caught<NObj::CInternalError>([&] { source->GetImageDocument(); }));

    // Not a temporary file of ours: clearing leaves it.
    source->Clear();
    EXPECT_TRUE(std::filesystem::exists(m_folder / "page.emf"));
}

TEST_F(ImageSourceTest, MetafileErrors)
{
    EXPECT_EQ(CMetafile::Open(File("text.emf", {'h', 'e', 'l', 'l', 'o'})), nullptr);
    EXPECT_EQ(CMetafile::Open(u"/nonexistent/page.emf"), nullptr);

    CPtr<CImageSource> source(new CImageSource);
    source->SetMetafile(CMetafile::FromBytes(ToArray(MetafileBytes({0, 0, 100, 100}, {0, 0, 0, 0}, 4))), u"");
    auto zero = Caught<NObj::CCheckException>([&] { source->GetResolution(); });
    ASSERT_TRUE(zero);
    EXPECT_EQ(&zero->Error(), &(NObj::ERR_DIVIDE_ZERO));
    CImageBytes content;
    auto size = Caught<NObj::CCheckException>([&] { source->GetFileContent(content); });
    ASSERT_TRUE(size);
    EXPECT_EQ(&size->Error(), &(ERR_QW_CANT_SERIALIZE_METAFILE));
}

TEST_F(ImageSourceTest, LoadImageDocumentOpensWithPreparedPathAndClearedModeBit)
{
    struct CRecorder : ILongOperationSink {
        void BeginWaitCursor() override {}
        void EndWaitCursor() override {}
        void ShowMessage(const CUnicodeString& message) override { shown.emplace_back(message.Ptr()); }
        void ShowIdleMessage() override {}
        std::vector<std::u16string> shown;
    } recorder;
    ILongOperationSink* const oldSink = SetLongOperationSink(&recorder);
    std::vector<std::u16string>& shown = recorder.shown;
    const CUnicodeString path = File("page.tif", PixwellDouble::EncodeTiff(Picture(ccGrey, 8, 4, 300)));
    const auto oldPreparer = ImageManager::SetPreparer([&](const CUnicodeString& p, int first, int second) {
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 0);
        return p;
    });
    CPtr<IImageDocument> document = LoadImageDocument(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetImage()->GetWidth(), 8);
    EXPECT_EQ(PixwellDouble::LastOpenAttributes() & 0x01, 0);
    // No PDF library is loaded here.
    EXPECT_EQ(PixwellDouble::PdfDisabled(), 1);
    EXPECT_EQ(shown, std::vector<std::u16string>{MSG_QW_LOADING_IMAGE.UnicodeStr().Ptr()});

    EXPECT_FALSE(LoadImageDocument(File("text.tif", {'a', 'b'})));
    ImageManager::SetPreparer([](const CUnicodeString&, int, int) { return CUnicodeString(); });
    EXPECT_FALSE(LoadImageDocument(path)); // the user cancelled
    ImageManager::SetPreparer(oldPreparer);
    SetLongOperationSink(oldSink);
}

TEST_F(ImageSourceTest, ChangeImageResolutionScalesToTheNewResolution)
{
    CPtr<IImageDocument> document =
        LoadImageDocument(File("page.tif", PixwellDouble::EncodeTiff(Picture(ccBlackWhite, 100, 50, 150))));
    ASSERT_TRUE(document);
    ChangeImageResolution(document, 150);
    EXPECT_FALSE(document->IsModified());
    ChangeImageResolution(document, 300);
    EXPECT_EQ(document->GetImage()->GetWidth(), 200);
    EXPECT_EQ(document->GetImage()->GetHeight(), 100);
    EXPECT_EQ(document->GetImage()->GetResolution(), 300);

    CPtr<IImageDocument> zero =
        LoadImageDocument(File("zero.tif", PixwellDouble::EncodeTiff(Picture(ccBlackWhite, 10, 10, 0))));
    ASSERT_TRUE(zero);
    auto error = Caught<NObj::CCheckException>([&] { ChangeImageResolution(zero, 300); });
    ASSERT_TRUE(error);
    EXPECT_EQ(&error->Error(), &(NObj::ERR_DIVIDE_ZERO));
}

struct CContentCase {
    const char* name;
    TColorClass colorClass;
    bool jpegFile;
    bool modify;
    TImageFileType savedAs; // iftNone: the original bytes
};

class ImageContent : public ImageSourceTest, public ::testing::WithParamInterface<CContentCase> {};

TEST_P(ImageContent, IsStoredByColourClass)
{
    const CContentCase c = GetParam();
    const CPicture picture = Picture(c.colorClass, 16, 8, 300);
    const std::vector<uint8_t> original =
        c.jpegFile ? PixwellDouble::EncodeJpeg(picture) : PixwellDouble::EncodeTiff(picture);
    const CUnicodeString path = File(c.jpegFile ? "page.jpg" : "page.tif", original);
    CPtr<IImageDocument> document = LoadImageDocument(path);
    ASSERT_TRUE(document);
    if (c.modify)
        ChangeImageResolution(document, 600);
    CPtr<CImageSource> source(new CImageSource);
    source->SetImageDocument(document, path);
    EXPECT_EQ(source->GetResolution(), c.modify ? 600 : 300);

    CImageBytes content;
    source->GetFileContent(content);
    const std::vector<uint8_t> bytes = ToVector(content);
    if (c.savedAs == iftNone) {
        EXPECT_EQ(bytes, original);
        EXPECT_TRUE(PixwellDouble::SaveLog().empty());
        return;
    }
    ASSERT_EQ(PixwellDouble::SaveLog().size(), 1u);
    EXPECT_EQ(PixwellDouble::SaveLog()[0].type, c.savedAs);
    // Black-and-white pages store the working image, others the picture itself.
    EXPECT_EQ(PixwellDouble::SaveLog()[0].imageIndex, c.savedAs == iftJpeg ? 1 : 0);
    EXPECT_FALSE(NObj::TempFile::IsTempFile(PixwellDouble::SaveLog()[0].path));
    if (c.savedAs == iftTiffCCITTFax4) {
        const CPicture back = PixwellDouble::DecodeTiff(bytes);
        EXPECT_EQ(back.colorClass, ccBlackWhite);
        EXPECT_EQ(back.width, c.modify ? 32 : 16);
    } else {
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ImageContent,
    ::testing::Values(CContentCase{"BlackWhite", ccBlackWhite, false, false, iftTiffCCITTFax4},
                      CContentCase{"BlackWhiteModified", ccBlackWhite, false, true, iftTiffCCITTFax4},
                      CContentCase{"GreyJpegKept", ccGrey, true, false, iftNone},
                      CContentCase{"ColorJpegKept", ccColor, true, false, iftNone},
                      CContentCase{"GreyJpegModified", ccGrey, true, true, iftJpeg},
                      CContentCase{"GreyTiff", ccGrey, false, false, iftJpeg}),
    [](const ::testing::TestParamInfo<CContentCase>& info) { return std::string(info.param.name); });

TEST_F(ImageSourceTest, RecordRoundTripsThroughTemporaryFiles)
{
    const CUnicodeString path = File("page.tif", PixwellDouble::EncodeTiff(Picture(ccBlackWhite, 24, 12, 300)));
    CPtr<CImageSource> source(new CImageSource);
    source->SetImageDocument(LoadImageDocument(path), path);
    const CImageBytes stored = StoreToBytes([&](NObj::CArchive& ar) { source->Serialize(ar); });

    CPtr<CImageSource> back(new CImageSource);
    LoadFromBytes(stored, [&](NObj::CArchive& ar) { back->Serialize(ar); });
    ASSERT_EQ(back->GetKind(), IImageSource::kindImageDocument);
    int width = 0, height = 0;
    back->GetSize(width, height);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 12);
    const CUnicodeString temp = back->GetPath();
    EXPECT_TRUE(NObj::TempFile::IsTempFile(temp));

    // While the document is shared its file stays; the last holder removes it.
    CPtr<IImageDocument> shared = back->GetImageDocument();
    back->Clear();
    EXPECT_TRUE(std::filesystem::exists(NObj::Testing::Utf8(temp)));
    back->SetImageDocument(shared, temp);
    shared = nullptr;
    back->Clear();
    EXPECT_FALSE(std::filesystem::exists(NObj::Testing::Utf8(temp)));

    CPtr<CImageSource> metafile(new CImageSource);
    metafile->SetMetafile(CMetafile::FromBytes(ToArray(MetafileBytes({0, 0, 10, 10}, {0, 0, 254, 254}))), u"");
    const CImageBytes storedMetafile = StoreToBytes([&](NObj::CArchive& ar) { metafile->Serialize(ar); });
    LoadFromBytes(storedMetafile, [&](NObj::CArchive& ar) { back->Serialize(ar); });
    ASSERT_EQ(back->GetKind(), IImageSource::kindMetafile);
    EXPECT_EQ(back->GetResolution(), 100);
}

struct CBadRecordCase {
    const char* name;
    int version;
    int kind;
    bool badVersion;
};

class BadImageSourceRecord : public ImageSourceTest, public ::testing::WithParamInterface<CBadRecordCase> {};

TEST_P(BadImageSourceRecord, IsRefused)
{
    const CBadRecordCase c = GetParam();
    const CImageBytes bytes = StoreToBytes([&](NObj::CArchive& ar) {
        ar.WriteSmallValue(c.version);
        ar.WriteSmallValue(c.kind);
        WriteEmbeddedFile(ar, ToArray({'x', 'y'}));
    });
    CPtr<CImageSource> source(new CImageSource);
    auto error = Caught<NObj::CCheckException>(
        [&] { LoadFromBytes(bytes, [&](NObj::CArchive& ar) { source->Serialize(ar); }); });
    ASSERT_TRUE(error);
    EXPECT_EQ(&error->Error(), &(c.badVersion ? NObj::ERR_BAD_ARCHIVE_VERSION : ERR_QW_CANT_SERIALIZE_IMAGE_SOURCE));
    // No temporary file is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(m_folder));
}

INSTANTIATE_TEST_SUITE_P(Records, BadImageSourceRecord,
                         ::testing::Values(CBadRecordCase{"NewerVersion", 2, 1, true},
                                           CBadRecordCase{"UnknownKind", 1, 7, false},
                                           CBadRecordCase{"NoImage", 1, 1, false},
                                           CBadRecordCase{"NoMetafile", 1, 0, false}),
                         [](const ::testing::TestParamInfo<CBadRecordCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
