// The code tables against each other and against the bit coders: every code
// decodes to itself, no code is the prefix of another, and every run length
// of both colours comes back from its codes.

#include "CCITTBits.h"
#include "CCITTTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pairs a code table with a name for failure messages, so that one loop runs the same checks on
// both colours.
struct CColour {
    const char* name;
    const TCCITTCode* codes;
};
const CColour kColours[] = {{"white", kCCITTWhiteCodes}, {"black", kCCITTBlackCodes}};

TEST(CCITTTables, BuiltInTablesPassTheirCheck)
{
    for (const CColour& c : kColours) {
        EXPECT_NO_THROW(CheckCCITTCodeTable(c.codes)) << c.name;
        EXPECT_EQ(c.codes[kCCITTEolIndex].run, kCCITTEolRun);
        // The table closes with an entry of length 0 right after the EOL.
        EXPECT_EQ(c.codes[kCCITTEolIndex + 1].length, 0);
    }
}

TEST(CCITTTables, NoCodeIsThePrefixOfAnother)
{
    for (const CColour& c : kColours)
        for (int i = 0; i <= kCCITTEolIndex; ++i)
            for (int j = 0; j <= kCCITTEolIndex; ++j) {
                const TCCITTCode& a = c.codes[i];
                const TCCITTCode& b = c.codes[j];
                // A longer first code is skipped because the pair also comes up the other way
                // round. Codes of equal length stay in, so two equal codes fail too.
                if (i == j || a.length > b.length)
                    continue;
                // The longer code is cut to the shorter one's length: white 10 (00111) against
                // white 2 (0111) compares 0011 with 0111.
                EXPECT_NE(b.code >> (b.length - a.length), a.code) << c.name << " " << a.run << " / " << b.run;
            }
}

TEST(CCITTTables, MakeUpCodesFrom1792AreSharedByBothColours)
{
    for (int run = 1792; run <= kCCITTMaxMakeUp; run += 64) {
        const int i = CCITTCodeIndex(run);
        EXPECT_EQ(kCCITTWhiteCodes[i].code, kCCITTBlackCodes[i].code) << run;
        EXPECT_EQ(kCCITTWhiteCodes[i].length, kCCITTBlackCodes[i].length) << run;
    }
}

TEST(CCITTTables, EveryCodeDecodesToItselfAndTheEolToNothing)
{
    for (const CColour& c : kColours) {
        const CCCITTDecodeTable table(c.codes);
        for (int i = 0; i < kCCITTEolIndex; ++i) {
            // Lookup takes 13 bits, so the code is moved to the top and followed by zeros: white
            // 2, 0111, becomes 0111000000000.
            const uint32_t first = uint32_t(c.codes[i].code) << (13 - c.codes[i].length);
            EXPECT_EQ(table.Lookup(first), i) << c.name << " " << c.codes[i].run;
            EXPECT_EQ(table.Code(table.Lookup(first)).run, c.codes[i].run);
        }
        // The EOL has 12 bits, hence the shift by 1. It must not pass for a run, or a row could
        // read on across its own end.
        EXPECT_EQ(table.Lookup(kCCITTEolCode << 1), CCCITTDecodeTable::kInvalid) << c.name;
    }
}

// A run, its codes written and read back: the same run, every bit used.
TEST(CCITTTables, EveryRunLengthComesBackFromItsCodes)
{
    for (const CColour& c : kColours) {
        const CCCITTDecodeTable table(c.codes);
        // Goes to 7750, which is three times 2560, then 64 and 6, so repeated make-up codes are
        // followed by both kinds of code.
        for (int run = 0; run <= 3 * kCCITTMaxMakeUp + 70; ++run) {
            uint8_t buffer[16] = {};
            CCCITTBitWriter w;
            w.Begin(buffer);
            w.PutRun(c.codes, run);
            // Without this 1 bit, a reader that stopped too early or too late could go unnoticed
            // among the padding zeros.
            w.Put(1, 1); // a marker after the run
            w.Align();
            CCCITTBitReader r(buffer, w.Written(), 0);
            int got = -1;
            ASSERT_EQ(ReadCCITTRun(r, table, 1 << 20, got), crOk) << c.name << " " << run;
            EXPECT_EQ(got, run) << c.name;
            EXPECT_EQ(r.Peek() >> 31, 1u) << c.name << " " << run;
        }
    }
}

// The runs the codes of a run stand for, in order.
std::vector<int> CodeRuns(const TCCITTCode* codes, int run)
{
    uint8_t buffer[16] = {};
    CCCITTBitWriter w;
    w.Begin(buffer);
    w.PutRun(codes, run);
    w.Align();
    const CCCITTDecodeTable table(codes);
    CCCITTBitReader r(buffer, w.Written(), 0);
    std::vector<int> runs;
    const TCCITTCode* code = nullptr;
    // Make-up codes stand for 64 and more, so the loop ends with the first terminating code, which
    // is still added to the list.
    do {
        EXPECT_EQ(ReadCCITTCode(r, table, code), crOk);
        runs.push_back(code->run);
    } while (code->run >= 64);
    return runs;
}

TEST(CCITTTables, RunsOver2560RepeatThe2560MakeUpCode)
{
    // A multiple of 64 still needs terminating 0, since only a terminating code ends a run.
    EXPECT_EQ(CodeRuns(kCCITTWhiteCodes, 1728), (std::vector<int>{1728, 0}));
    EXPECT_EQ(CodeRuns(kCCITTBlackCodes, 2560), (std::vector<int>{2560, 0}));
    EXPECT_EQ(CodeRuns(kCCITTWhiteCodes, 2561), (std::vector<int>{2560, 1}));
    // 6000 less two times 2560 leaves 880, which is make-up 832 and terminating 48.
    EXPECT_EQ(CodeRuns(kCCITTBlackCodes, 6000), (std::vector<int>{2560, 2560, 832, 48}));
    EXPECT_EQ(CodeRuns(kCCITTWhiteCodes, 5120), (std::vector<int>{2560, 2560, 0}));
}

TEST(CCITTTables, AllWhite1728RowIsMakeUp1728AndTerminating0PaddedToAByte)
{
    uint8_t buffer[8] = {};
    CCCITTBitWriter w;
    w.Begin(buffer);
    w.PutRun(kCCITTWhiteCodes, 1728);
    w.Align();
    // 010011011 and 00110101, then 0 bits to the byte boundary.
    ASSERT_EQ(w.Written(), 3);
    // The 17 bits split as 01001101, 10011010 and 1, the last followed by seven zeros.
    EXPECT_EQ(buffer[0], 0x4D);
    EXPECT_EQ(buffer[1], 0x9A);
    EXPECT_EQ(buffer[2], 0x80);
}

TEST(CCITTTables, ModeTableSelectsEveryModeByItsPrefix)
{
    const TCCITTModeEntry* modes = CCITTModeTable();
    for (const TCCITTModeCode& m : kCCITTModeCodes) {
        // The table is indexed by the next 7 bits, so a shorter code is moved up: P, 0001, is
        // found at 0001000, entry 8.
        const TCCITTModeEntry e = modes[m.code << (7 - m.length)];
        EXPECT_EQ(e.mode, m.mode);
        EXPECT_EQ(e.length, m.length);
    }
    // Seven zeros are no mode by themselves; they get their own entry, apart from the extension
    // code 0000001 next to it.
    EXPECT_EQ(modes[0].mode, cmZeros);
    EXPECT_EQ(modes[1].mode, cmExtension);
}

} // namespace
