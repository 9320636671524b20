#pragma once
// The form side's tests run against the real image library, loaded once for
// the whole program through the module loader as the program loads it; the
// files it writes are checked with libtiff.

#include "FileTestSupport.h"
#include "NimboObjects.h"
#include "TiffImageDocument.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <string>
#include <vector>

namespace FormTesting {

class CImageLibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { NObj::LoadModule(NObj::Testing::U(std::string(PROGRAM_DIR) + "/Image.so").Ptr()); }
};

// The foundation set up for a test's scope over a registry of its own,
// outside the test's folder, as the library reads its settings from there.
class CImageLibraryScope {
public:
    CImageLibraryScope()
    {
        const char* old = std::getenv("PAPERLY_REGISTRY");
        m_had = old != nullptr;
        m_old = old ? old : "";
        std::string pattern = (std::filesystem::temp_directory_path() / "formregistry-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        m_registry = pattern;
        setenv("PAPERLY_REGISTRY", m_registry.c_str(), 1);
        m_initialized = NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5");
        EXPECT_TRUE(m_initialized);
    }
    ~CImageLibraryScope()
    {
        if (m_initialized)
            NObj::Clean();
        m_had ? setenv("PAPERLY_REGISTRY", m_old.c_str(), 1) : unsetenv("PAPERLY_REGISTRY");
        std::error_code ignored;
        std::filesystem::remove_all(m_registry, ignored);
    }
    CImageLibraryScope(const CImageLibraryScope&) = delete;
    CImageLibraryScope& operator=(const CImageLibraryScope&) = delete;

private:
    bool m_initialized = false;
    bool m_had = false;
    std::string m_old;
    std::string m_registry;
};

// The picture as an uncompressed TIFF file written by libtiff.
inline std::vector<uint8_t> TiffBytes(const PixwellDouble::CPicture& p)
{
    std::string name = (std::filesystem::temp_directory_path() / "formtiff-XXXXXX").string();
    const int fd = mkstemp(name.data());
    EXPECT_GE(fd, 0);
    close(fd);
    TIFF* tiff = TIFFOpen(name.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    if (!tiff)
        return {};
    const uint16_t samples = p.colorClass == ccColor ? 3 : 1;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(p.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(p.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(p.colorClass == ccBlackWhite ? 1 : 8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Black is 1 in the picture's black-and-white rows.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, p.colorClass == ccBlackWhite ? PHOTOMETRIC_MINISWHITE
                                            : p.colorClass == ccGrey     ? PHOTOMETRIC_MINISBLACK
                                                                         : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(p.height));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(p.resolution));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(p.resolution));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(size_t(p.RowBytes()));
    for (int y = 0; y < p.height; ++y) {
        std::copy_n(p.pixels.begin() + ptrdiff_t(y) * p.RowBytes(), row.size(), row.begin());
        EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0), 1);
    }
    TIFFClose(tiff);
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    unlink(name.c_str());
    return bytes;
}

// The first page of a TIFF file as libtiff decodes it: rows of whole bytes.
struct CTiffPage {
    bool read = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t compression = 0;
    uint16_t photometric = 0;
    std::vector<uint8_t> rows;
};

inline CTiffPage ReadTiffPage(const std::string& path)
{
    CTiffPage page;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return page;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &page.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &page.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &page.compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &page.photometric);
    const tmsize_t rowBytes = TIFFScanlineSize(tiff);
    page.rows.resize(size_t(rowBytes) * page.height);
    page.read = true;
    for (uint32_t y = 0; y < page.height && page.read; ++y)
        page.read = TIFFReadScanline(tiff, page.rows.data() + size_t(y) * rowBytes, y) == 1;
    TIFFClose(tiff);
    return page;
}

} // namespace FormTesting
