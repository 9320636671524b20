/*
 * Builds the fax code tables and the lookup tables that decode them. The run codes are turned from
 * bit strings into values at compile time, in an order that lets the encoder find a code from its
 * run by index alone. For decoding, each code is spread over all the bit patterns that begin with
 * it, so that one lookup of a fixed number of bits gives both the code and its length.
 */
#include "CCITTTables.h"

#include "ERRORS.h"

#include <cstring>

namespace {

struct CTable {
    TCCITTCode codes[kCCITTCodeCount];
};

// Make-up runs 1792..2560, shared by both colours.
constexpr const char* kSharedMakeUp[] = {
    "00000001000", "00000001100", "00000001101", "000000010010", // 1792
    "000000010011", "000000010100", "000000010101", "000000010110", // 2048
    "000000010111", "000000011100", "000000011101", "000000011110", // 2304
    "000000011111", // 2560
};

constexpr TCCITTCode Code(int run, const char* bits)
{
    TCCITTCode c{static_cast<uint16_t>(run), 0, 0};
    // Leading zeros count in the length though they leave the value alone: "0111" gives code 7
    // with length 4.
    for (; bits[c.length] != '\0'; ++c.length)
        c.code = static_cast<uint16_t>(c.code << 1 | (bits[c.length] == '1'));
    return c;
}

// A colour's table from its own codes, written as the recommendation prints
// them (runs 0..63, then make-up runs 64..1728), and the shared ones.
constexpr CTable MakeTable(const char* const (&own)[kCCITTTerminatingRuns + 27])
{
    // The zero fill matters: the entry after the EOL code keeps length 0, where scans of the table
    // stop.
    CTable t{};
    int i = 0;
    for (const char* bits : own) {
        // Index 64 gives run 64 and index 90 gives 1728; the shared codes go on from index 91 with
        // 28 * 64 = 1792.
        t.codes[i] = Code(i < kCCITTTerminatingRuns ? i : (i - 63) * 64, bits);
        ++i;
    }
    for (const char* bits : kSharedMakeUp) {
        t.codes[i] = Code((i - 63) * 64, bits);
        ++i;
    }
    t.codes[i] = Code(kCCITTEolRun, "000000000001");
    return t;
}

// The number after each row is the run of its first code. One string too few would leave a null
// pointer at the end, which stops the compile-time evaluation.
constexpr CTable kWhite = MakeTable({
    "00110101", "000111", "0111", "1000", // 0
    "1011", "1100", "1110", "1111", // 4
    "10011", "10100", "00111", "01000", // 8
    "001000", "000011", "110100", "110101", // 12
    "101010", "101011", "0100111", "0001100", // 16
    "0001000", "0010111", "0000011", "0000100", // 20
    "0101000", "0101011", "0010011", "0100100", // 24
    "0011000", "00000010", "00000011", "00011010", // 28
    "00011011", "00010010", "00010011", "00010100", // 32
    "00010101", "00010110", "00010111", "00101000", // 36
    "00101001", "00101010", "00101011", "00101100", // 40
    "00101101", "00000100", "00000101", "00001010", // 44
    "00001011", "01010010", "01010011", "01010100", // 48
    "01010101", "00100100", "00100101", "01011000", // 52
    "01011001", "01011010", "01011011", "01001010", // 56
    "01001011", "00110010", "00110011", "00110100", // 60
    "11011", "10010", "010111", "0110111", // 64
    "00110110", "00110111", "01100100", "01100101", // 320
    "01101000", "01100111", "011001100", "011001101", // 576
    "011010010", "011010011", "011010100", "011010101", // 832
    "011010110", "011010111", "011011000", "011011001", // 1088
    "011011010", "011011011", "010011000", "010011001", // 1344
    "010011010", "011000", "010011011", // 1600
});

// Black codes go from 2 bits, for runs 2 and 3, to 13 bits among the make-up codes, so kBits must
// be at least 13.
constexpr CTable kBlack = MakeTable({
    "0000110111", "010", "11", "10", // 0
    "011", "0011", "0010", "00011", // 4
    "000101", "000100", "0000100", "0000101", // 8
    "0000111", "00000100", "00000111", "000011000", // 12
    "0000010111", "0000011000", "0000001000", "00001100111", // 16
    "00001101000", "00001101100", "00000110111", "00000101000", // 20
    "00000010111", "00000011000", "000011001010", "000011001011", // 24
    "000011001100", "000011001101", "000001101000", "000001101001", // 28
    "000001101010", "000001101011", "000011010010", "000011010011", // 32
    "000011010100", "000011010101", "000011010110", "000011010111", // 36
    "000001101100", "000001101101", "000011011010", "000011011011", // 40
    "000001010100", "000001010101", "000001010110", "000001010111", // 44
    "000001100100", "000001100101", "000001010010", "000001010011", // 48
    "000000100100", "000000110111", "000000111000", "000000100111", // 52
    "000000101000", "000001011000", "000001011001", "000000101011", // 56
    "000000101100", "000001011010", "000001100110", "000001100111", // 60
    "0000001111", "000011001000", "000011001001", "000001011011", // 64
    "000000110011", "000000110100", "000000110101", "0000001101100", // 320
    "0000001101101", "0000001001010", "0000001001011", "0000001001100", // 576
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", // 832
    "0000001110101", "0000001110110", "0000001110111", "0000001010010", // 1088
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", // 1344
    "0000001011011", "0000001100100", "0000001100101", // 1600
});

} // namespace

const TCCITTCode* const kCCITTWhiteCodes = kWhite.codes;
const TCCITTCode* const kCCITTBlackCodes = kBlack.codes;
// The packer picks an entry by its mode, so the order must be that of the mode values. No code is
// the start of another.
const TCCITTModeCode kCCITTModeCodes[9] = {
    {cmPass, 4, 0b0001},   {cmHorizontal, 3, 0b001}, {cmV0, 1, 0b1},
    {cmVR1, 3, 0b011},     {cmVR2, 6, 0b000011},     {cmVR3, 7, 0b0000011},
    {cmVL1, 3, 0b010},     {cmVL2, 6, 0b000010},     {cmVL3, 7, 0b0000010},
};

// Checks that a run stands where PutRun looks for it: at codes[run] below 64, at
// CCITTCodeIndex(run) from there on.
void CheckCCITTCodeTable(const TCCITTCode* table)
{
    int i = 0;
    for (; table[i].length != 0 && i < 128; ++i) {
        const TCCITTCode& c = table[i];
        if (c.run == kCCITTEolRun) {
            NOBJ_ASSERT(i == kCCITTEolIndex && table[i + 1].length == 0);
            break;
        }
        // A code wider than its length would land among the entries of other codes when the decode
        // table shifts it into place.
        NOBJ_ASSERT(c.length <= CCCITTDecodeTable::kBits && c.code < (1u << c.length));
        if (i < kCCITTTerminatingRuns)
            NOBJ_ASSERT(c.run == i);
        else
            NOBJ_ASSERT(c.run % 64 == 0 && c.run <= kCCITTMaxMakeUp && CCITTCodeIndex(c.run) == i);
    }
    NOBJ_ASSERT(i < 128 && table[i].run == kCCITTEolRun);
}

const TCCITTModeEntry* CCITTModeTable()
{
    static const auto table = [] {
        struct {
            TCCITTModeEntry entries[128];
        } t;
        // All 7-bit values start out as no mode; once the codes are filled in, 0 is left as
        // cmZeros and 1 as cmExtension.
        for (int v = 0; v < 128; ++v)
            t.entries[v] = {v == 0 ? cmZeros : cmExtension, 7};
        for (const TCCITTModeCode& m : kCCITTModeCodes) {
            const int shift = 7 - m.length;
            // A short code owns each index that starts with it: cmVR1, 011, fills 48 to 63.
            for (int low = 0; low < (1 << shift); ++low)
                t.entries[m.code << shift | low] = {m.mode, m.length};
        }
        return t;
    }();
    return table.entries;
}

CCCITTDecodeTable::CCCITTDecodeTable(const TCCITTCode* codes) : m_codes(codes)
{
    std::memset(m_index, kInvalid, sizeof m_index);
    for (int i = 0; codes[i].length != 0; ++i) {
        NOBJ_ASSERT(i < 128);
        // The EOL code keeps the invalid mark, so one met among run codes is not read as a run.
        if (codes[i].run == kCCITTEolRun)
            continue;
        // A code one bit shorter fills twice as many entries. Each holds the code's index as a
        // single byte, which the limit of 128 keeps in range.
        const int shift = kBits - codes[i].length;
        std::memset(m_index + (codes[i].code << shift), i, std::size_t(1) << shift);
    }
}
