// The bounds on what a file or a caller states before the library makes
// anything of it: resolutions of 1..9600 dpi on each axis, and pages that
// squaring their resolution does not grow beyond the largest page. Each is
// shown by the smallest file that crosses it: a black-and-white BMP of eight
// pixels a row.

#include "DocumentTestSupport.h"

#include "PixwellFacade.h"
#include "PrepareImageMode.h"

#include "ImageMessages.h"

#include <fstream>
#include <optional>

using namespace DocumentTesting;
using NObj::CPtr;

namespace {

void PutLE(TBytes& b, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(uint8_t(value >> (8 * i)));
}

// A 1-bit BMP of white pixels at the pixels per metre given.
TBytes BlackWhiteBmp(int width, int height, uint32_t xPerMetre, uint32_t yPerMetre)
{
    const uint32_t rows = uint32_t((width + 31) / 32 * 4 * height);
    TBytes b = {'B', 'M'};
    PutLE(b, 62 + rows, 4);
    PutLE(b, 0, 4);
    PutLE(b, 62, 4);
    PutLE(b, 40, 4);
    PutLE(b, uint32_t(width), 4);
    PutLE(b, uint32_t(height), 4);
    PutLE(b, 1, 2);
    PutLE(b, 1, 2);
    PutLE(b, 0, 4);
    PutLE(b, rows, 4);
    PutLE(b, xPerMetre, 4);
    PutLE(b, yPerMetre, 4);
    PutLE(b, 2, 4);
    PutLE(b, 0, 4);
    PutLE(b, 0x000000, 4);
    PutLE(b, 0xFFFFFF, 4);
    b.insert(b.end(), rows, 0xFF);
    return b;
}

class ImageBounds : public CDocumentTest {
protected:
    void SetUp() override
    {
        CDocumentTest::SetUp();
        m_facade.SetPdfDisabled(1);
    }

    NObj::CUnicodeString Bmp(const std::string& name, const TBytes& bytes)
    {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return UPath(name);
    }

    CPtr<IImageDocument> Prepared(const NObj::CUnicodeString& path, IPrepareImageMode* mode = nullptr)
    {
        CPtr<CPrepareImageMode> own(new CPrepareImageMode);
        return m_facade.OpenDocumentEx(path, mode ? mode : own.Get(), 0);
    }

    CPixwell m_facade;
};

// Notes the messages of the pages that fail.
class CPageErrors : public IPrepareImageCallback {
public:
    void OnFilePrepared(int, const NObj::CUnicodeString&) override { ++prepared; }
    void OnPageError(int, const NObj::CUnicodeString& message) override { messages.push_back(message); }
    int prepared = 0;
    std::vector<NObj::CUnicodeString> messages;
};

std::optional<NObj::CUnicodeString> CheckMessage(const NObj::CError& error, const std::function<void()>& f)
{
    try {
        f();
    } catch (NObj::CCheckException* e) {
        const bool same = &e->Error() == &error;
        const NObj::CUnicodeString text = e->GetMessageText();
        e->Delete();
        if (same)
            return text;
    } catch (NObj::CException* e) {
        e->Delete();
    }
    return std::nullopt;
}

} // namespace

// 11,811 pixels a metre are 300 dpi; 3 are 0.076 and 30,000,000 are 762,000.
TEST_F(ImageBounds, AFileResolutionOutsideOneTo9600DpiIsRefusedOnEveryPath)
{
    std::filesystem::create_directory(Path("prepared"));
    for (const uint32_t y : {3u, 30000000u}) {
        SCOPED_TRACE(y);
        const NObj::CUnicodeString path = Bmp("unequal.bmp", BlackWhiteBmp(8, 1, 11811, y));
        const auto message = CheckMessage(ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION, [&] { Prepared(path); });
        ASSERT_TRUE(message);
        EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION, [&] { m_facade.OpenDocument(path); }));
        CPtr<CPrepareImageMode> mode(new CPrepareImageMode);
        CPageErrors errors;
        m_facade.PrepareImageFiles(path, -1, UPath("prepared"), mode, &errors, 0);
        EXPECT_EQ(errors.prepared, 0);
        ASSERT_EQ(errors.messages.size(), 1u);
        EXPECT_TRUE(errors.messages[0] == *message);
    }
}

// A page the mode states at 300,000 dpi would need cells and a dust histogram
// of that scale: the mode refuses it when it is set.
TEST_F(ImageBounds, AModeResolutionBeyond9600DpiNeverReachesAPreparation)
{
    const NObj::CUnicodeString path = Bmp("page.bmp", BlackWhiteBmp(8, 1, 11811, 11811));
    CPtr<CPrepareImageMode> mode(new CPrepareImageMode);
    mode->SetAttributes(-1, PIA_UseModeResolution | PIA_RemoveGarbage);
    EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION, [&] { mode->SetResolution(300000, 300000); }));
    mode->SetResolution(9600, 9600);
    const CPtr<IImageDocument> document = Prepared(path, mode);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetImage()->GetResolution(), 9600);
}

// 377,952 and 394 pixels a metre are 9599.98 and 10.008 dpi: squared at the
// finer one a page grows 959-fold along the other axis. 33 pixels stay within
// the largest page side, 34 do not.
TEST_F(ImageBounds, APageThatSquaringItsResolutionGrowsBeyondTheLargestPageIsRefusedBeforeAnyPumpIsMade)
{
    const CPtr<IImageDocument> fits = Prepared(Bmp("fits.bmp", BlackWhiteBmp(8, 33, 377952, 394)));
    ASSERT_NE(fits, nullptr);
    EXPECT_LE(fits->GetImage()->GetHeight(), kMaxPageSide);
    EXPECT_GT(fits->GetImage()->GetHeight(), 31000);

    EXPECT_TRUE(IsCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE,
                        [&] { Prepared(Bmp("tall.bmp", BlackWhiteBmp(8, 34, 377952, 394))); }));
    EXPECT_TRUE(IsCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE,
                        [&] { Prepared(Bmp("wide.bmp", BlackWhiteBmp(34, 8, 394, 377952))); }));
}
