// The difference predictor: rows to differences and back, in a chain over the
// input and in a pipe of its own, and the layouts it refuses.

#include "LzwDeflateFixtures.h"
#include "PumpRun.h"

#include "DiffPredictor.h"
#include "ImageMessages.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

using namespace PumpRun;
using NObj::CCheckException;
using NObj::CInternalError;
using NObj::Testing::Caught;

namespace {

CDiffPredictorLayout Grey(int width, int bits) { return {width, bits, 1, 1, false, u"page.tif"}; }
CDiffPredictorLayout Rgb(int width) { return {width, 8, 3, 2, false, u"page.tif"}; }

struct CRowCase {
    const char* name;
    CDiffPredictorLayout layout;
    TBytes plain;
    TBytes differences;
};

const CRowCase kRowCases[] = {
    {"Grey8", Grey(3, 8), Bytes({10, 12, 11}), Bytes({10, 2, 255})},
    {"Grey8EveryRowAfresh", Grey(3, 8), Bytes({10, 12, 11, 5, 5, 4}), Bytes({10, 2, 255, 5, 0, 255})},
    {"Rgb", Rgb(3), Bytes({10, 20, 30, 11, 18, 30, 0, 0, 40}), Bytes({10, 20, 30, 1, 254, 0, 245, 238, 10})},
    // Samples 1, 2, 3, 4, the low nibble first.
    {"Grey4", Grey(4, 4), Bytes({0x21, 0x43}), Bytes({0x11, 0x11})},
    {"Grey4OddWidthAndWrap", Grey(3, 4), Bytes({0x0F, 0x01, 0x31, 0x00}), Bytes({0x1F, 0xF1, 0x21, 0x0D})},
};

// Each row case both ways: encoding and decoding.
std::vector<CPumpCase> PumpCases()
{
    static std::list<std::string> names;
    std::vector<CPumpCase> cases;
    for (const CRowCase& c : kRowCases) {
        const CDiffPredictorLayout layout = c.layout;
        const char* write = names.emplace_back(std::string("Write") + c.name).c_str();
        const char* read = names.emplace_back(std::string("Read") + c.name).c_str();
        cases.push_back({write, [layout] { return new CDiffPredictorWritePump(layout); }, c.plain, c.differences});
        cases.push_back({read, [layout] { return new CDiffPredictorReadPump(layout); }, c.differences, c.plain});
    }
    return cases;
}

class Predictor : public CPumpCaseTest {};

TEST_P(Predictor, MapsEachRow) { RunCase(); }

INSTANTIATE_TEST_SUITE_P(Rows, Predictor, ::testing::Combine(::testing::ValuesIn(PumpCases()), ::testing::Bool()),
                         PumpCaseName);

struct CRefusedCase {
    const char* name;
    CDiffPredictorLayout layout;
};

const CRefusedCase kRefused[] = {
    {"Palette", {4, 8, 1, 3, false, u"page.tif"}},
    {"Grey16", Grey(4, 16)},
    {"Grey2", Grey(4, 2)},
    {"RgbPlanesSeparate", {4, 8, 3, 2, true, u"page.tif"}},
    {"Rgb16", {4, 16, 3, 2, false, u"page.tif"}},
};

class PredictorRefuses : public ::testing::TestWithParam<CRefusedCase> {};

TEST_P(PredictorRefuses, ReadingAsCorruptAndWritingAsInternalError)
{
    const CDiffPredictorLayout& layout = GetParam().layout;
    auto e = Caught<CCheckException>([&] { RunPump(new CDiffPredictorReadPump(layout), TBytes(64), false); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
    EXPECT_EQ(e->Param(0), NObj::CUnicodeString(u"page.tif"));
    EXPECT_TRUE(Caught<CInternalError>([&] { RunPump(new CDiffPredictorWritePump(layout), TBytes(64), false); }));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PredictorRefuses, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// Strips that libtiff wrote with differences, decoded and then undone.
TEST(Predictor, UndoesLibtiffsDifferences)
{
    for (const char* name : {"grey8_lzw2.tif", "rgb8_lzw2.tif", "grey8_zip2.tif", "rgb8_zip2.tif"}) {
        using namespace LzwDeflateFixtures;
        const CFixtureStrips f = ReadStrips(name);
        const TBytes raw = ImageTesting::DataFile(std::string(name).substr(0, std::string(name).find('_')) + ".raw");
        const int stripBytes = int(raw.size()) / f.height * f.rowsPerStrip;
        TBytes differences;
        for (const TBytes& strip : f.strips) {
            const int wanted = std::min<int>(stripBytes, int(raw.size() - differences.size()));
            TBytes bytes;
            if (std::string(name).find("lzw") != std::string::npos) {
                CLzwDecoder decoder;
                bytes = DecodeStrip(decoder, strip, 1 << 20, 1 << 20).bytes;
            } else {
                CZipStripDecoder decoder(false);
                bytes = InflateStrip(decoder, strip, wanted, 1 << 20, 1 << 20).bytes;
            }
            differences.insert(differences.end(), bytes.begin(), bytes.end());
        }
        const CDiffPredictorLayout layout{f.width, f.bitsPerSample, f.samplesPerPixel, f.photometric, false, u""};
        ASSERT_NE(differences, raw) << name;
        const CResult r = RunPump(new CDiffPredictorReadPump(layout), differences, false, 64, 4096);
        EXPECT_EQ(r.run, CPipeLine::rrFinished);
        EXPECT_EQ(r.output, raw) << name;
    }
}

} // namespace
