// Pages that are one picture: written straight into a TIFF page whose
// pixels, read by libtiff, are those pdfimages extracts from the same file;
// pictures not of a kind written directly are rendered, without an error.

#include "PDFFakeConverter.h"
#include "PDFTestFiles.h"

#include "PDFTextExtractor.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace PDFTesting;
using NObj::CPtr;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

const std::filesystem::path& PictureFolder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = Folder("Pictures");
        EXPECT_TRUE(RunCommand("/usr/bin/python3 '" PDF_TEST_TOOLS_DIR "/MakePictures.py' '" + f.string() + "'"));
        return f;
    }();
    return folder;
}

struct CPictureCase {
    const char* name;
    // Beyond the image's type, size and the generator's description.
    const char* entries;
    const char* data;      // a file of the picture folder
    const char* filters;   // the generator's filter list
    int preEncoded;        // filters the data already carry
    int tolerance;         // levels a pixel may differ from pdfimages's
};

void PrintTo(const CPictureCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<CPictureCase>& info)
{
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// A one-page document whose page places the picture over 145 x 109 points:
// 198.6 and 198.2 dots per inch.
std::filesystem::path PictureDocument(const CPictureCase& c)
{
    const std::filesystem::path file = PictureFolder() / (std::string(c.name) + ".pdf");
    if (std::filesystem::exists(file))
        return file;
    const std::string image = "{\"num\": 6, \"dict\": " +
                              Json(std::string("/Type /XObject /Subtype /Image /Width 400 /Height 300 ") + c.entries) +
                              ", \"file\": " + Json((PictureFolder() / c.data).string()) +
                              ", \"filters\": " + c.filters + ", \"pre_encoded\": " + std::to_string(c.preEncoded) + "}";
    const std::string objects =
        Object(1, "<< /Type /Catalog /Pages 2 0 R >>") + "," + Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>") +
        "," +
        Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 145 109] /Resources << /XObject << /Im0 6 0 R >> >> "
                  "/Contents 7 0 R >>") +
        "," + image + "," + Stream(7, "", "q 145 0 0 109 0 0 cm /Im0 Do Q");
    EXPECT_TRUE(MakePdfFiles(PictureFolder(), "[" + File(file.filename().string(), objects) + "]"));
    EXPECT_TRUE(QpdfAccepts(file));
    return file;
}

const CPictureCase kDirect[] = {
    {"jpeg-rgb", "/ColorSpace /DeviceRGB /BitsPerComponent 8", "rgb.jpg", "[\"DCTDecode\"]", 1, 3},
    {"jpeg-grey", "/ColorSpace /DeviceGray /BitsPerComponent 8", "grey.jpg", "[\"DCTDecode\"]", 1, 0},
    {"jpeg-grey-decode", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", "grey.jpg", "[\"DCTDecode\"]", 1,
     0},
    {"ccitt-g4", "/ColorSpace /DeviceGray /BitsPerComponent 1 /DecodeParms << /K -1 /Columns 400 /Rows 300 >>",
     "g4.bin", "[\"CCITTFaxDecode\"]", 1, 0},
    {"ccitt-1d", "/ColorSpace /DeviceGray /BitsPerComponent 1 /DecodeParms << /K 0 /Columns 400 /Rows 300 >>",
     "g3.bin", "[\"CCITTFaxDecode\"]", 1, 0},
    {"ccitt-blackis1-decode",
     "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] "
     "/DecodeParms << /K -1 /Columns 400 /Rows 300 /BlackIs1 true >>",
     "g4.bin", "[\"CCITTFaxDecode\"]", 1, 0},
    {"raw-1bit", "/ColorSpace /DeviceGray /BitsPerComponent 1", "bits1.bin", "[]", 0, 0},
    {"raw-1bit-decode", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", "bits1.bin", "[]", 0, 0},
    {"raw-8bit", "/ColorSpace /DeviceGray /BitsPerComponent 8", "grey8.bin", "[\"FlateDecode\"]", 0, 0},
};

struct CRgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // R, G, B from the top left
};

CRgbImage ReadTiff(const std::filesystem::path& path, float* resolution)
{
    CRgbImage image;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return image;
    uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, resolution);
    std::vector<uint32_t> raster(size_t(w) * h);
    if (TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        image.width = int(w);
        image.height = int(h);
        for (uint32_t p : raster) {
            image.pixels.push_back(uint8_t(TIFFGetR(p)));
            image.pixels.push_back(uint8_t(TIFFGetG(p)));
            image.pixels.push_back(uint8_t(TIFFGetB(p)));
        }
    }
    TIFFClose(tiff);
    return image;
}

CRgbImage ReadPng(const std::filesystem::path& path)
{
    CRgbImage image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return image;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        image.width = int(png.width);
        image.height = int(png.height);
        image.pixels = std::move(pixels);
    }
    png_image_free(&png);
    return image;
}

int LargestDifference(const CRgbImage& a, const CRgbImage& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return largest;
}

class DirectPicture : public ::testing::TestWithParam<CPictureCase> {};

TEST_P(DirectPicture, IsTheTiffOfPdfimagesPixels)
{
    const CPictureCase& c = GetParam();
    const std::filesystem::path document = PictureDocument(c);
    CFakeConverter converter("PictureConverter");
    converter.Forget();
    CPtr<CPDFTextExtractor> reader = OpenedReader(document);

    // pdfimages -list: x-ppi 199, y-ppi 198; the page takes its tens.
    const std::string list = CommandOutput("pdfimages -list '" + document.string() + "'");
    const size_t row = list.find("\n   1     0 image");
    ASSERT_NE(row, std::string::npos) << list;
    std::istringstream fields(list.substr(row));
    std::string field;
    std::vector<std::string> columns;
    while (fields >> field && columns.size() < 14)
        columns.push_back(field);
    ASSERT_EQ(columns.size(), 14u);
    const int ppi = std::stoi(columns[12]);
    CPtr<IPDFPageInfo> info = reader->GetPageInfo(0, false);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetXResolution(), (ppi + 5) / 10 * 10) << list;

    CPtr<IPDFImage> image = reader->GetPageImage(0, false);
    ASSERT_TRUE(image);
    EXPECT_FALSE(converter.Ran());
    float resolution = 0;
    const CRgbImage tiff = ReadTiff(Utf8(image->GetFileName()), &resolution);
    EXPECT_EQ(resolution, float(info->GetXResolution()));

    const std::filesystem::path root = PictureFolder() / (std::string(c.name) + "-pdfimages");
    ASSERT_TRUE(RunCommand("pdfimages -png '" + document.string() + "' '" + root.string() + "'"));
    const CRgbImage expected = ReadPng(root.string() + "-000.png");
    ASSERT_EQ(expected.width, kWidth);
    ASSERT_EQ(expected.height, kHeight);
    ASSERT_EQ(tiff.width, kWidth);
    ASSERT_EQ(tiff.height, kHeight);
    EXPECT_LE(LargestDifference(tiff, expected), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Pictures, DirectPicture, ::testing::ValuesIn(kDirect), CaseName);

const CPictureCase kRendered[] = {
    {"jpeg-cmyk", "/ColorSpace /DeviceCMYK /BitsPerComponent 8", "cmyk.jpg", "[\"DCTDecode\"]", 1, 0},
    {"jpeg-4bit", "/ColorSpace /DeviceGray /BitsPerComponent 4", "grey.jpg", "[\"DCTDecode\"]", 1, 0},
    {"ccitt-mixed", "/ColorSpace /DeviceGray /BitsPerComponent 1 /DecodeParms << /K 1 /Columns 400 /Rows 300 >>",
     "g3.bin", "[\"CCITTFaxDecode\"]", 1, 0},
    {"raw-indexed", "/ColorSpace [/Indexed /DeviceRGB 255 <000000>] /BitsPerComponent 8", "grey8.bin", "[]", 0, 0},
    {"raw-real-decode", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1.0 0.0]", "bits1.bin", "[]", 0, 0},
    {"raw-rgb", "/ColorSpace /DeviceRGB /BitsPerComponent 8", "rgb8.bin", "[\"FlateDecode\"]", 0, 0},
    {"raw-predictor", "/ColorSpace /DeviceGray /BitsPerComponent 8 /DecodeParms << /Predictor 15 /Columns 400 >>",
     "grey8-png.bin", "[\"FlateDecode\"]", 0, 0},
    // 15000 bytes where 120000 are due.
    {"raw-short", "/ColorSpace /DeviceGray /BitsPerComponent 8", "bits1.bin", "[]", 0, 0},
    {"ccitt-damaged", "/ColorSpace /DeviceGray /BitsPerComponent 1 /DecodeParms << /K -1 /Columns 400 >>",
     "rgb8.bin", "[\"CCITTFaxDecode\"]", 1, 0},
    {"ccitt-wide", "/ColorSpace /DeviceGray /BitsPerComponent 1 /DecodeParms << /K -1 /Columns 40000 /Rows 300 >>",
     "g4.bin", "[\"CCITTFaxDecode\"]", 1, 0},
};

class RenderedPicture : public ::testing::TestWithParam<CPictureCase> {};

TEST_P(RenderedPicture, GoesToTheConverterWithoutAnError)
{
    const std::filesystem::path document = PictureDocument(GetParam());
    CFakeConverter converter("PictureConverter");
    converter.Forget();
    CPtr<CPDFTextExtractor> reader = OpenedReader(document);
    ASSERT_TRUE(reader->GetImagePage(0).isImagePage);
    CPtr<IPDFImage> image = reader->GetPageImage(0, false);
    ASSERT_TRUE(image);
    EXPECT_TRUE(converter.Ran());
    EXPECT_NE(converter.Arguments().find("/s:" + document.string() + "\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Pictures, RenderedPicture, ::testing::ValuesIn(kRendered), CaseName);

} // namespace
