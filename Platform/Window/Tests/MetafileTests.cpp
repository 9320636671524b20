// Metafile playback: records checked before anything reads them, pictures
// drawn with their frame mapped onto the target, colours passed through a
// function for printing's drop-out, and mutated files that never crash.

#include "EmfWriter.h"
#include "NumberLocales.h"
#include "PixelTestSupport.h"

#include "Wnd/Metafile.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

using namespace Wnd;
using namespace WndTest;

namespace {

constexpr uint32_t kGrey = 0x00C8C8C8; // (200, 200, 200)
constexpr uint32_t kNavy = 0x00800000; // (0, 0, 128)

// A grey rectangle and the navy text "Total" on a page of 200 x 150
// reference pixels (a tenth of a millimetre each).
QByteArray Sample(bool withEnd = true, int fontHeight = -20)
{
    CEmfWriter emf(199, 149, 2000, 1500);
    emf.Brush(1, kGrey).Select(1).Select(CEmfWriter::NULL_PEN).Rectangle(10, 10, 100, 60);
    emf.Words(CEmfWriter::EMR_SETTEXTCOLOR, {kNavy}).Words(CEmfWriter::EMR_SETBKMODE, {1});
    emf.Font(2, fontHeight, QStringLiteral("DejaVu Sans")).Select(2).Text(120, 100, QStringLiteral("Total"));
    return emf.Finish(withEnd);
}

QImage Played(const QByteArray& bytes, MetafileStatus expected = MetafileStatus::Ok, QSize size = QSize(400, 300))
{
    QImage image = WhiteImage(size.width(), size.height());
    Dc dc(&image);
    EXPECT_EQ(Metafile(bytes).Play(dc, Rect(0, 0, size.width(), size.height())), expected);
    return image;
}

int Count(const QImage& image, const QColor& colour, const QRect& area)
{
    return CountPixels(image, colour.rgb(), area);
}

uint32_t DropOut(uint32_t colour)
{
    const int threshold = 178;
    const bool pale = int(colour & 0xFF) >= threshold || int(colour >> 8 & 0xFF) >= threshold ||
                      int(colour >> 16 & 0xFF) >= threshold;
    return pale ? 0x00FFFFFF : colour;
}

TEST(Metafile, PlaysWithTheFrameMappedOntoTheTarget)
{
    LoadDejaVu();
    const Metafile emf(Sample());
    ASSERT_TRUE(emf.IsValid());
    EXPECT_EQ(emf.Bounds(), Rect(0, 0, 199, 149));
    EXPECT_EQ(emf.Frame(), Rect(0, 0, 2000, 1500));
    const QImage image = Played(Sample());
    SaveShot(image, "Metafile");
    // The rectangle (10, 10, 100, 60) twice as large; the text right of and
    // below it.
    EXPECT_EQ(Count(image, QColor(200, 200, 200), QRect(24, 24, 172, 92)), 172 * 92);
    EXPECT_EQ(Count(image, Qt::white, QRect(0, 0, 400, 16)), 400 * 16);
    EXPECT_EQ(Count(image, QColor(200, 200, 200), QRect(210, 0, 190, 300)), 0);
    const QRect text = InkBox(image.copy(210, 130, 190, 170)).translated(210, 130);
    EXPECT_GT(Count(image, QColor(0, 0, 128), text), 50);
    EXPECT_GE(text.left(), 236);
    EXPECT_GE(text.top(), 196);

    // A font of height 0 is the default font, not nothing.
    EXPECT_GT(Count(Played(Sample(true, 0)), QColor(0, 0, 128), QRect(210, 130, 190, 170)), 50);

    // Into a target elsewhere on the device the picture follows it.
    QImage moved = WhiteImage(400, 300);
    {
        Dc dc(&moved);
        ASSERT_EQ(emf.Play(dc, Rect(200, 150, 400, 300)), MetafileStatus::Ok);
    }
    EXPECT_EQ(Count(moved, QColor(200, 200, 200), QRect(0, 0, 400, 150)), 0);
    EXPECT_EQ(Count(moved, QColor(200, 200, 200), QRect(212, 162, 40, 20)), 40 * 20);
}

TEST(Metafile, ShapesBeforeAnyBrushIsChosenAreFilledWhite)
{
    // The device context's own brush is the white stock brush.
    CEmfWriter emf(199, 149, 2000, 1500);
    emf.Rectangle(10, 10, 100, 60);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(90, 90, 90));
    {
        Dc dc(&image);
        ASSERT_EQ(Metafile(emf.Finish()).Play(dc, Rect(0, 0, 400, 300)), MetafileStatus::Ok);
    }
    EXPECT_EQ(Count(image, Qt::white, QRect(30, 30, 160, 80)), 160 * 80);
    EXPECT_EQ(Count(image, QColor(90, 90, 90), QRect(220, 140, 180, 160)), 180 * 160);
}

TEST(Metafile, DrawsTheSamePixelsUnderEveryNumberFormat)
{
    LoadDejaVu();
    // A framed page with a band, the text of a given font and of the default one.
    CEmfWriter framed(199, 149, 2000, 1500);
    framed.Pen(1, 0x00000000).Select(1).Brush(2, kGrey).Select(2).Rectangle(5, 5, 195, 40);
    framed.Select(CEmfWriter::NULL_BRUSH).Rectangle(2, 2, 197, 147);
    const QByteArray pictures[] = {Sample(), Sample(true, 0), framed.Finish()};
    for (const QByteArray& picture : pictures) {
        const QImage inC = Played(picture);
        ASSERT_GT(Count(inC, Qt::white, inC.rect()), 0);
        for (const char* name : LocaleTesting::kCommaLocales) {
            SCOPED_TRACE(name);
            LocaleTesting::CProcessLocale user(name);
            EXPECT_TRUE(Played(picture) == inC);
        }
    }
}

TEST(Metafile, ColoursPassThroughTheFunction)
{
    LoadDejaVu();
    const QImage printed = Played(Metafile(Sample()).MapColours(DropOut));
    SaveShot(printed, "MetafileDropOut");
    EXPECT_TRUE(InkBox(printed.copy(0, 0, 210, 300)).isEmpty()); // the grey rectangle dropped out
    EXPECT_GT(Count(printed, QColor(0, 0, 128), printed.rect()), 50); // the navy text stays

    // Every colour record, in record order, and nothing else.
    CEmfWriter emf(99, 99, 1000, 1000);
    emf.Brush(1, 0x00000001).Pen(2, 0x00000002).Words(CEmfWriter::EMR_SETTEXTCOLOR, {0x00000003});
    emf.Words(CEmfWriter::EMR_SETBKCOLOR, {0x00000004}).Words(CEmfWriter::EMR_SETPIXELV, {5, 6, 0x00000005});
    emf.Rectangle(1, 2, 3, 4);
    const QByteArray bytes = emf.Finish();
    std::vector<uint32_t> seen;
    const QByteArray mapped = Metafile(bytes).MapColours([&](uint32_t c) {
        seen.push_back(c);
        return c | 0x00AB0000;
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(mapped.size(), bytes.size());
    int changed = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        changed += bytes[i] != mapped[i];
    EXPECT_EQ(changed, 5);
    seen.clear();
    Metafile(mapped).MapColours([&](uint32_t c) {
        seen.push_back(c);
        return c;
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x00AB0001, 0x00AB0002, 0x00AB0003, 0x00AB0004, 0x00AB0005}));
}

TEST(Metafile, RecordsAreCheckedFirst)
{
    const QByteArray good = Sample();
    const int second = 88; // the record after the header
    auto withSize = [&](qsizetype at, uint32_t size) {
        QByteArray b = good;
        qToLittleEndian(size, b.data() + at + 4);
        return b;
    };
    QByteArray badSignature = good;
    badSignature[40] = 'X';
    QByteArray trailing = good;
    trailing += QByteArray(8, '\0');
    const struct {
        const char* name;
        QByteArray bytes;
        MetafileStatus status;
    } cases[] = {
        {"empty", QByteArray(), MetafileStatus::NoHeader},
        {"header cut", good.left(87), MetafileStatus::NoHeader},
        {"bad signature", badSignature, MetafileStatus::NoHeader},
        {"header size below its fields", withSize(0, 80), MetafileStatus::NoHeader},
        {"truncated", good.left(good.size() - 12), MetafileStatus::BadRecord},
        {"size 0", withSize(second, 0), MetafileStatus::BadRecord},
        {"size 6", withSize(second, 6), MetafileStatus::BadRecord},
        {"size not a multiple of 4", withSize(second, 26), MetafileStatus::BadRecord},
        {"past the end", withSize(second, 0x7FFFFFF0), MetafileStatus::BadRecord},
        {"past the end by 4", withSize(second, uint32_t(good.size() - second + 4)), MetafileStatus::BadRecord},
        {"no end record", Sample(false), MetafileStatus::NoEnd},
        {"a record after the end", trailing, MetafileStatus::NoEnd},
    };
    for (const auto& c : cases) {
        const Metafile emf(c.bytes);
        EXPECT_EQ(emf.Status(), c.status) << c.name;
        EXPECT_TRUE(emf.MapColours(DropOut).isEmpty()) << c.name;
        EXPECT_TRUE(InkBox(Played(c.bytes, c.status, QSize(40, 30))).isEmpty()) << c.name;
    }
    EXPECT_EQ(CheckMetafile(good), MetafileStatus::Ok);
}

// Changed bytes give an error or a picture; the check keeps every read
// inside the data, and the converter gets only whole records.
TEST(Metafile, MutatedFilesNeverCrash)
{
    const QByteArray good = Sample();
    std::mt19937 random(20261214);
    const uint32_t specials[] = {0, 1, 4, 8, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x10000, 1000000};
    int checked = 0;
    int played = 0;
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes = good;
        const int changes = 1 + int(random() % 6);
        for (int k = 0; k < changes && bytes.size() > 8; ++k) {
            const qsizetype at = 8 + qsizetype(random() % uint32_t(bytes.size() - 8));
            switch (random() % 4) {
            case 0:
                bytes[at] = char(random());
                break;
            case 1:
                bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
                break;
            case 2:
                if ((at & ~3) + 4 <= bytes.size())
                    qToLittleEndian(specials[random() % std::size(specials)], bytes.data() + (at & ~3));
                break;
            default:
                bytes = bytes.left(at);
            }
        }
        const Metafile emf(bytes);
        if (!emf.IsValid())
            continue;
        ++checked;
        QImage image = WhiteImage(80, 60);
        Dc dc(&image);
        const MetafileStatus status = emf.Play(dc, Rect(0, 0, 80, 60));
        EXPECT_TRUE(status == MetafileStatus::Ok || status == MetafileStatus::NotConverted);
        played += status == MetafileStatus::Ok;
        emf.MapColours(DropOut);
    }
    // Both kinds occurred: the run tested something.
    EXPECT_GT(checked, 200);
    EXPECT_GT(played, 100);
}

} // namespace
