// Flips and quarter turns of byte and run-length images against pixels
// turned by hand, with and without strips in intermediate files.

#include "ColorFlipRotatePumps.h"
#include "ImageToolsMessages.h"
#include "RLEFlipRotatePumps.h"

#include "FileTestSupport.h"
#include "PictureTestSupport.h"
#include "PumpRun.h"

#include "PipeLine.h"
#include "RLEPumps.h"

#include "Exceptions.h"
#include "SystemSeam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace PumpRun;
using namespace PictureTesting;
using NObj::CCheckException;
using NObj::Testing::Caught;

namespace {

using TOp = TTurn;
constexpr TOp opFlipH = turnFlipH, opFlipV = turnFlipV, opRight = turnRight, opLeft = turnLeft, opDown = turnDown;
// SCOPED_TRACE and the failure messages index this array with the op itself, so the names must
// stand in the order of TTurn's numeric values.
const char* const kOpNames[] = {"FlipH", "FlipV", "Right", "Left", "Down"};

CPicture Reference(TOp op, const CPicture& p)
{
    return Turned(op, p);
}

// The pump under test for the op, format and size.
CPump* MakePump(TOp op, int format, int w, int h, int limit)
{
    if (format == 1) {
        switch (op) {
        case opFlipH: return new CRLEFlipHorizontalPump(w);
        case opFlipV: return new CRLEFlipVerticalPump(w, h, limit);
        case opRight: return new CRLERotateRightPump(w, h, limit);
        case opLeft: return new CRLERotateLeftPump(w, h, limit);
        case opDown: return new CRLERotateDownPump(w, h, limit);
        }
    }
    // Format 9 has one byte per pixel. Formats 11 and 12 both get three and so reach the same
    // pumps here.
    const int samples = format == 9 ? 1 : 3;
    switch (op) {
    case opFlipH: return new CColorFlipHorizontalPump(w, samples);
    case opFlipV: return new CColorFlipVerticalPump(w, h, samples);
    case opRight: return new CColorRotateRightStreamPump(w, h, samples);
    case opLeft: return new CColorRotateLeftStreamPump(w, h, samples);
    case opDown: return new CColorRotateDownStreamPump(w, h, samples);
    }
    return nullptr;
}

// Passes its input on and tells watch, at every step with data, how much
// has arrived.
class CWatchPump : public CPump {
public:
    explicit CWatchPump(std::function<void()> watch) : m_watch(std::move(watch)) {}
    TPumpStepResult Step() override
    {
        const int n = GetInputSize(0);
        if (n == 0)
            return PSR_Wait;
        // The watch runs before the input is passed on, so it sees the folder at the moment the
        // upstream pump has delivered something. It may run again for bytes that found no room
        // downstream, so a watch must bear repeated calls.
        m_watch();
        PassInputToOutput(GetAvailableOutputSpace(n));
        return PSR_Wait;
    }

private:
    std::function<void()> m_watch;
};

// The machine's memory figures as a test sets them.
class CMemoryFigures {
public:
    // The figures hold for the lifetime of this object, so it has to be declared before the pump
    // is made and must outlive the run. Do not nest two of them: the destructor passes null
    // instead of the earlier figures, so the inner one would end the outer one's setting too.
    CMemoryFigures(uint64_t available, uint64_t total)
    {
        const NObj::SystemSeam::CPhysicalMemory memory{available, total};
        NObj::SystemSeam::SetPhysicalMemory(&memory);
    }
    ~CMemoryFigures() { NObj::SystemSeam::SetPhysicalMemory(nullptr); }
};

// Intermediate files live in the scratch folder's TMPDIR.
class FlipRotatePumps : public NObj::Testing::CScratchFolder {
protected:
    std::vector<std::string> TemporaryFiles() const { return FilesIn(Path("tmp")); }

    // The pump's result on the picture, checked against the reference. Small
    // strips: a run-length limit of 64 bytes, or memory for about three
    // lines of a byte image.
    void Check(TOp op, int format, const CPicture& picture, bool smallStrips, int pipeSize = 0x80000,
               bool chained = false)
    {
        SCOPED_TRACE(std::string(kOpNames[op]) + " format " + std::to_string(format) + " of " +
                     std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                     (smallStrips ? ", small strips" : "") + ", pipe " + std::to_string(pipeSize) +
                     (chained ? ", chained" : ""));
        const CPicture expected = Reference(op, picture);
        const int line = picture.width * picture.samples;
        // Half of the available memory becomes the budget: ThreeStripsOfAByteImage gets 400 bytes
        // out of 800. Six lines' worth therefore leaves room for about three. The other choice,
        // 1ull << 32, is 4 GB, far above any picture used here, and needs the 64-bit literal
        // because the shift would overflow an int.
        CMemoryFigures memory(smallStrips ? 6ull * line : 1ull << 32, smallStrips ? 0 : 1ull << 32);
        CPump* pump = MakePump(op, format, picture.width, picture.height, smallStrips ? 64 : 250000);
        if (format != 1) {
            const CRun r = RunChain({pump}, picture.bytes, pipeSize, 5, chained);
            ASSERT_EQ(r.result, CPipeLine::rrFinished);
            ASSERT_TRUE(r.output == expected.bytes);
        } else {
            const CRun r = RunChain({pump}, RunLengthLines(picture), pipeSize, 5, chained);
            ASSERT_EQ(r.result, CPipeLine::rrFinished);
            // The bytes are read as four-byte words below, so a broken last word has to be ruled
            // out before the cast and the division by 4.
            ASSERT_EQ(r.output.size() % 4, 0u);
            // The structure of the lines is checked before they are expanded. The dimensions are
            // those of the expected picture, since a quarter turn swaps width and height.
            ASSERT_TRUE(CheckRLEImage(reinterpret_cast<const TRLEWord*>(r.output.data()), expected.width,
                                      expected.height, static_cast<long long>(r.output.size() / 4)));
            // A second run expands the result to a bitmap, so the comparison is about pixels and
            // not about how the strokes happen to be stored.
            const CRun back = RunChain({new CRLEToBitmapPump(expected.width, false)}, r.output, 4096, 64, false);
            ASSERT_TRUE(back.output == BitmapRows(expected));
        }
        EXPECT_TRUE(TemporaryFiles().empty());
    }
};

TEST_F(FlipRotatePumps, EqualTheTurnsByHand)
{
    // The seed is fixed, so a failing picture comes back on the next run.
    std::mt19937 random(44);
    // The small sizes cover a single pixel, a single row, a single column and an odd width with an
    // odd height, where a middle pixel stays in place. The three random sizes make seven in all,
    // which gives 4 formats x 7 sizes x 5 ops x 2 strip settings = 280 checks.
    std::vector<std::pair<int, int>> sizes = {{1, 1}, {2, 1}, {1, 3}, {7, 5}};
    for (int i = 0; i < 3; ++i)
        sizes.push_back({std::uniform_int_distribution<int>(1, 257)(random),
                         std::uniform_int_distribution<int>(1, 131)(random)});
    for (const int format : {1, 9, 11, 12})
        for (const auto& [w, h] : sizes) {
            // One picture serves all ops and both strip settings. Format 1 asks for a black and
            // white picture, because run-length lines can hold nothing else.
            const CPicture picture = RandomPicture(random, w, h, format == 9 || format == 1 ? 1 : 3, format == 1);
            for (const TOp op : {opFlipH, opFlipV, opRight, opLeft, opDown})
                for (const bool small : {false, true}) {
                    Check(op, format, picture, small);
                    // A failed ASSERT inside Check leaves only Check. Without this test the loops
                    // would go on and bury the first failure under later ones.
                    if (HasFatalFailure())
                        return;
                }
        }
}

TEST_F(FlipRotatePumps, PipeSizesAndLinesInPiecesGiveTheSameImage)
{
    std::mt19937 random(4096);
    for (const int format : {1, 11}) {
        // The size is chosen against the pipes: a line of format 11 has 61 * 3 = 183 bytes, so
        // through a pipe of 64 it can only arrive in pieces, while 0x80000 holds the whole
        // picture.
        const CPicture picture = RandomPicture(random, 61, 37, format == 1 ? 1 : 3, format == 1);
        for (const TOp op : {opFlipH, opFlipV, opRight, opLeft, opDown})
            for (const int pipe : {64, 4096, 0x80000})
                for (const bool chained : {false, true}) {
                    // The strip setting alternates with the op's numeric value to keep the number
                    // of runs down. In the order of kOpNames, FlipH, Right and Down ask for small
                    // strips, and FlipV and Left do not. An op keeps its setting for all pipe
                    // sizes, so a difference between those runs comes from the pipe or the
                    // chaining.
                    Check(op, format, picture, op % 2 == 0, pipe, chained);
                    if (HasFatalFailure())
                        return;
                }
    }
}

// Lines as bytes of one sample per pixel.
TBytes Rows(std::initializer_list<std::initializer_list<int>> rows)
{
    // Row boundaries are lost in the result. The pump finds them again from the width and samples
    // given to its constructor, so these must agree with the rows written in the case.
    TBytes b;
    for (const auto& row : rows)
        for (int v : row)
            b.push_back(static_cast<uint8_t>(v));
    return b;
}

class FlipRotateCase : public CPumpCaseTest {};

TEST_P(FlipRotateCase, GivesTheExpectedStream)
{
    RunCase();
}

// A case holds a function that makes the pump, not the pump itself, because it is run more than
// once and a run needs a fresh one. Strokes are half-open pairs of start and end. In
// HalfTurnOfRunLengthLines the width is 5, so the stroke {3, 5} of the last line becomes {5 - 5, 5
// - 3} = {0, 2} on the first, and {0, 1} becomes {4, 5} on the last.
const CPumpCase kCases[] = {
    // A 2 x 1 picture A B, and a 1 x 3 column A B C from the top.
    {"RightOfARow", [] { return new CColorRotateRightStreamPump(2, 1, 1); }, Rows({{'A', 'B'}}), Rows({{'A'}, {'B'}})},
    {"LeftOfARow", [] { return new CColorRotateLeftStreamPump(2, 1, 1); }, Rows({{'A', 'B'}}), Rows({{'B'}, {'A'}})},
    {"RightOfAColumn", [] { return new CColorRotateRightStreamPump(1, 3, 1); }, Rows({{'A'}, {'B'}, {'C'}}),
     Rows({{'C', 'B', 'A'}})},
    {"LeftOfAColumn", [] { return new CColorRotateLeftStreamPump(1, 3, 1); }, Rows({{'A'}, {'B'}, {'C'}}),
     Rows({{'A', 'B', 'C'}})},
    {"ColourPixelsKeepTheirBytes", [] { return new CColorRotateRightStreamPump(2, 1, 3); },
     Rows({{1, 2, 3, 4, 5, 6}}), Rows({{1, 2, 3}, {4, 5, 6}})},
    {"HalfTurnOfColour", [] { return new CColorRotateDownStreamPump(2, 2, 3); },
     Rows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}), Rows({{10, 11, 12, 7, 8, 9}, {4, 5, 6, 1, 2, 3}})},
    {"RunLengthLineFlippedIntoItself", [] { return new CRLEFlipVerticalPump(9, 1, 250000); },
     Lines({{{1, 3}, {5, 9}}}), Lines({{{1, 3}, {5, 9}}})},
    {"RunLengthLinesUpsideDown", [] { return new CRLEFlipVerticalPump(9, 3, 250000); },
     Lines({{{0, 1}}, {}, {{2, 9}}}), Lines({{{2, 9}}, {}, {{0, 1}}})},
    {"TransposeOnePixel", [] { return new CRLETransposePump(3, 2, 250000); }, Lines({{{2, 3}}, {}}),
     Lines({{}, {}, {{0, 1}}})},
    {"RightOfABlackPixel", [] { return new CRLERotateRightPump(2, 1, 250000); }, Lines({{{0, 1}}}),
     Lines({{{0, 1}}, {}})},
    {"LeftOfABlackPixel", [] { return new CRLERotateLeftPump(2, 1, 250000); }, Lines({{{0, 1}}}),
     Lines({{}, {{0, 1}}})},
    {"HalfTurnOfRunLengthLines", [] { return new CRLERotateDownPump(5, 2, 250000); }, Lines({{{0, 1}}, {{3, 5}}}),
     Lines({{{0, 2}}, {{4, 5}}})},
};

// Combine pairs the 12 cases with both values of a flag, which makes 24 tests.
INSTANTIATE_TEST_SUITE_P(ImageTools, FlipRotateCase, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         PumpCaseName);

TEST_F(FlipRotatePumps, ThreeStripsOfAByteImage)
{
    // 1000 bytes in all, memory for 400: strips of 4 lines, the first one short.
    CMemoryFigures memory(800, 1600);
    // The layout is computed from the memory figures in force, so memory has to be set above. A
    // line has 100 bytes, 400 / 100 = 4 lines fit, and 10 lines then need three strips: 2 + 4 + 4.
    const CStripLayout layout = GetStripLayout(100, 10, 1);
    EXPECT_EQ(layout.linesPerStrip, 4);
    EXPECT_TRUE(layout.stripMode);

    std::mt19937 random(3);
    const CPicture picture = RandomPicture(random, 100, 10, 1, false);
    for (const TOp op : {opFlipV, opRight, opLeft, opDown}) {
        SCOPED_TRACE(kOpNames[op]);
        // Seen from downstream while the strips exist: one file per strip,
        // of 2, 4 and 4 lines, or of their transposed blocks.
        std::vector<std::uintmax_t> sizes;
        auto* probe = new CWatchPump([&] {
            // Only the first listing that finds files counts. Without this condition each further
            // step with data would append the sizes of the same files again.
            if (sizes.empty())
                for (const auto& entry : std::filesystem::directory_iterator(Path("tmp")))
                    sizes.push_back(entry.file_size());
        });
        // A small pipe, so that the result comes out while the strips exist.
        const CRun strips = RunChain({MakePump(op, 9, 100, 10, 0)}, picture.bytes, 64, 5, false, probe);
        // A directory is listed in no particular order, so the sizes are sorted before they are
        // compared.
        std::sort(sizes.begin(), sizes.end());
        // A transposed block has as many bytes as the strip it came from, 2 x 100 or 4 x 100, so
        // the same sizes hold for the quarter turns and for the flips.
        EXPECT_EQ(sizes, (std::vector<std::uintmax_t>{200, 400, 400}));
        EXPECT_EQ(strips.result, CPipeLine::rrFinished);
        EXPECT_TRUE(strips.output == Reference(op, picture).bytes);
        EXPECT_TRUE(TemporaryFiles().empty());
    }
}

TEST_F(FlipRotatePumps, AnImageWithinTheBudgetStaysInMemory)
{
    std::mt19937 random(5);
    // The picture has 40 * 30 * 3 = 3600 bytes. No CMemoryFigures is set here, so the budget comes
    // from the machine's own memory.
    const CPicture picture = RandomPicture(random, 40, 30, 3, false);
    for (const TOp op : {opFlipV, opRight, opLeft, opDown}) {
        bool sawFile = false;
        // The |= keeps a file once seen on record, even if it is gone again at the next step.
        auto* probe = new CWatchPump([&] { sawFile |= !TemporaryFiles().empty(); });
        const CRun r = RunChain({MakePump(op, 11, 40, 30, 250000)}, picture.bytes, 0x80000, 5, false, probe);
        EXPECT_EQ(r.result, CPipeLine::rrFinished) << kOpNames[op];
        EXPECT_FALSE(sawFile) << kOpNames[op];
    }
}

TEST_F(FlipRotatePumps, NoIntermediateFileOutlivesAnAbortedRun)
{
    std::mt19937 random(6);
    const CPicture grey = RandomPicture(random, 50, 40, 1, false);
    const CPicture black = RandomPicture(random, 50, 40, 1, true);
    const TBytes lines = RunLengthLines(black);
    // A pump downstream that gives up, or fails, at its first data.
    const std::function<TPumpStepResult(PipeTesting::CProbePump&)> failures[] = {
        [](PipeTesting::CProbePump& self) { return self.GetInputSize(0) > 0 ? PSR_Abort : PSR_Wait; },
        [](PipeTesting::CProbePump& self) {
            if (self.GetInputSize(0) > 0)
                NObj::ThrowFileException(NObj::CFileException::diskFull, u"out");
            return PSR_Wait;
        },
    };
    for (const auto& fail : failures)
        for (const TOp op : {opFlipV, opRight, opLeft, opDown})
            for (const int format : {1, 9}) {
                SCOPED_TRACE(std::string(kOpNames[op]) + " format " + std::to_string(format));
                // 300 bytes available leave a budget of 150, three lines of 50 out of 40, so the
                // byte pumps have to use intermediate files. The run-length pumps do so because of
                // the limit of 64 passed below.
                CMemoryFigures memory(6 * 50, 0);
                auto* probe = new PipeTesting::CProbePump;
                probe->step = fail;
                try {
                    const CRun r = RunChain({MakePump(op, format, 50, 40, 64)}, format == 1 ? lines : grey.bytes, 0x80000,
                                       5, false, probe);
                    // This line is reached only when RunChain returns, as it does for the aborting
                    // probe. The throwing probe leaves through the catch below instead.
                    EXPECT_EQ(r.result, CPipeLine::rrAborted);
                } catch (NObj::CFileException* e) {
                    // The exception is thrown as a pointer, so whoever catches it has to delete
                    // it.
                    e->Delete();
                }
                // The folder is looked at only after RunChain has been left, by return or by
                // exception, so the clean-up has to work on both ways out.
                EXPECT_TRUE(TemporaryFiles().empty());
            }
}

TEST_F(FlipRotatePumps, InputThatEndsEarlyIsRefused)
{
    std::mt19937 random(7);
    const CPicture grey = RandomPicture(random, 9, 7, 1, false);
    const CPicture black = RandomPicture(random, 9, 7, 1, true);
    const TBytes lines = RunLengthLines(black);
    for (const bool small : {false, true})
        for (const TOp op : {opFlipV, opRight, opLeft, opDown})
            for (const int format : {1, 9}) {
                SCOPED_TRACE(std::string(kOpNames[op]) + " format " + std::to_string(format) +
                             (small ? ", small strips" : ""));
                // 54 bytes available leave 27, three lines of 9. The refusal is thus tried with
                // the lines in memory and with strips in files.
                CMemoryFigures memory(small ? 6 * 9 : 1ull << 32, 0);
                // Seven lines of an image of ten.
                TBytes received;
                const auto refused = Caught<CCheckException>([&] {
                    CPipeLine line;
                    auto* sink = new PipeTesting::CSinkPump(7);
                    line.AddPipe(0x80000)
                        ->Attach(new PipeTesting::CSourcePump(format == 1 ? lines : grey.bytes, 5))
                        ->Attach(MakePump(op, format, 9, 10, small ? 16 : 250000))
                        ->Attach(sink);
                    try {
                        line.Run();
                    } catch (...) {
                        // The bytes are copied while the pipeline still stands, because the
                        // rethrow below destroys it before the checks are reached. The bare throw
                        // passes on the same exception, so Caught sees the original.
                        received = sink->received;
                        throw;
                    }
                });
                // This has to be an ASSERT, since refused is dereferenced next. It also gives the
                // check on received its meaning, as received would be empty after a normal run
                // too.
                ASSERT_TRUE(refused);
                // The addresses are compared: it must be this very message object, not merely one
                // with an equal text.
                EXPECT_EQ(&refused->Error(), &ERR_IMGTL_CANT_PREPARE_IMAGE);
                // The pump must notice the missing lines before it delivers anything, so no part
                // of a wrong image gets downstream.
                EXPECT_TRUE(received.empty());
                EXPECT_TRUE(TemporaryFiles().empty());
            }
}

TEST_F(FlipRotatePumps, RunLengthFlipSpillsEveryChunk)
{
    struct CCase {
        int height, limit, spills;
    };
    // One line: one spill. 12 lines of 8 bytes with a limit of 16: a chunk
    // fills the buffer of the limit and one longest line (40 bytes).
    for (const CCase c : {CCase{1, 250000, 1}, CCase{12, 16, 3}}) {
        // Each line is one stroke and a terminator, 2 words or 8 bytes, and the start y % 7 stays
        // below the end 8, so no stroke is empty. The longest line of width 9 has 5 strokes and a
        // terminator, 24 bytes, which with the limit of 16 makes the buffer of 40. Five lines fill
        // it, so 12 lines go out as 5 + 5 + 2, three spills.
        TBytes input;
        for (int y = 0; y < c.height; ++y) {
            const TBytes line = Lines({{{y % 7, 8}}});
            input.insert(input.end(), line.begin(), line.end());
        }
        auto* pump = new CRLEFlipVerticalPump(9, c.height, c.limit);
        int spills = 0;
        // The count is taken in the callback, during RunChain. The pointer must not be used after
        // RunChain has returned.
        const CRun r = RunChain({pump}, input, 0x80000, 4, false, nullptr, [&] { spills = pump->GetSpillCount(); });
        EXPECT_EQ(r.result, CPipeLine::rrFinished);
        EXPECT_EQ(spills, c.spills) << c.height;
        // A vertical flip only reorders the lines, so the size cannot change.
        EXPECT_EQ(r.output.size(), input.size());
        EXPECT_TRUE(TemporaryFiles().empty());
    }
}

TEST_F(FlipRotatePumps, TranspositionStrips)
{
    struct CCase {
        int width, height, limit;
        int strips, linesPerStrip;
    };
    // The estimates in the notes equal width * height / 2 + 2: 100 * 30 / 2 + 2 = 1502. The strip
    // count is 1 + estimate / limit in whole numbers, at most 8, and the lines per strip are
    // height / strips rounded up. For 60 x 50 with a limit of 500 that is 1 + 3 = 4 strips and 50
    // / 4 = 12.5, so 13 lines.
    const CCase cases[] = {
        {10, 10, 250000, 1, 10},   // 52 bytes: one strip
        {100, 30, 1000, 2, 15},    // 1 + 1502 / 1000
        {100, 31, 1000, 2, 16},
        {60, 50, 500, 4, 13},      // 1 + 1502 / 500
        {400, 300, 1000, 8, 38},   // 61 by the estimate, at most 8
        {5000, 7000, 250000, 8, 875},
    };
    for (const CCase& c : cases) {
        // The pump is never run here: the layout is settled in its constructor.
        const CRLETransposePump pump(c.width, c.height, c.limit);
        EXPECT_EQ(pump.GetStripCount(), c.strips) << c.width << " x " << c.height;
        EXPECT_EQ(pump.GetLinesPerStrip(), c.linesPerStrip) << c.width << " x " << c.height;
    }

    std::mt19937 random(8);
    // These three cover one strip, a count taken from the estimate (4), and a count cut down to 8.
    for (const CCase& c : {cases[0], cases[3], cases[4]}) {
        const CPicture picture = RandomPicture(random, c.width, c.height, 1, true);
        auto* pump = new CRLETransposePump(c.width, c.height, c.limit);
        bool glued = false;
        const CRun r = RunChain({pump}, RunLengthLines(picture), 0x80000, 64, false, nullptr,
                                [&] { glued = pump->UsedGluePipeline(); });
        ASSERT_EQ(r.result, CPipeLine::rrFinished);
        // A single strip is delivered directly. Only several strips are joined by the glue
        // pipeline.
        EXPECT_EQ(glued, c.strips > 1);
        // The expected picture has width and height exchanged, and its pixel (x, y) is the
        // source's (y, x).
        const CPicture expected = Make(c.height, c.width, 1, [&](int x, int y) { return picture.At(y, x); });
        const CRun back = RunChain({new CRLEToBitmapPump(c.height, false)}, r.output, 4096, 64, false);
        EXPECT_TRUE(back.output == BitmapRows(expected)) << c.width << " x " << c.height;
    }
}

TEST_F(FlipRotatePumps, GluedLines)
{
    struct CCase {
        const char* name;
        std::vector<int> widths;
        std::vector<TBytes> inputs;
        TBytes expected;
    };
    // The inputs lie side by side, so a stroke moves right by the widths of the inputs before its
    // own. In StrokesAcrossTheEdgeJoin {0, 2} becomes {5, 7}, which touches {3, 5} and merges to
    // {3, 7}. In EmptyLines {0, 3} becomes {2, 5} and joins {0, 2}, while {1, 2} moves by 2 + 3 to
    // {6, 7} and stays apart.
    const CCase cases[] = {
        {"StrokesAcrossTheEdgeJoin", {5, 3}, {Lines({{{3, 5}}}), Lines({{{0, 2}}})}, Lines({{{3, 7}}})},
        {"StrokesApartStayApart", {5, 3}, {Lines({{{3, 5}}}), Lines({{{1, 2}}})}, Lines({{{3, 5}, {6, 7}}})},
        {"EmptyLines", {2, 3, 4}, {Lines({{}, {{0, 2}}}), Lines({{}, {{0, 3}}}), Lines({{}, {{1, 2}}})},
         Lines({{}, {{0, 5}, {6, 7}}})},
        {"AcrossThreeInputs", {2, 1, 2}, {Lines({{{1, 2}}}), Lines({{{0, 1}}}), Lines({{{0, 1}}})}, Lines({{{1, 4}}})},
    };
    for (const CCase& c : cases) {
        CPipeLine line;
        auto* glue = new CGlueImagesPump(c.widths, 2);
        // The glue pump reads several pipes, so each source gets a pipe of its own. The reader
        // index i ties the input to widths[i], and a different order would shift the strokes by
        // the wrong widths.
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
            line.AddPipe(64)->Attach(new PipeTesting::CSourcePump(c.inputs[i], 4))->AttachReader(static_cast<int>(i), glue);
        auto* sink = new PipeTesting::CSinkPump;
        line.AddPipe(64)->Attach(glue)->Attach(sink);
        EXPECT_EQ(line.Run(), CPipeLine::rrFinished) << c.name;
        EXPECT_EQ(sink->received, c.expected) << c.name;
    }
    // The constructor refuses a single input, nine inputs and a zero second argument. Two and
    // three inputs are accepted above, and the transposition makes at most 8 strips.
    EXPECT_TRUE(Caught<NObj::CInternalError>([] { CGlueImagesPump({5}, 1); }));
    EXPECT_TRUE(Caught<NObj::CInternalError>([] { CGlueImagesPump(std::vector<int>(9, 1), 1); }));
    EXPECT_TRUE(Caught<NObj::CInternalError>([] { CGlueImagesPump({5, 3}, 0); }));
}

} // namespace
