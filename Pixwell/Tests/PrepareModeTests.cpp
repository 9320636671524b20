// Prepare modes: ranges, the archive form (loads that would hand the creator
// impossible values are refused), the translation into the creator's seven
// integers; and the source record of a prepared page.
#include "DebugOptions.h"
#include "PrepareImageMode.h"
#include "SourceImageInfo.h"

#include "PixwellTestSupport.h"

#include "FileObject.h"
#include "ImageFile.h"
#include "ImageMessages.h"
#include "ImageTools.h"
#include "PipeLine.h"
#include "PixelFormat.h"
#include "TestPumps.h"
#include "TiffFile.h"

#include "Exceptions.h"
#include "LibraryMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using NObj::CArchive;
using NObj::CCheckException;
using NObj::CInternalError;
using NObj::CPtr;
using NObj::CSize;
using NObj::Testing::Caught;
using NObj::Testing::Text;
using PixwellTesting::Ints;
using PixwellTesting::TBytes;

namespace {

CPtr<IPrepareImageMode> NewMode()
{
    return NObj::CreateObject<IPrepareImageMode>(u"PrepareImageMode");
}

// Every field, for comparing modes as a whole.
std::vector<int> Fields(IPrepareImageMode& m)
{
    const CSize t = m.GetThumbnailSize();
    return {m.GetAttributes(),        m.GetRotation(),       m.GetXResolution(),
            m.GetYResolution(),       t.cx,                  t.cy,
            m.GetColorCompression(),  m.GetGrayJpegQuality(), m.GetColorJpegQuality()};
}

TEST(PrepareImageMode, ANewModeCorrectsSkewAtThreeHundredDpi)
{
    const CPtr<IPrepareImageMode> mode = NewMode();
    EXPECT_EQ(Fields(*mode), (std::vector<int>{0x1, 0, 300, 300, 64, 90, 1, 25, 75}));
}

struct CSetterCase {
    const char* name;
    std::function<void(IPrepareImageMode&)> set;
    bool accepted;
    std::vector<int> after; // the fields afterwards when accepted
};

TEST(PrepareImageMode, SettersRefuseWhatLiesOutsideTheirRangeAndKeepTheOldValue)
{
    const std::vector<int> d = {0x1, 0, 300, 300, 64, 90, 1, 25, 75};
    auto with = [&](int index, int value) {
        std::vector<int> f = d;
        f[index] = value;
        return f;
    };
    const CSetterCase cases[] = {
        {"rotation 3", [](auto& m) { m.SetRotation(3); }, true, with(1, 3)},
        {"rotation 4", [](auto& m) { m.SetRotation(4); }, false, {}},
        {"rotation -1", [](auto& m) { m.SetRotation(-1); }, false, {}},
        {"resolution 1 x 2", [](auto& m) { m.SetResolution(1, 2); }, true, {0x1, 0, 1, 2, 64, 90, 1, 25, 75}},
        {"resolution 0 x 300", [](auto& m) { m.SetResolution(0, 300); }, false, {}},
        {"resolution 300 x -1", [](auto& m) { m.SetResolution(300, -1); }, false, {}},
        {"thumbnail 1 x 1", [](auto& m) { m.SetThumbnailSize(CSize(1, 1)); }, true, {0x1, 0, 300, 300, 1, 1, 1, 25, 75}},
        {"thumbnail 0 x 90", [](auto& m) { m.SetThumbnailSize(CSize(0, 90)); }, false, {}},
        {"thumbnail 64 x 0", [](auto& m) { m.SetThumbnailSize(CSize(64, 0)); }, false, {}},
        {"compression 0", [](auto& m) { m.SetColorCompression(0); }, true, with(6, 0)},
        {"compression 2", [](auto& m) { m.SetColorCompression(2); }, true, with(6, 2)},
        {"compression 3", [](auto& m) { m.SetColorCompression(3); }, false, {}},
        {"grey quality 1", [](auto& m) { m.SetGrayJpegQuality(1); }, true, with(7, 1)},
        {"grey quality 100", [](auto& m) { m.SetGrayJpegQuality(100); }, true, with(7, 100)},
        {"grey quality 0", [](auto& m) { m.SetGrayJpegQuality(0); }, false, {}},
        {"grey quality 101", [](auto& m) { m.SetGrayJpegQuality(101); }, false, {}},
        {"colour quality 2", [](auto& m) { m.SetColorJpegQuality(2); }, true, with(8, 2)},
        {"colour quality 100", [](auto& m) { m.SetColorJpegQuality(100); }, true, with(8, 100)},
        {"colour quality 1", [](auto& m) { m.SetColorJpegQuality(1); }, false, {}},
    };
    for (const CSetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CPtr<IPrepareImageMode> mode = NewMode();
        if (c.accepted) {
            c.set(*mode);
            EXPECT_EQ(Fields(*mode), c.after);
        } else {
            EXPECT_TRUE(Caught<CInternalError>([&] { c.set(*mode); }));
            EXPECT_EQ(Fields(*mode), d);
        }
    }
}

TEST(PrepareImageMode, AResolutionBeyondWhatThePreparationTakesIsRefusedWithItsMessage)
{
    const CPtr<IPrepareImageMode> mode = NewMode();
    mode->SetResolution(9600, 9600);
    EXPECT_EQ(mode->GetXResolution(), 9600);
    for (const auto& [x, y] : {std::pair{300000, 300000}, std::pair{300, 9601}}) {
        SCOPED_TRACE(std::to_string(x) + " x " + std::to_string(y));
        const auto e = Caught<CCheckException>([&] { mode->SetResolution(x, y); });
        ASSERT_TRUE(e);
        EXPECT_EQ(&e->Error(), &ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION);
        EXPECT_EQ(mode->GetXResolution(), 9600);
        EXPECT_EQ(mode->GetYResolution(), 9600);
    }
}

TEST(PrepareImageMode, AttributesAreSetThroughAMask)
{
    struct CCase {
        int32_t mask;
        int32_t bits;
        int32_t result;
    };
    for (const CCase& c : {CCase{0x1, 0, 0}, CCase{0, 0x40000, 0x40001}, CCase{-1, 0x200, 0x200},
                           CCase{0x1, 0x1, 0x1}}) {
        const CPtr<IPrepareImageMode> mode = NewMode();
        mode->SetAttributes(c.mask, c.bits);
        EXPECT_EQ(mode->GetAttributes(), c.result) << c.mask << " " << c.bits;
    }
}

TEST(PrepareImageMode, TheArchiveFormReadsBackEveryFieldAndBit)
{
    const CPtr<IPrepareImageMode> mode = NewMode();
    mode->SetAttributes(-1, PIA_Mirror | PIA_MakeThumbnail | 0x08000000);
    mode->SetRotation(2);
    mode->SetResolution(200, 400);
    mode->SetThumbnailSize(CSize(32, 45));
    mode->SetColorCompression(0);
    mode->SetGrayJpegQuality(1);
    mode->SetColorJpegQuality(99);
    const TBytes bytes = PixwellTesting::Stored([&](CArchive& a) { mode->Serialize(a); });

    // Version, attributes, rotation, resolution, thumbnail, compression, qualities.
    TBytes expected = {1};
    for (const TBytes& part : {Ints({0x08040200}), TBytes{2}, Ints({200, 400, 32, 45}), TBytes{0}, Ints({1, 99})})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(bytes, expected);

    const CPtr<IPrepareImageMode> back = NewMode();
    PixwellTesting::Load(bytes, [&](CArchive& a) { back->Serialize(a); });
    EXPECT_EQ(Fields(*back), Fields(*mode));
}

TEST(PrepareImageMode, ALoadOutsideTheSettersRangesIsADamagedArchive)
{
    struct CCase {
        const char* name;
        int rotation, x, y, width, height, compression, grey, colour;
    };
    const CCase cases[] = {
        {"rotation 7", 7, 300, 300, 64, 90, 1, 25, 75},  {"compression 5", 0, 300, 300, 64, 90, 5, 25, 75},
        {"zero thumbnail", 0, 300, 300, 0, 90, 1, 25, 75}, {"grey quality 0", 0, 300, 300, 64, 90, 1, 0, 75},
        {"colour quality 1", 0, 300, 300, 64, 90, 1, 25, 1}, {"resolution 0", 0, 0, 300, 64, 90, 1, 25, 75},
        {"negative resolution", 0, 300, -300, 64, 90, 1, 25, 75},
        {"resolution 300,000", 0, 300000, 300000, 64, 90, 1, 25, 75},
        {"resolution 9,601", 0, 300, 9601, 64, 90, 1, 25, 75},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBytes bytes = {1};
        for (const TBytes& part : {Ints({0x1}), TBytes{uint8_t(c.rotation)}, Ints({c.x, c.y, c.width, c.height}),
                                   TBytes{uint8_t(c.compression)}, Ints({c.grey, c.colour})})
            bytes.insert(bytes.end(), part.begin(), part.end());
        const CPtr<IPrepareImageMode> mode = NewMode();
        mode->SetRotation(1);
        const auto e = Caught<CCheckException>([&] { PixwellTesting::Load(bytes, [&](CArchive& a) { mode->Serialize(a); }); });
        ASSERT_TRUE(e);
        EXPECT_EQ(&e->Error(), &NObj::ERR_BAD_ARCHIVE);
        EXPECT_EQ(Fields(*mode), (std::vector<int>{0x1, 1, 300, 300, 64, 90, 1, 25, 75}));
    }
}

class PreparationParameters : public PixwellTesting::CLibraryTest {};

TEST_F(PreparationParameters, AreTheModeAsTheCreatorTakesIt)
{
    struct CCase {
        const char* name;
        int32_t attributes;
        int compression;
        int sourceType;
        bool withFilters;
        bool preprocessOff;
        bool adjustOff;
        CPreparationParameters expected;
    };
    const CCase cases[] = {
        {"default mode", 0x1, 1, iftTiffCCITTFax4, true, false, false, {0, 0, 0, 1, 25, 75, 0x40001}},
        {"thumbnail", 0x40000, 1, 0, true, false, false, {0, 64, 90, 1, 25, 75, 0x60000}},
        {"passed one to one", 0x10703, 0, 0, true, false, false, {0, 0, 0, 0, 25, 75, 0x10703}},
        // Mode resolution, PDF information and bits without meaning stay behind.
        {"not passed", 0x200000 | 0x20000 | 0x80000 | 0x8, 2, 0, true, false, false, {0, 0, 0, 2, 25, 75, 0}},
        {"PDF page", 0x0, 2, iftPdfPage, true, false, false, {0, 0, 0, 2, 25, 75, 0x80000}},
        {"PDF page, lossless", 0x0, 1, iftPdfPage, true, false, false, {0, 0, 0, 1, 25, 75, 0xC0000}},
        {"prepared pair", 0x1, 1, iftPdfPage, false, false, false, {0, 0, 0, 1, 25, 75, 0x1}},
        {"filter switched off", 0x0, 1, iftPdfPage, true, true, false, {0, 0, 0, 1, 25, 75, 0x80000}},
        {"colours switched off", 0x0, 1, iftPdfPage, true, false, true, {0, 0, 0, 1, 25, 75, 0x40000}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        DebugOptions::DontUsePreprocessFilter.Set(c.preprocessOff);
        DebugOptions::DontAdjustColoristic.Set(c.adjustOff);
        const CPtr<IPrepareImageMode> mode = NewMode();
        mode->SetAttributes(-1, c.attributes);
        mode->SetColorCompression(c.compression);
        const CPreparationParameters p = MakePreparationParameters(*mode, c.sourceType, c.withFilters);
        EXPECT_EQ(std::vector<int>({p.rotation, p.thumbnailWidth, p.thumbnailHeight, p.colorCompression,
                                    p.grayJpegQuality, p.colorJpegQuality, p.flags}),
                  std::vector<int>({c.expected.rotation, c.expected.thumbnailWidth, c.expected.thumbnailHeight,
                                    c.expected.colorCompression, c.expected.grayJpegQuality,
                                    c.expected.colorJpegQuality, c.expected.flags}));
    }
    DebugOptions::DontUsePreprocessFilter.Set(false);
    DebugOptions::DontAdjustColoristic.Set(false);
    const CPtr<IPrepareImageMode> mode = NewMode();
    mode->SetRotation(3);
    mode->SetGrayJpegQuality(40);
    mode->SetColorJpegQuality(60);
    EXPECT_EQ(MakePreparationParameters(*mode, 0), (CPreparationParameters{3, 0, 0, 1, 40, 60, 0x40001}));
}

// ------------------------------------------------------------ source records

// A one-page TIFF in memory whose page carries the tag, unless tagType is 0.
CPtr<CFileObject> PageWithTag(int tagType, const TBytes& tag)
{
    CPtr<CFileObject> file = CreateMemoryFileObject();
    std::unique_ptr<CImageFile> image(
        CreateImageFileForWriting(file, PF_BlackWhite, IFF_TIFF, IC_None, 8, 2, CImageResolution(), 1, 1));
    if (tagType)
        static_cast<CTiffFile*>(image.get())
            ->SetTag(tagType, 32309, tag.data(), tagType == TT_Long ? int(tag.size() / 4) : int(tag.size()));
    CPipeLine line;
    line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(TBytes(2, 0)))->Attach(image->CreateWritePump());
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    return file;
}

TBytes RecordBytes(const CSourceImageInfo::CRecord& record, int length = CSourceImageInfo::kRecordBytes)
{
    TBytes bytes(CSourceImageInfo::kRecordBytes);
    record.Encode(bytes.data());
    bytes.resize(static_cast<std::size_t>(length));
    return bytes;
}

class SourceImageInfo : public PixwellTesting::CLibraryTest {
protected:
    void SetUp() override
    {
        CLibraryTest::SetUp();
        SetImageToolsMode(1);
    }
};

TEST_F(SourceImageInfo, IsReadFromThePagesRecord)
{
    CSourceImageInfo::CRecord r;
    r.firstResolution[0] = 601;
    r.firstResolution[1] = 2;
    r.firstResolution[2] = -601;
    r.firstResolution[3] = 2;
    r.secondResolution[0] = 200;
    r.secondResolution[2] = 0;
    r.fileType = iftPdfPage;
    std::strcpy(r.text, "Scanner \xE0"); // a letter of the system code page
    r.number = 7;
    r.flags = 0x7;
    const CPtr<CFileObject> file = PageWithTag(TT_Opaque, RecordBytes(r));
    std::unique_ptr<CImageFile> page(OpenImageFileForReading(file, 0, false));

    const CPtr<CSourceImageInfo> info = CreateSourceImageInfo();
    EXPECT_EQ(info->GetAttributes(), 0);
    ASSERT_TRUE(info->ReadFromPage(*page));
    EXPECT_EQ(info->GetAttributes(), 0x3);
    EXPECT_EQ(info->GetFirstXResolution(), 301);
    EXPECT_EQ(info->GetFirstYResolution(), -300);
    EXPECT_EQ(info->GetSecondXResolution(), 200);
    EXPECT_EQ(info->GetSecondYResolution(), 0);
    EXPECT_EQ(info->GetSourceFileType(), iftPdfPage);
    EXPECT_EQ(Text(info->GetSourceText()), Text(NObj::CUnicodeString("Scanner \xE0", 0)));
    EXPECT_EQ(info->GetSourceNumber(), 7);
    // Not storable.
    EXPECT_TRUE(Caught<CInternalError>([&] { PixwellTesting::Stored([&](CArchive& a) { info->Serialize(a); }); }));
}

TEST_F(SourceImageInfo, RecordsTheTagDoesNotHoldReadAsNone)
{
    auto version = [](int v, int size = 88) {
        CSourceImageInfo::CRecord r;
        r.version = v;
        r.size = size;
        r.number = 5;
        r.flags = 0x1;
        return r;
    };
    CSourceImageInfo::CRecord zeroDenominator = version(700);
    zeroDenominator.secondResolution[3] = 0;
    CSourceImageInfo::CRecord foreignType = version(700);
    foreignType.fileType = 40;
    struct CCase {
        const char* name;
        int tagType;
        TBytes tag;
        bool read;
        int32_t flags;
        int32_t fileType;
    };
    const CCase cases[] = {
        {"700 in 88 bytes", TT_Opaque, RecordBytes(version(700)), true, 0x1, 0},
        {"602 in 88 bytes", TT_Opaque, RecordBytes(version(602)), true, 0x1, 0},
        {"600 in 84 bytes keeps no flags", TT_Opaque, RecordBytes(version(600, 84), 84), true, 0, 0},
        {"601 in 84 bytes", TT_Opaque, RecordBytes(version(601, 84), 84), false, 0, 0},
        {"700 in 84 bytes", TT_Opaque, RecordBytes(version(700), 84), false, 0, 0},
        {"unknown version", TT_Opaque, RecordBytes(version(800)), false, 0, 0},
        {"file type 40", TT_Opaque, RecordBytes(foreignType), true, 0x1, 0},
        {"zero denominator", TT_Opaque, RecordBytes(zeroDenominator), false, 0, 0},
        {"stored as numbers", TT_Long, RecordBytes(version(700)), false, 0, 0},
        {"no tag", 0, {}, false, 0, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CPtr<CFileObject> file = PageWithTag(c.tagType, c.tag);
        std::unique_ptr<CImageFile> page(OpenImageFileForReading(file, 0, false));
        const CPtr<CSourceImageInfo> info = CreateSourceImageInfo();
        EXPECT_EQ(info->ReadFromPage(*page), c.read);
        EXPECT_EQ(info->Record().version, 700);
        EXPECT_EQ(info->Record().flags, c.flags);
        EXPECT_EQ(info->GetAttributes(), c.flags);
        EXPECT_EQ(info->GetSourceFileType(), c.fileType);
        EXPECT_EQ(info->GetSourceNumber(), c.read ? 5 : -1);
    }
}

} // namespace
