// The test image library must write files that other readers accept and read
// back what it wrote, or the form tests built on it prove nothing.
#include "TiffImageDocument.h"

#include "Reports.h"

#include <gtest/gtest.h>
#include <tiffio.h>

using namespace PixwellDouble;

namespace {

CPicture MakePicture(TColorClass colorClass, int width, int height)
{
    CPicture p;
    p.width = width;
    p.height = height;
    p.resolution = 200;
    p.colorClass = colorClass;
    p.pixels.resize(size_t(p.RowBytes()) * height);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = uint8_t(i * 37 + 11);
    return p;
}

struct CTiffCase {
    TColorClass colorClass;
    uint16_t samples;
    uint16_t bits;
};

class TiffDoubleTest : public ::testing::TestWithParam<CTiffCase> {};

TEST_P(TiffDoubleTest, WritesWhatLibtiffReadsAndReadsItBack)
{
    const CTiffCase c = GetParam();
    const CPicture picture = MakePicture(c.colorClass, 13, 5);
    const std::vector<uint8_t> bytes = EncodeTiff(picture);

    const CPicture back = DecodeTiff(bytes);
    EXPECT_EQ(back.width, 13);
    EXPECT_EQ(back.height, 5);
    EXPECT_EQ(back.resolution, 200);
    EXPECT_EQ(back.colorClass, c.colorClass);
    EXPECT_EQ(back.pixels, picture.pixels);

    char path[] = "/tmp/pixwell-double-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(path, "r");
    ASSERT_NE(tiff, nullptr);
    uint32_t width = 0;
    uint16_t samples = 0, bits = 0;
    float resolution = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution);
    std::vector<uint8_t> row(TIFFScanlineSize(tiff));
    ASSERT_EQ(TIFFReadScanline(tiff, row.data(), 4), 1);
    TIFFClose(tiff);
    unlink(path);
    EXPECT_EQ(width, 13u);
    EXPECT_EQ(samples, c.samples);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(resolution, 200.0f);
    EXPECT_TRUE(std::equal(row.begin(), row.end(), picture.pixels.begin() + 4 * picture.RowBytes()));
}

INSTANTIATE_TEST_SUITE_P(ColorClasses, TiffDoubleTest,
                         ::testing::Values(CTiffCase{ccBlackWhite, 1, 1}, CTiffCase{ccGrey, 1, 8},
                                           CTiffCase{ccColor, 3, 8}));

TEST(TiffDouble, RefusesWhatIsNoUncompressedTiff)
{
    std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CCheckException>([&] { DecodeTiff(text); }));
    std::vector<uint8_t> cut = EncodeTiff(MakePicture(ccGrey, 4, 4));
    cut.resize(cut.size() - 3);
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CCheckException>([&] { DecodeTiff(cut); }));
}

} // namespace
