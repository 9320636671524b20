#pragma once
// The facsimile code words of ITU-T T.4 and T.6: the white and black run
// tables, the two-dimensional mode codes, and the 13-bit decoding tables built
// from the run tables. Bits are packed most significant bit first.

#include <cstdint>

// One code word: a run length, the code's length in bits and its value.
struct TCCITTCode {
    uint16_t run;
    uint8_t length;
    uint16_t code;
};

// Runs 0..63 at index run, make-up run m at index m / 64 + 63 (up to 2560;
// 1792..2560 are shared by both colours), then the EOL entry and an entry of
// code length 0 that ends the table.
constexpr int kCCITTTerminatingRuns = 64;
constexpr int kCCITTMaxMakeUp = 2560;
constexpr int kCCITTEolIndex = kCCITTMaxMakeUp / 64 + 64;
constexpr int kCCITTCodeCount = kCCITTEolIndex + 2;
constexpr uint16_t kCCITTEolRun = 0xFFFF;

extern const TCCITTCode* const kCCITTWhiteCodes;
extern const TCCITTCode* const kCCITTBlackCodes;

// EOL: eleven 0 bits and a 1; the end of a facsimile block is two of them.
constexpr int kCCITTEolLength = 12;
constexpr uint32_t kCCITTEolCode = 1;

// The index of the code for a terminating run (0..63) or a make-up run
// (a multiple of 64 up to 2560).
constexpr int CCITTCodeIndex(int run)
{
    return run < kCCITTTerminatingRuns ? run : run / 64 + 63;
}

// Checks a built-in table: at most 128 entries, entries in index order,
// make-up runs multiples of 64 not above 2560, the EOL entry last. A
// violation is an internal error.
void CheckCCITTCodeTable(const TCCITTCode* table);

// The two-dimensional coding modes, selected by the next 7 bits.
enum TCCITTMode : uint8_t {
    cmPass,
    cmHorizontal,
    cmV0,
    cmVR1,
    cmVR2,
    cmVR3,
    cmVL1,
    cmVL2,
    cmVL3,
    cmZeros,     // seven 0 bits: an EOL, or the end of the block
    cmExtension, // 0000001: extensions and uncompressed mode, refused
};

struct TCCITTModeCode {
    TCCITTMode mode;
    uint8_t length;
    uint8_t code;
};

// The mode codes by mode (cmPass..cmVL3).
extern const TCCITTModeCode kCCITTModeCodes[9];

// The mode of every 7-bit prefix, built once per process.
struct TCCITTModeEntry {
    TCCITTMode mode;
    uint8_t length;
};
const TCCITTModeEntry* CCITTModeTable();

// For each 13-bit value of the data the index of the code it begins with, or
// kCCITTInvalid. The EOL is left out, so an EOL met inside a row is invalid.
class CCCITTDecodeTable {
public:
    static constexpr int kBits = 13;
    static constexpr uint8_t kInvalid = 255;

    explicit CCCITTDecodeTable(const TCCITTCode* codes);

    const TCCITTCode& Code(uint8_t index) const { return m_codes[index]; }
    uint8_t Lookup(uint32_t next13) const { return m_index[next13]; }

private:
    const TCCITTCode* m_codes;
    uint8_t m_index[1 << kBits];
};
