#include "ImageSource.h"

#include "Archive.h"
#include "ArchiveBytes.h"
#include "FileTestSupport.h"
#include "ImageLibraryTestSupport.h"
#include "ImageServices.h"
#include "LibraryMessages.h"
#include "PTDParser.h"
#include "PageDef.h"
#include "PrintStrings.h"
#include "Reports.h"
#include "TempFile.h"
#include "SyntheticPage.h"
#include "TiffImageDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using NObj::CPtr;
using NObj::CUnicodeString;
using NObj::Testing::Caught;
using PixwellDouble::CPicture;

namespace {

const ::testing::Environment* const kImageLibrary =
    ::testing::AddGlobalTestEnvironment(new FormTesting::CImageLibraryEnvironment);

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
        m_library.emplace();
    }
    void TearDown() override
    {
        m_library.reset();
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
    std::optional<FormTesting::CImageLibraryScope> m_library;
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

TEST_F(ImageSourceTest, LoadImageDocumentOpensThePreparedPath)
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
    const CUnicodeString path = File("page.tif", FormTesting::TiffBytes(Picture(ccGrey, 8, 4, 300)));
    const auto oldPreparer = ImageManager::SetPreparer([&](const CUnicodeString& p, bool showErrors, bool apply) {
        EXPECT_FALSE(showErrors);
        EXPECT_FALSE(apply);
        return p;
    });
    // No PDF library is loaded here: the image library still opens image files.
    CPtr<IImageDocument> document = LoadImageDocument(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetImage()->GetWidth(), 8);
    EXPECT_EQ(shown, std::vector<std::u16string>{MSG_QW_LOADING_IMAGE.UnicodeStr().Ptr()});

    EXPECT_FALSE(LoadImageDocument(File("text.tif", {'a', 'b'})));
    ImageManager::SetPreparer([](const CUnicodeString&, bool, bool) { return CUnicodeString(); });
    EXPECT_FALSE(LoadImageDocument(path)); // the user cancelled
    ImageManager::SetPreparer(oldPreparer);
    SetLongOperationSink(oldSink);
}

TEST_F(ImageSourceTest, APageDrawnAtAnAngleOpensWithoutSkewCorrection)
{
    CSyntheticPageOptions options;
    options.width = 1240;
    options.height = 1754;
    options.dpi = 150;
    options.angle = 2;
    const CSyntheticPage page(options);
    CPicture grey;
    grey.width = options.width;
    grey.height = options.height;
    grey.resolution = options.dpi;
    grey.colorClass = ccGrey;
    for (uint8_t darkness : page.Grey())
        grey.pixels.push_back(uint8_t(255 - darkness));
    const CUnicodeString path = File("skewed.tif", FormTesting::TiffBytes(grey));
    // The library's own mode corrects the skew: the form clears that bit.
    const CPtr<IPixwell> pixwell = NObj::CreateObject<IPixwell>(u"Pixwell");
    const CPtr<IPrepareImageMode> mode = NObj::CreateObject<IPrepareImageMode>(u"PrepareImageMode");
    ASSERT_NE(mode->GetAttributes() & 0x01, 0);
    EXPECT_NE(pixwell->OpenDocumentEx(path, mode, 0)->GetSkew(), NObj::rational(0));
    const CPtr<IImageDocument> document = LoadImageDocument(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetSkew(), NObj::rational(0));
}

TEST_F(ImageSourceTest, ChangeImageResolutionScalesToTheNewResolution)
{
    CPtr<IImageDocument> document =
        LoadImageDocument(File("page.tif", FormTesting::TiffBytes(Picture(ccBlackWhite, 100, 50, 150))));
    ASSERT_TRUE(document);
    // The same resolution changes nothing.
    ChangeImageResolution(document, 150);
    EXPECT_EQ(document->GetImage()->GetWidth(), 100);
    ChangeImageResolution(document, 300);
    EXPECT_EQ(document->GetImage()->GetWidth(), 200);
    EXPECT_EQ(document->GetImage()->GetHeight(), 100);
    EXPECT_EQ(document->GetImage()->GetResolution(), 300);

    // The library never opens a page of 0 dpi; the double does.
    CPtr<IImageDocument> zero =
        PixwellDouble::OpenDocument(File("zero.tif", FormTesting::TiffBytes(Picture(ccBlackWhite, 10, 10, 0))));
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

// An unchanged JPEG page keeps its bytes only when the file was prepared
// first, as the program's preparer does (the scanning tests show it): opened
// as it is, the library's document is an unsaved one.
class ImageContent : public ImageSourceTest, public ::testing::WithParamInterface<CContentCase> {};

TEST_P(ImageContent, IsStoredByColourClass)
{
    const CContentCase c = GetParam();
    const CPicture picture = Picture(c.colorClass, 16, 8, 300);
    const std::vector<uint8_t> original =
        c.jpegFile ? PixwellDouble::EncodeJpeg(picture) : FormTesting::TiffBytes(picture);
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
        return;
    }
    // Nothing of the save stays in the temporary folder.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        EXPECT_NE(entry.path().filename().string().rfind("Img", 0), 0u) << entry.path();
    if (c.savedAs == iftTiffCCITTFax4) {
        File("stored.tif", bytes);
        const FormTesting::CTiffPage back = FormTesting::ReadTiffPage((m_folder / "stored.tif").string());
        ASSERT_TRUE(back.read);
        EXPECT_EQ(back.compression, COMPRESSION_CCITTFAX4);
        EXPECT_EQ(back.bitsPerSample, 1);
        const CPicture expected = c.modify ? picture.Scaled(2, 1) : picture;
        EXPECT_EQ(int(back.width), expected.width);
        EXPECT_EQ(int(back.height), expected.height);
        std::vector<uint8_t> rows = back.rows;
        if (back.photometric == PHOTOMETRIC_MINISBLACK)
            for (uint8_t& b : rows)
                b = uint8_t(~b);
        EXPECT_EQ(rows, expected.pixels);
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
                      CContentCase{"GreyJpegModified", ccGrey, true, true, iftJpeg},
                      CContentCase{"GreyTiff", ccGrey, false, false, iftJpeg}),
    [](const ::testing::TestParamInfo<CContentCase>& info) { return std::string(info.param.name); });

TEST_F(ImageSourceTest, RecordRoundTripsThroughTemporaryFiles)
{
    const CUnicodeString path = File("page.tif", FormTesting::TiffBytes(Picture(ccBlackWhite, 24, 12, 300)));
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
                                           CBadRecordCase{"NoMetafile", 1, 0, false}),
                         [](const ::testing::TestParamInfo<CBadRecordCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ImageSourceTest, AnImageRecordTheLibraryCannotReadIsNoImageAndIsWrittenBackAsItCame)
{
    const CImageBytes record = StoreToBytes([&](NObj::CArchive& ar) {
        ar.WriteSmallValue(1);
        ar.WriteSmallValue(IImageSource::kindImageDocument);
        WriteEmbeddedFile(ar, ToArray({'I', 'I', '*', 0, 'x', 'y'}));
    });
    CPtr<CImageSource> source(new CImageSource);
    LoadFromBytes(record, [&](NObj::CArchive& ar) { source->Serialize(ar); });
    EXPECT_EQ(source->GetKind(), IImageSource::kindNone);
    EXPECT_TRUE(source->IsUnreadable());
    CImageBytes content;
    source->GetFileContent(content);
    EXPECT_EQ(ToVector(content), (std::vector<uint8_t>{'I', 'I', '*', 0, 'x', 'y'}));
    EXPECT_EQ(ToVector(StoreToBytes([&](NObj::CArchive& ar) { source->Serialize(ar); })), ToVector(record));

    // The kept file is the source's own.
    source->Clear();
    EXPECT_TRUE(std::filesystem::is_empty(m_folder));
    // A source that never had an image is still stored as none.
    const CImageBytes none = StoreToBytes([&](NObj::CArchive& ar) {
        ar.WriteSmallValue(1);
        ar.WriteSmallValue(IImageSource::kindNone);
    });
    EXPECT_EQ(ToVector(StoreToBytes([&](NObj::CArchive& ar) { source->Serialize(ar); })), ToVector(none));
}

TEST_F(ImageSourceTest, APageImageIsReadWhenItsDocumentIsFirstAskedFor)
{
    const std::vector<uint8_t> tiff = FormTesting::TiffBytes(Picture(ccBlackWhite, 24, 12, 300));
    const CUnicodeString path = File("page.tif", tiff);
    const CPtr<CImageSource> source = OpenPageImage(path, PTD_IMAGE_TIFF);
    // Opened, the page is known by its file's header alone.
    EXPECT_TRUE(source->IsPending());
    EXPECT_EQ(source->GetKind(), IImageSource::kindImageDocument);
    int width = 0, height = 0;
    source->GetSize(width, height);
    EXPECT_EQ(NObj::CSize(width, height), NObj::CSize(24, 12));
    EXPECT_EQ(source->GetResolution(), 300);
    EXPECT_TRUE(source->IsPending());

    IImageDocument* document = source->GetImageDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(source->IsPending());
    EXPECT_EQ(document->GetImage()->GetWidth(), 24);
    EXPECT_EQ(document->GetImage()->GetHeight(), 12);
    EXPECT_EQ(source->GetImageDocument(), document);

    // The file's content is read first too.
    const CPtr<CImageSource> saved = OpenPageImage(File("saved.tif", tiff), PTD_IMAGE_TIFF);
    ASSERT_TRUE(saved->IsPending());
    CImageBytes content;
    saved->GetFileContent(content);
    EXPECT_FALSE(saved->IsPending());
    EXPECT_GT(content.Size(), 0);

    // A file that cannot be read by then leaves the page without an image,
    // its bytes kept to be written back as they are.
    const CUnicodeString spoilt = File("spoilt.tif", tiff);
    const CPtr<CImageSource> late = OpenPageImage(spoilt, PTD_IMAGE_TIFF);
    ASSERT_TRUE(late->IsPending());
    const std::vector<uint8_t> garbage{'I', 'I', '*', 0, 'x', 'y'};
    PixwellDouble::WriteWholeFile(spoilt, garbage);
    EXPECT_EQ(late->GetImageDocument(), nullptr);
    EXPECT_EQ(late->GetKind(), IImageSource::kindNone);
    EXPECT_TRUE(late->IsUnreadable());
    CImageBytes kept;
    late->GetFileContent(kept);
    EXPECT_EQ(ToVector(kept), garbage);
}

} // namespace
