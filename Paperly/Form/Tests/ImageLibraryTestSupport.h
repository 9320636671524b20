#pragma once
// The form side's tests run against the real image library, loaded once for
// the whole program through the module loader as the program loads it; the
// files it writes are checked with libtiff.

#include "FileTestSupport.h"
#include "NimboObjects.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace FormTesting {

class CImageLibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { NObj::LoadModule(NObj::Testing::U(std::string(PROGRAM_DIR) + "/Image.so").Ptr()); }
};

// The foundation set up over a registry in folder for a test's scope, as the
// library reads its settings from there.
class CImageLibraryScope {
public:
    explicit CImageLibraryScope(const std::string& folder)
    {
        const char* old = std::getenv("PAPERLY_REGISTRY");
        m_had = old != nullptr;
        m_old = old ? old : "";
        setenv("PAPERLY_REGISTRY", (folder + "/registry").c_str(), 1);
        m_initialized = NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5");
        EXPECT_TRUE(m_initialized);
    }
    ~CImageLibraryScope()
    {
        if (m_initialized)
            NObj::Clean();
        m_had ? setenv("PAPERLY_REGISTRY", m_old.c_str(), 1) : unsetenv("PAPERLY_REGISTRY");
    }
    CImageLibraryScope(const CImageLibraryScope&) = delete;
    CImageLibraryScope& operator=(const CImageLibraryScope&) = delete;

private:
    bool m_initialized = false;
    bool m_had = false;
    std::string m_old;
};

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
