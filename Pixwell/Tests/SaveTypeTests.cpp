// Every image save type through the three ways a picture leaves the
// library: a prepared document's image saved, a DIB exported, pages of a
// multi-page writer. What comes out is read back by Pillow (libtiff, libpng,
// libjpeg, OpenJPEG) and compared sample for sample: with what went in for
// the lossless types, with libjpeg-turbo's and OpenJPEG's own tools at the
// same settings for the lossy ones. The types the facade does not offer have
// no writer and are refused before anything is written.

#include "DocumentTestSupport.h"

#include "FileFormats.h"
#include "PixwellFacade.h"
#include "PrepareImageMode.h"

#include "BitmapTools.h"
#include "FormatTestSupport.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <set>

using namespace DocumentTesting;
using ImageTesting::CommandOutput;
using ImageTesting::DecodeWithPil;
using NObj::CPtr;

namespace {

// A page as Pillow sees it: "RGB" samples, or "L" brightness (black and
// white pages 0 and 255 only).
struct CSource {
    const char* name;
    int colorClass;
    int width;
    int height;
    TBytes samples;

    int Channels() const { return colorClass == ccColor ? 3 : 1; }
};

constexpr int kWidth = 61, kHeight = 37;

// Pure primaries, a ramp through every grey, and dark and light corners:
// a conversion that rounds cannot hide in it.
CSource ColourPage()
{
    CSource s{"colour", ccColor, kWidth, kHeight, {}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t rgb[3] = {uint8_t(x * 255 / (kWidth - 1)), uint8_t(y * 7), uint8_t((x * y) & 0xFF)};
            if (x < 8)
                rgb[0] = 255, rgb[1] = 0, rgb[2] = 0;
            else if (x < 16)
                rgb[0] = 0, rgb[1] = 255, rgb[2] = 0;
            else if (x < 24 && y < 10)
                rgb[0] = 0, rgb[1] = 0, rgb[2] = 255;
            s.samples.insert(s.samples.end(), rgb, rgb + 3);
        }
    return s;
}

CSource GreyPage()
{
    CSource s{"grey", ccGrey, kWidth, kHeight, {}};
    for (int i = 0; i < kWidth * kHeight; ++i)
        s.samples.push_back(uint8_t(i * 7));
    return s;
}

CSource BlackWhitePage()
{
    CSource s{"black and white", ccBlackWhite, kWidth, kHeight, {}};
    const CPicture strokes = Strokes(kWidth, kHeight, 5);
    for (const uint8_t b : strokes.bytes)
        s.samples.push_back(b ? 0 : 255);
    return s;
}

// The page as a type of the colour class keeps it: grey and black-and-white
// samples repeated on three channels, colour to the library's grey (Y of
// (77 R + 150 G + 29 B) / 256). Black and white from more: a binarization,
// not compared.
std::optional<TBytes> Expected(const CSource& s, int typeClass)
{
    if (typeClass == s.colorClass || (typeClass == ccGrey && s.colorClass == ccBlackWhite))
        return s.samples;
    if (typeClass == ccColor) {
        TBytes rgb;
        for (const uint8_t v : s.samples)
            rgb.insert(rgb.end(), {v, v, v});
        return rgb;
    }
    if (typeClass == ccGrey) {
        TBytes grey;
        for (std::size_t i = 0; i < s.samples.size(); i += 3)
            grey.push_back(uint8_t((77 * s.samples[i] + 150 * s.samples[i + 1] + 29 * s.samples[i + 2]) >> 8));
        return grey;
    }
    return std::nullopt;
}

bool IsLossyType(int type)
{
    return type == 7 || type == 8 || type == 22 || type == 26 || type == 32 || type == 33;
}

std::string Extension(int type)
{
    if (type == iftPdfPage)
        return ".pdf";
    switch (GetFileTypeFormat(type)) {
    case IFF_BMP:
        return ".bmp";
    case IFF_PCX:
        return ".pcx";
    case IFF_DCX:
        return ".dcx";
    case IFF_JPEG:
        return ".jpg";
    case IFF_JP2:
        return ".jp2";
    case IFF_PNG:
        return ".png";
    default:
        return ".tif";
    }
}

bool RunTool(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class SaveTypes : public CDocumentTest {
protected:
    void SetUp() override
    {
        CDocumentTest::SetUp();
        m_facade.SetPdfDisabled(1);
        for (int i = 0; i < m_facade.GetSaveFormatCount(); ++i) {
            NObj::CUnicodeString description, extension;
            int type = 0;
            m_facade.GetSaveFormat(i, description, extension, type);
            m_offered.insert(type);
        }
    }

    // The source through Pillow into a file of its own; with darkness a grey
    // TIFF file holds darkness under "min-is-white" (Pillow inverts the
    // samples), as the library writes grey JPEG strips.
    std::string Written(const CSource& s, const std::string& name, bool darkness = false)
    {
        const std::string raw = Path(name + ".raw");
        std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(s.samples.data()),
                                                   std::streamsize(s.samples.size()));
        const std::string mode = s.colorClass == ccColor ? "RGB" : "L";
        const std::string convert = s.colorClass == ccBlackWhite ? ".convert('1')" : "";
        const std::string script = "import sys\nfrom PIL import Image\n"
                                   "Image.frombytes('" + mode + "', (" + std::to_string(s.width) + ", " +
                                   std::to_string(s.height) + "), open(sys.argv[1], 'rb').read())" + convert +
                                   ".save(sys.argv[2], dpi=(300, 300)" +
                                   (darkness ? std::string(", tiffinfo={262: 0}") : std::string()) + ")\n";
        EXPECT_TRUE(RunTool("/usr/bin/python3 -c \"" + script + "\" '" + raw + "' '" + Path(name) + "'")) << name;
        return Path(name);
    }

    // A document of the page prepared as the program prepares it, colours
    // kept uncompressed, nothing corrected.
    CPtr<IImageDocument> Prepared(const CSource& s)
    {
        const std::string name = "source-" + std::to_string(s.colorClass) + ".png";
        Written(s, name);
        CPtr<CPrepareImageMode> mode(new CPrepareImageMode);
        mode->SetAttributes(-1, 0);
        mode->SetColorCompression(2);
        return m_facade.OpenDocumentEx(UPath(name), mode, 0);
    }

    // A DIB of the page: 24 bits of colour, 8 bits through the grey table, 1 bit.
    static std::unique_ptr<CDibBitmap> Dib(const CSource& s)
    {
        const int depth = s.colorClass == ccColor ? 24 : s.colorClass == ccGrey ? 8 : 1;
        auto bitmap = std::make_unique<CDibBitmap>(NObj::CSize(s.width, s.height), depth, 300, 300, false);
        for (int y = 0; y < s.height; ++y) {
            uint8_t* row = bitmap->Bits() + std::size_t(y) * bitmap->Stride();
            for (int x = 0; x < s.width; ++x) {
                const uint8_t* v = s.samples.data() + (std::size_t(y) * s.width + x) * s.Channels();
                if (depth == 24)
                    row[3 * x] = v[2], row[3 * x + 1] = v[1], row[3 * x + 2] = v[0];
                else if (depth == 8)
                    row[x] = uint8_t(255 - v[0]); // the table runs from white to black
                else if (v[0] == 0)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8)); // entry 1 is black
            }
        }
        return bitmap;
    }

    // The peer's output at the settings the library uses by default: libjpeg
    // at quality 25 (grey) or 75 (colour), libtiff's JPEG strips of 64 rows,
    // OpenJPEG at the rate of quality 55 (grey) or 45 (colour).
    std::string Peer(const CSource& s, int type)
    {
        const bool grey = s.colorClass == ccGrey;
        std::string out = Path("peer-" + std::to_string(type) + Extension(type));
        if (type == 7 || type == 8) {
            const std::string in = Written(s, grey ? "peer.pgm" : "peer.ppm");
            EXPECT_TRUE(RunTool("cjpeg -quality " + std::string(grey ? "25" : "75") + " -outfile '" + out + "' '" + in + "'"));
        } else if (type == 22 || type == 26) {
            const std::string in = Written(s, "peer-source.tif", grey);
            EXPECT_TRUE(RunTool("tiffcp -c jpeg:" + std::string(grey ? "25" : "75") + " -r 64 '" + in + "' '" + out + "'"));
        } else {
            // The codestream alone: opj_compress counts the boxes of a .jp2
            // file it writes into the ratio, the library's boxes are its own.
            out = Path("peer-" + std::to_string(type) + ".j2k");
            const std::string in = Written(s, grey ? "peer.pgm" : "peer.ppm");
            // With a point: the tool reads a comma as the next layer's ratio.
            char digits[32];
            const std::string ratio(digits, std::to_chars(digits, digits + sizeof digits,
                                                          1.0 / (grey ? 0.06875 : 0.045),
                                                          std::chars_format::general, 9).ptr);
            EXPECT_TRUE(RunTool("opj_compress -i '" + in + "' -o '" + out + "' -r " + ratio + " -I -n 6"));
        }
        return out;
    }

    void Check(const CSource& s, int type, const std::string& file, const char* way)
    {
        SCOPED_TRACE(std::string(way) + ", " + s.name + ", type " + std::to_string(type));
        const int typeClass = GetFileTypeColorClass(type);
        const TBytes read = DecodeWithPil(file, typeClass == ccColor ? "RGB" : "L");
        ASSERT_EQ(read.size(), std::size_t(s.width) * s.height * (typeClass == ccColor ? 3 : 1));
        if (IsLossyType(type)) {
            if (typeClass == s.colorClass) {
                const std::string peer = Peer(s, type);
                EXPECT_EQ(read, DecodeWithPil(peer, typeClass == ccColor ? "RGB" : "L"));
            }
            return;
        }
        if (const std::optional<TBytes> expected = Expected(s, typeClass)) {
            EXPECT_EQ(read, *expected);
        }
    }

    CPixwell m_facade;
    std::set<int> m_offered;
};

} // namespace

TEST_F(SaveTypes, EveryOfferedTypeIsWrittenAndEveryOtherRefusedBeforeAnythingIsWritten)
{
    ASSERT_TRUE(ImageTesting::HavePythonPil());
    for (const CSource& s : {ColourPage(), GreyPage(), BlackWhitePage()}) {
        const CPtr<IImageDocument> document = Prepared(s);
        ASSERT_NE(document, nullptr);
        const CPtr<IImage> image = s.colorClass == ccBlackWhite ? document->GetImage() : document->GetPrimaryImage();
        ASSERT_EQ(image->GetColorClass(), s.colorClass);
        const std::unique_ptr<CDibBitmap> dib = Dib(s);
        const TBytes packed = [&] {
            TBytes block = dib->Info();
            block.insert(block.end(), dib->Bits(), dib->Bits() + dib->BitsSize());
            return block;
        }();
        for (int type = 1; type <= kLastFileType; ++type) {
            SCOPED_TRACE(std::string(s.name) + ", type " + std::to_string(type));
            const std::string name = "out-" + std::to_string(type) + Extension(type);
            NObj::CArray<CImageSaveRequest> requests;
            requests.Add(CImageSaveRequest{UPath(name), TImageFileType(type), nullptr, nullptr});
            const auto save = [&] { image->Save(requests); };
            const auto exportDib = [&] {
                m_facade.ExportDib({packed.data(), packed.size()}, UPath(name), 300, 300, type, nullptr);
            };
            if (!m_offered.count(type)) {
                EXPECT_TRUE(IsCheck(ERR_IMG_SAVE_TYPE_NOT_WRITTEN, save));
                EXPECT_TRUE(IsCheck(ERR_IMG_SAVE_TYPE_NOT_WRITTEN, exportDib));
                if (IsMultipageFileType(type)) {
                    EXPECT_TRUE(IsCheck(ERR_IMG_SAVE_TYPE_NOT_WRITTEN,
                                        [&] { m_facade.CreateMultipageWriter(UPath(name), type); }));
                }
                EXPECT_FALSE(std::filesystem::exists(Path(name)));
                continue;
            }
            // A grey or colour image into a black-and-white type is the caller's fault.
            if (GetFileTypeColorClass(type) == ccBlackWhite && s.colorClass != ccBlackWhite) {
                EXPECT_TRUE(IsInternalError(save));
            } else {
                save();
                Check(s, type, Path(name), "saved");
            }
            exportDib();
            Check(s, type, Path(name), "exported");
            if (IsMultipageFileType(type) &&
                (GetFileTypeColorClass(type) != ccBlackWhite || s.colorClass == ccBlackWhite)) {
                CPtr<IMultipageImageWriter> writer = m_facade.CreateMultipageWriter(UPath("pages" + name), type);
                writer->WritePage(image);
                Check(s, type, Path("pages" + name), "one page of a multi-page writer");
            }
        }
    }
}
