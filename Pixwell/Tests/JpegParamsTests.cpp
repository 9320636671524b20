// JPEG parameters: their range, their archive form and what they do to the
// JPEG, JPEG-in-TIFF, JPEG 2000 and other writers.
#include "DebugOptions.h"
#include "JpegExtendedParams.h"

#include "PixwellTestSupport.h"

#include "FileObject.h"
#include "ImageFile.h"
#include "Jpeg2000File.h"
#include "PipeLine.h"
#include "PixelFormat.h"
#include "TestPumps.h"
#include "TiffFile.h"

#include "Exceptions.h"
#include "LibraryMessages.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <iterator>
#include <memory>

using NObj::CArchive;
using NObj::CCheckException;
using NObj::CInternalError;
using NObj::CPtr;
using NObj::Testing::Caught;
using PixwellTesting::Ints;
using PixwellTesting::TBytes;

namespace {

// Pins down the JPEG parameter object and shows how its quality and attributes reach written
// images. The first two tests use the object alone: its defaults, its limits and its archive form.
// The fixture tests write a small page through ApplyJpegExtendedParams and then judge the raw
// bytes, by the first quantisation value, or the compression tag that libtiff reads back. The path
// of the last written file is kept in the fixture, so a page must be written before its tag is
// asked for. The JPEG 2000 test looks at the image object's fields instead and writes no pixels.
CPtr<IJpegExtendedParams> NewParams()
{
    return NObj::CreateObject<IJpegExtendedParams>(u"JpegExtendedParams");
}

TEST(JpegExtendedParams, ANewObjectHasQualityFiftyAndQualitiesOutsideOneToHundredAreRefused)
{
    const CPtr<IJpegExtendedParams> params = NewParams();
    EXPECT_EQ(params->GetQuality(), 50);
    EXPECT_EQ(params->GetAttributes(), 0);
    // A refused quality must leave the old one in place, so the range is checked before anything
    // is stored.
    for (const int quality : {0, 101, -5}) {
        EXPECT_TRUE(Caught<CInternalError>([&] { params->SetQuality(quality); })) << quality;
        EXPECT_EQ(params->GetQuality(), 50);
    }
    // Both ends of the range belong to it.
    for (const int quality : {1, 100}) {
        params->SetQuality(quality);
        EXPECT_EQ(params->GetQuality(), quality);
    }
}

TEST(JpegExtendedParams, TheArchiveFormReadsBackAndRefusesQualitiesOutsideTheRange)
{
    const CPtr<IJpegExtendedParams> params = NewParams();
    // The top bit makes this value negative as an int32_t, so the test also shows that the
    // attributes keep their sign bit through the archive.
    params->SetAttributes(-1, 0x80000001);
    params->SetQuality(77);
    const TBytes bytes = PixwellTesting::Stored([&](CArchive& a) { params->Serialize(a); });
    // The archive form is a leading byte 1, then the attributes, then the quality; changing this
    // order breaks archives already stored.
    TBytes expected = {1};
    const TBytes fields = Ints({int32_t(0x80000001), 77});
    expected.insert(expected.end(), fields.begin(), fields.end());
    EXPECT_EQ(bytes, expected);

    const CPtr<IJpegExtendedParams> back = NewParams();
    PixwellTesting::Load(bytes, [&](CArchive& a) { back->Serialize(a); });
    EXPECT_EQ(back->GetAttributes(), int32_t(0x80000001));
    EXPECT_EQ(back->GetQuality(), 77);

    for (const int quality : {0, 101, -1}) {
        TBytes damaged = {1};
        // The attributes come before the bad quality and are valid in themselves. They must still
        // read 0 afterwards, so loading may store neither field until both have been checked.
        const TBytes values = Ints({0x1, quality});
        damaged.insert(damaged.end(), values.begin(), values.end());
        const CPtr<IJpegExtendedParams> target = NewParams();
        const auto e = Caught<CCheckException>(
            [&] { PixwellTesting::Load(damaged, [&](CArchive& a) { target->Serialize(a); }); });
        // This has to stop the test on failure, because the next line dereferences e.
        ASSERT_TRUE(e) << quality;
        EXPECT_EQ(&e->Error(), &NObj::ERR_BAD_ARCHIVE);
        EXPECT_EQ(target->GetQuality(), 50);
        EXPECT_EQ(target->GetAttributes(), 0);
    }
}

class ApplyJpegParams : public PixwellTesting::CLibraryTest {
protected:
    void TearDown() override
    {
        // The switch outlives a single test, so it is turned off here even when a test has failed;
        // left on, it would change the TIFF compression seen by later tests.
        DebugOptions::UseJpeg6Compression.Set(false);
        CLibraryTest::TearDown();
    }

    // A 16 × 16 page written through the parameters; returns the file's bytes.
    TBytes Write(const char* name, int formatCode, int compression, int pixelFormat, NObj::IObject* params)
    {
        // Remembered for TiffCompression, which looks at the file of the latest call.
        m_path = Path(name);
        const int samples = pixelFormat == PF_RGB ? 3 : 1;
        const int bits = pixelFormat == PF_BlackWhite ? 1 : 8;
        {
            // The inner block ends before the file is read back. Its locals go in reverse order:
            // the pipeline first, then the image its write pump came from, then this reference to
            // the file.
            CPtr<CFileObject> file = CreateDiskFileObject(UPath(name));
            std::unique_ptr<CImageFile> image(CreateImageFileForWriting(file, pixelFormat, formatCode, compression,
                                                                        16, 16, CImageResolution(), bits, samples));
            // The parameters are applied before the write pump is created, and may be null, which
            // stands for a page written without them.
            ApplyJpegExtendedParams(*image, params);
            TBytes pixels(std::size_t(LineBytes(bits * samples, 16) * 16));
            // The pattern wraps at 256: byte 36 is 252 and byte 37 is 3.
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = uint8_t(i * 7);
            CPipeLine line;
            line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(pixels))->Attach(image->CreateWritePump());
            EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
        }
        std::ifstream in(m_path, std::ios::binary);
        return TBytes(std::istreambuf_iterator<char>(in), {});
    }

    int TiffCompression() const
    {
        TIFF* tiff = TIFFOpen(m_path.c_str(), "r");
        EXPECT_NE(tiff, nullptr);
        // libtiff stores this tag through a pointer to a 16-bit value, so the variable must have
        // exactly this type. It stays 0 if the tag is absent.
        uint16_t code = 0;
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &code);
        TIFFClose(tiff);
        return code;
    }

    std::string m_path;
};

// The first value of the first quantisation table: libjpeg's base value 16
// scaled by the quality (quality 30 gives 27, 25 gives 32, 75 gives 8).
int FirstQuantValue(const TBytes& bytes)
{
    // After the marker FF DB come two length bytes and one byte for precision and table number, so
    // the first value is at offset 5. For quality 30 libjpeg's scale is 5000 / 30 = 166, and (16 *
    // 166 + 50) / 100 = 27.
    for (std::size_t i = 0; i + 5 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDB)
            return bytes[i + 5];
    // No table byte can equal -1, so a file without a table fails the comparison.
    return -1;
}

TEST_F(ApplyJpegParams, TheQualityReachesGreyAndColourJpegPagesInsideTiffAndJpegFiles)
{
    const CPtr<IJpegExtendedParams> params = NewParams();
    params->SetQuality(30);
    struct CCase {
        const char* name;
        int formatCode;
        int pixelFormat;
        bool withParams;
        int quantValue;
    };
    // Without parameters, the grey TIFF is expected to show 32, the value for quality 25, and the
    // colour pages 8, the value for quality 75. Quality 30 differs from both, so 27 can only come
    // from the parameters.
    const CCase cases[] = {
        {"grey TIFF", IFF_TIFF, PF_Gray8, true, 27},      {"colour TIFF", IFF_TIFF, PF_RGB, true, 27},
        {"grey TIFF alone", IFF_TIFF, PF_Gray8, false, 32}, {"colour TIFF alone", IFF_TIFF, PF_RGB, false, 8},
        {"grey JPEG", IFF_JPEG, PF_Gray8, true, 27},      {"colour JPEG", IFF_JPEG, PF_RGB, true, 27},
        {"colour JPEG alone", IFF_JPEG, PF_RGB, false, 8},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes bytes = Write("page", c.formatCode, IC_JPEG, c.pixelFormat, c.withParams ? params.Get() : nullptr);
        EXPECT_EQ(FirstQuantValue(bytes), c.quantValue);
        if (c.formatCode == IFF_TIFF) {
            EXPECT_EQ(TiffCompression(), COMPRESSION_JPEG);
        }
    }
}

TEST_F(ApplyJpegParams, OldStyleTiffJpegComesFromTheAttributeOrTheSwitch)
{
    const CPtr<IJpegExtendedParams> params = NewParams();
    // Bit 0x1 alone asks for the old-style compression; the debug switch is still off here, so the
    // two causes are tested apart.
    params->SetAttributes(-1, 0x1);
    Write("attribute", IFF_TIFF, IC_JPEG, PF_Gray8, params.Get());
    EXPECT_EQ(TiffCompression(), COMPRESSION_OJPEG);

    DebugOptions::UseJpeg6Compression.Set(true);
    Write("switch", IFF_TIFF, IC_JPEG, PF_RGB, nullptr);
    EXPECT_EQ(TiffCompression(), COMPRESSION_OJPEG);
}

TEST_F(ApplyJpegParams, OtherCompressionsAndObjectsOfAnotherKindChangeNothing)
{
    const CPtr<IJpegExtendedParams> params = NewParams();
    // Quality, attribute and switch are all set away from their defaults, so that a leak into the
    // PNG or Deflate writer would show.
    params->SetQuality(3);
    params->SetAttributes(-1, 0x1);
    DebugOptions::UseJpeg6Compression.Set(true);
    EXPECT_EQ(Write("plain.png", IFF_PNG, IC_Default, PF_Gray8, params.Get()),
              Write("plain2.png", IFF_PNG, IC_Default, PF_Gray8, nullptr));
    Write("deflate", IFF_TIFF, IC_Deflate, PF_Gray8, params.Get());
    EXPECT_EQ(TiffCompression(), COMPRESSION_ADOBE_DEFLATE);

    // A mode is no JPEG parameter object: the JPEG keeps its own quality.
    const CPtr<NObj::IObject> mode = NObj::CreateObject<NObj::IObject>(u"PrepareImageMode");
    // The switch is turned off so that only the foreign object could influence the JPEG.
    DebugOptions::UseJpeg6Compression.Set(false);
    EXPECT_EQ(FirstQuantValue(Write("mode.jpg", IFF_JPEG, IC_JPEG, PF_RGB, mode.Get())), 8);
}

TEST_F(ApplyJpegParams, TheQualityReachesBothRatesOfAJpeg2000File)
{
    const CPtr<IJpegExtendedParams> params = NewParams();
    params->SetQuality(90);
    CPtr<CFileObject> file = CreateMemoryFileObject();
    std::unique_ptr<CImageFile> image(
        CreateImageFileForWriting(file, PF_Gray8, IFF_JP2, IC_JPEG2000, 16, 16, CImageResolution(), 8, 1));
    ApplyJpegExtendedParams(*image, params.Get());
    // The cast is unchecked and relies on IFF_JP2 having produced a CJP2File. The page is grey,
    // yet the colour rate must be set as well.
    const auto& jp2 = static_cast<const CJP2File&>(*image);
    EXPECT_EQ(jp2.greyRate, 90);
    EXPECT_EQ(jp2.colourRate, 90);
}

} // namespace
