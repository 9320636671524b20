// The facade's file operations: the multi-page writer.

#include "DocumentTestSupport.h"

#include "PixwellFacade.h"

#include <tiffio.h>

#include <sys/stat.h>

using namespace DocumentTesting;
using NObj::CPtr;

namespace {

struct CTiffPage {
    uint32_t width = 0;
    uint16_t bits = 0;
    uint16_t compression = 0;
};

std::vector<CTiffPage> PagesOf(const std::string& path)
{
    std::vector<CTiffPage> pages;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return pages;
    do {
        CTiffPage page;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &page.bits);
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &page.compression);
        pages.push_back(page);
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

class FacadeFiles : public CDocumentTest {
protected:
    // A document whose images read the one page of the file.
    CPtr<CImageDocument> PageDocument(const std::string& name, const CPicture& p, int format, int compression)
    {
        CPtr<CFileObject> file = DiskPage(name, p, format, compression, k300);
        CPtr<CImageDocument> document = CreateImageDocument();
        document->AttachImages(file, 0, file, 0, file, -1);
        return document;
    }

    CPixwell m_facade;
};

} // namespace

TEST_F(FacadeFiles, AWriterTakesOnlyMultiPageTypesAndMakesNoFileBeforeItsFirstPage)
{
    for (const int type : {1, 8, 0, 37})
        EXPECT_TRUE(IsInternalError([&] { m_facade.CreateMultipageWriter(UPath("pages.tif"), type); })) << type;
    CPtr<IMultipageImageWriter> writer = m_facade.CreateMultipageWriter(UPath("pages.tif"), 18);
    EXPECT_NE(writer, nullptr);
    EXPECT_FALSE(Exists(Path("pages.tif")));
}

TEST_F(FacadeFiles, EveryPageAfterTheFirstIsAppended)
{
    CPtr<IMultipageImageWriter> writer = m_facade.CreateMultipageWriter(UPath("pages.tif"), 18);
    const int widths[] = {64, 48, 32};
    for (int i = 0; i < 3; ++i) {
        CPtr<CImageDocument> document =
            PageDocument("page" + std::to_string(i) + ".tif", Strokes(widths[i], 40, i + 1), 1, IC_CCITTFax4);
        writer->WritePage(document->GetImage());
        const std::vector<CTiffPage> pages = PagesOf(Path("pages.tif"));
        ASSERT_EQ(pages.size(), std::size_t(i + 1));
        for (int k = 0; k <= i; ++k) {
            EXPECT_EQ(pages[k].width, uint32_t(widths[k]));
            EXPECT_EQ(pages[k].compression, COMPRESSION_CCITTFAX4);
        }
    }
}

TEST_F(FacadeFiles, AGreyPageGoesOnlyIntoAGreyType)
{
    CPicture grey{50, 30, 1, TBytes(50 * 30, 0x60)};
    CPtr<CImageDocument> document = PageDocument("grey.tif", grey, PF_Gray8, IC_None);
    CPtr<IMultipageImageWriter> blackWhite = m_facade.CreateMultipageWriter(UPath("bw.tif"), 18);
    EXPECT_TRUE(IsInternalError([&] { blackWhite->WritePage(document->GetImage()); }));
    EXPECT_FALSE(Exists(Path("bw.tif")));
    EXPECT_TRUE(IsInternalError([&] { blackWhite->WritePage(nullptr); }));

    CPtr<IMultipageImageWriter> greyWriter = m_facade.CreateMultipageWriter(UPath("grey-pages.tif"), 20);
    greyWriter->WritePage(document->GetImage());
    const std::vector<CTiffPage> pages = PagesOf(Path("grey-pages.tif"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].bits, 8);
    EXPECT_EQ(pages[0].compression, COMPRESSION_NONE);
}
