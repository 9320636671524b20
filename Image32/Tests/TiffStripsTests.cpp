// TIFF strips: the strip walk over row ranges, gaps and strips stored out of
// order, bit reversal, PackBits both ways, the strip tables of the writers,
// and damaged strips.

#include "ImageTestSupport.h"

#include "FilePumps.h"
#include "ImageMessages.h"
#include "TiffImage.h"
#include "TiffStrips.h"

#include "Exceptions.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace ImageTesting;
using NObj::CBaseFile;
using NObj::CCheckException;
using NObj::CPtr;
using NObj::Testing::Caught;

namespace {

// A page of `height` rows of `rowBytes` bytes, row y byte x = 7y + x, its
// strips stored after an 8-byte header with `gap` bytes between them, in
// reverse order when `reversed`.
struct CStripSpec {
    int height = 10;
    int rowBytes = 5;
    int rowsPerStrip = 4;
    int gap = 0;
    bool reversed = false;
    bool packBits = false;
    bool fillOrder2 = false;
};

TBytes Row(int y, int rowBytes)
{
    TBytes row(size_t(rowBytes), 0);
    for (int x = 0; x < rowBytes; ++x)
        row[size_t(x)] = uint8_t(7 * y + x);
    return row;
}

TBytes Rows(int first, int count, int rowBytes)
{
    TBytes out;
    for (int y = first; y < first + count; ++y) {
        const TBytes row = Row(y, rowBytes);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

uint8_t Reversed(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r |= uint8_t((b >> i & 1) << (7 - i));
    return r;
}

class CStripPage {
public:
    explicit CStripPage(const CStripSpec& spec) : spec(spec), page(nullptr, nullptr)
    {
        page.width = spec.rowBytes * 8;
        page.height = spec.height;
        page.rowsPerStrip = spec.rowsPerStrip;
        page.compression = spec.packBits ? TC_PackBits : TC_None;
        page.fillOrder = spec.fillOrder2 ? 2 : 1;
        std::vector<TBytes> strips;
        for (int y = 0; y < spec.height; y += spec.rowsPerStrip) {
            TBytes strip = Rows(y, std::min(spec.rowsPerStrip, spec.height - y), spec.rowBytes);
            if (spec.packBits) {
                TBytes packed;
                for (size_t at = 0; at < strip.size(); at += size_t(spec.rowBytes)) {
                    TBytes out(size_t(spec.rowBytes) * 2 + 8);
                    out.resize(size_t(EncodePackBits(strip.data() + at, spec.rowBytes, out.data())));
                    packed.insert(packed.end(), out.begin(), out.end());
                }
                strip = packed;
            }
            if (spec.fillOrder2)
                std::transform(strip.begin(), strip.end(), strip.begin(), Reversed);
            strips.push_back(strip);
        }
        bytes = TBytes(8, 0xEE);
        std::vector<size_t> order(strips.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = spec.reversed ? order.size() - 1 - i : i;
        page.stripOffsets.assign(strips.size(), 0);
        page.stripByteCounts.assign(strips.size(), 0);
        for (size_t i : order) {
            page.stripOffsets[i] = uint32_t(bytes.size());
            page.stripByteCounts[i] = uint32_t(strips[i].size());
            bytes.insert(bytes.end(), strips[i].begin(), strips[i].end());
            bytes.insert(bytes.end(), size_t(spec.gap), 0xAA);
        }
    }

    CPump* ReadPump(int firstRow, int rowCount)
    {
        file = MemoryFile(bytes);
        CBaseFile* stream = file->Open(fomRead);
        page.file = stream;
        auto* pump = new CCompoundPump;
        pump->AddPump(new CReadStrips(stream, 0, int(page.stripOffsets[0]), page.fillOrder != 1));
        if (spec.packBits)
            pump->AddPump(new CReadPackBits(&page, firstRow, rowCount));
        else
            pump->AddPump(new CReadUnpacked(&page, firstRow, rowCount));
        return pump;
    }

    TBytes Read(int firstRow, int rowCount, int pipeSize = 4096)
    {
        return RunToBytes(ReadPump(firstRow, rowCount), pipeSize);
    }

    CStripSpec spec;
    CTiffImage page;
    TBytes bytes;
    CPtr<CFileObject> file;
};

struct CWalkCase {
    const char* name;
    CStripSpec spec;
    int firstRow;
    int rowCount;
};

void PrintTo(const CWalkCase& c, std::ostream* os)
{
    *os << c.name;
}

class TiffStripWalk : public ::testing::TestWithParam<CWalkCase> {};

TEST_P(TiffStripWalk, DeliversTheRowsOfTheRange)
{
    const CWalkCase& c = GetParam();
    for (bool packBits : {false, true}) {
        CStripSpec spec = c.spec;
        spec.packBits = packBits;
        CStripPage strips(spec);
        const int count = c.rowCount ? c.rowCount : spec.height - c.firstRow;
        for (int pipeSize : {64, 4096})
            EXPECT_EQ(strips.Read(c.firstRow, c.rowCount, pipeSize), Rows(c.firstRow, count, spec.rowBytes))
                << "packBits " << packBits << " pipe " << pipeSize;
    }
}

CStripSpec Spec(int height, int rowBytes, int rowsPerStrip, int gap = 0, bool reversed = false, bool fill2 = false)
{
    CStripSpec s;
    s.height = height;
    s.rowBytes = rowBytes;
    s.rowsPerStrip = rowsPerStrip;
    s.gap = gap;
    s.reversed = reversed;
    s.fillOrder2 = fill2;
    return s;
}

INSTANTIATE_TEST_SUITE_P(Cases, TiffStripWalk,
                         ::testing::Values(CWalkCase{"Whole", Spec(10, 5, 4), 0, 0},
                                           CWalkCase{"OneStrip", Spec(10, 5, 10), 0, 0},
                                           CWalkCase{"RowsPerStripOne", Spec(7, 3, 1), 0, 0},
                                           CWalkCase{"FromInsideAStrip", Spec(12, 5, 4), 5, 5},
                                           CWalkCase{"LastRow", Spec(12, 5, 4), 11, 1},
                                           CWalkCase{"GapsBetweenStrips", Spec(10, 5, 3, 9), 2, 0},
                                           CWalkCase{"StripsStoredBackwards", Spec(10, 5, 3, 0, true), 0, 0},
                                           CWalkCase{"BackwardsWithGaps", Spec(10, 5, 3, 4, true), 4, 5},
                                           CWalkCase{"WideRows", Spec(6, 3000, 2, 1), 1, 0},
                                           CWalkCase{"FillOrder2", Spec(9, 4, 2, 0, false, true), 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TiffStrips, BadRowRangesAreInternalErrors)
{
    CStripPage strips(Spec(10, 5, 4));
    for (auto [first, count] : {std::pair{-1, 0}, {0, -1}, {0, 11}, {8, 3}}) {
        auto e = Caught<NObj::CInternalError>([&] { CReadUnpacked pump(&strips.page, first, count); });
        EXPECT_NE(e, nullptr) << first << " " << count;
    }
}

// The damaged strips: each is a corrupt file, never a stuck run.
TEST(TiffStrips, DamagedStripsAreCorrupt)
{
    struct CCase {
        const char* name;
        bool packBits;
        std::function<void(CStripPage&)> damage;
    };
    const CCase cases[] = {
        {"TruncatedUncompressed", false, [](CStripPage& s) { s.bytes.resize(s.bytes.size() - 3); }},
        {"TruncatedPackBits", true, [](CStripPage& s) { s.bytes.resize(s.bytes.size() - 3); }},
        {"StripShorterThanItsRows", false, [](CStripPage& s) { s.page.stripByteCounts.back() -= 1; }},
        {"PackBitsStripOverItsCount", true, [](CStripPage& s) { s.page.stripByteCounts[0] -= 2; }},
        {"OffsetBeyondTheFile", false, [](CStripPage& s) { s.page.stripOffsets[1] = 0x7FFFFFF0; }},
        {"RepeatCrossingTheRowEnd", true,
         [](CStripPage& s) {
             // The first row's first packet becomes a repeat longer than the row.
             s.bytes[s.page.stripOffsets[0]] = uint8_t(257 - 6);
         }},
    };
    for (const CCase& c : cases) {
        CStripSpec spec = Spec(10, 5, 4);
        spec.packBits = c.packBits;
        CStripPage strips(spec);
        c.damage(strips);
        CPipeLine line;
        line.AddPipe(4096)->Attach(strips.ReadPump(0, 0))->Attach(new PipeTesting::CSinkPump);
        auto e = Caught<CCheckException>([&] { line.Run(); });
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE) << c.name;
    }
}

// ---- PackBits coding

struct CPackCase {
    const char* name;
    TBytes input;
    TBytes expected;
};

TBytes Repeat(int n, uint8_t v)
{
    return TBytes(size_t(n), v);
}

TBytes Join(std::initializer_list<TBytes> parts)
{
    TBytes out;
    for (const TBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(TiffPackBits, EncodesPackets)
{
    const CPackCase cases[] = {
        {"LongRun", Repeat(130, 9), {uint8_t(1 - 127), 9, uint8_t(1 - 3), 9}},
        {"PairStaysLiteral", {1, 2, 2, 3}, {3, 1, 2, 2, 3}},
        {"RunAfterLiteral", {1, 5, 5, 5}, {0, 1, uint8_t(1 - 3), 5}},
        {"Single", {4}, {0, 4}},
        {"Empty", {}, {}},
    };
    for (const CPackCase& c : cases) {
        TBytes out(c.input.size() * 2 + 8);
        out.resize(size_t(EncodePackBits(c.input.data(), int(c.input.size()), out.data())));
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(TiffPackBits, LiteralPacketsHoldAtMost125Bytes)
{
    const TBytes input = Iota(300);
    TBytes out(400);
    out.resize(size_t(EncodePackBits(input.data(), 300, out.data())));
    EXPECT_LE(out.size(), size_t(300 / 125 + 300 + 3));
    size_t at = 0;
    TBytes decoded;
    while (at < out.size()) {
        const int n = out[at] + 1;
        ASSERT_LE(n, 125);
        decoded.insert(decoded.end(), out.begin() + long(at) + 1, out.begin() + long(at) + 1 + n);
        at += size_t(n) + 1;
    }
    EXPECT_EQ(decoded, input);
}

// ---- writers

class CWrittenPage {
public:
    CWrittenPage(int width, int height, int rowsPerStrip, int compression) : page(nullptr, nullptr)
    {
        file = CreateMemoryFileObject();
        stream.reset(file->Open(fomCreate));
        const uint8_t header[8] = {0x49, 0x49, 42, 0, 0, 0, 0, 0};
        stream->Write(header, 8);
        page.file = stream.get();
        page.SetImageParams(1, 8, TP_WhiteIsZero, width, height, compression, NObj::rational(300),
                            NObj::rational(300));
        page.rowsPerStrip = rowsPerStrip;
    }

    void Write(const TBytes& pixels, int chunk = 7)
    {
        CPipeLine line;
        auto* writer = new CCompoundPump;
        if (page.compression == TC_PackBits)
            writer->AddPump(new CWritePackBits(&page));
        else
            writer->AddPump(new CWriteUnpacked(&page));
        writer->AddPump(new CWritePump(stream.get()));
        line.AddPipe(512)->Attach(new PipeTesting::CSourcePump(pixels, chunk))->Attach(writer);
        ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
    }

    // The page read back from the written file.
    TBytes ReadBack()
    {
        auto* data = static_cast<CMemoryFileObject*>(file->GetImpl());
        reader = MemoryFile(data->GetData());
        CBaseFile* in = reader->Open(fomRead);
        read = std::make_unique<CTiffImage>(in, nullptr);
        read->directoryOffset = int32_t(data->GetData()[4] | data->GetData()[5] << 8);
        read->ReadDirectory();
        auto* pump = new CCompoundPump;
        pump->AddPump(new CReadStrips(in, 0, int(read->stripOffsets[0]), false));
        if (read->compression == TC_PackBits)
            pump->AddPump(new CReadPackBits(read.get(), 0, 0));
        else
            pump->AddPump(new CReadUnpacked(read.get(), 0, 0));
        return RunToBytes(pump);
    }

    CPtr<CFileObject> file;
    std::unique_ptr<CBaseFile> stream;
    CTiffImage page;
    CPtr<CFileObject> reader;
    std::unique_ptr<CTiffImage> read;
};

TEST(TiffStripWriters, BookOneStripPerRowsPerStrip)
{
    for (int compression : {int(TC_None), int(TC_PackBits)}) {
        CWrittenPage w(5, 3, 2, compression);
        const TBytes pixels = Rows(0, 3, 5);
        w.Write(pixels);
        ASSERT_EQ(w.page.stripOffsets.size(), 2u) << compression;
        ASSERT_EQ(w.page.stripByteCounts.size(), 2u);
        EXPECT_EQ(w.page.stripOffsets[0], 8u);
        EXPECT_EQ(w.page.stripOffsets[1], 8 + w.page.stripByteCounts[0]);
        if (compression == TC_None) {
            EXPECT_EQ(w.page.stripByteCounts[0], 10u);
            EXPECT_EQ(w.page.stripByteCounts[1], 5u);
        }
        EXPECT_EQ(w.ReadBack(), pixels) << compression;
    }
}

TEST(TiffStripWriters, UnknownHeightComesFromTheRowsWritten)
{
    CWrittenPage w(4, kUnknownHeight, 3, TC_PackBits);
    const TBytes pixels = Join({Repeat(4 * 5, 0), Rows(0, 2, 4)});
    w.Write(pixels, 3);
    EXPECT_EQ(w.page.height, 7);
    EXPECT_EQ(w.ReadBack(), pixels);
}

TEST(TiffStripWriters, PackBitsRowsOfManyBlocks)
{
    // Rows longer than a block, with runs across block borders.
    const int width = 1000;
    TBytes pixels;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(uint8_t((x / (y + 3)) * 37));
    CWrittenPage w(width, 5, 2, TC_PackBits);
    w.Write(pixels, 333);
    EXPECT_EQ(w.ReadBack(), pixels);
}

} // namespace
