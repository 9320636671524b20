#pragma once
// LZW strips of TIFF pages (compression 5): codes most significant bit first,
// 9 to 12 bits wide with the early width change, 256 clears the table and 257
// ends the strip. The library reads LZW but never writes it.

#include "TiffStrips.h"

#include <cstdint>
#include <vector>

// The decoder state of one strip. It needs 3 bytes beyond its read position to
// take a code, except at the end of the data, where codes may end at the last
// byte.
class CLzwDecoder {
public:
    CLzwDecoder();

    // The state of a strip's start; `eoiSeen` is kept for the caller.
    void Reset(bool eoiSeen = false);
    // Decodes from `in` (`inSize` bytes, `atEnd` when no more follow) into `out`
    // (`room` bytes): a string that does not fit is finished by the next call.
    // `taken` and `produced` tell what was used. False when the data are corrupt.
    bool Decode(const uint8_t* in, int inSize, bool atEnd, uint8_t* out, int room, int& taken, int& produced);
    // The end-of-information code was read.
    bool EndOfInformation() const { return m_eoiSeen; }
    // The last `count` bytes produced come again from the next Decode, so
    // that only whole 16-bit samples need be delivered. False after an
    // end-of-information code, which ends what can be given back.
    bool GiveBack(int count);

private:
    static constexpr int kClearCode = 256;
    static constexpr int kEndCode = 257;
    static constexpr int kFirstFree = 258;
    static constexpr int kTableSize = 4096;
    static constexpr int kMaxWidth = 12;

    // Appends the code's string to the window, copied from where it was
    // written before.
    void AppendString(int code);

    // The table with lengths: an entry's string is the bytes of the window
    // from its start (the single bytes below 258 are their own strings).
    uint32_t m_start[kTableSize];
    uint16_t m_length[kTableSize];
    // Every byte decoded since the strip began or the table was cleared, so
    // that each string is written once and copied after that; m_end bytes
    // hold data, and the last m_pendingLeft of them are not delivered yet.
    std::vector<uint8_t> m_window;
    uint32_t m_end = 0;
    int m_nextCode = kFirstFree;
    int m_codeWidth = 1;
    int m_bitOffset = 0;
    bool m_eoiSeen = false;
    int m_pendingCode = 0;
    int m_pendingLeft = 0;
    // The code whose string was written last; -1 after a reset.
    int m_lastCode = -1;
};

// LZW strips behind the strip reader: rows of the range in file layout.
class CReadLZW : public CReadUnpacked {
public:
    CReadLZW(CTiffImage* page, int firstRow, int rowCount);
    void Start() override;
    TPumpStepResult Step() override;

private:
    // The row being decoded is the last one of its strip.
    bool AtLastRowOfStrip() const;

    CLzwDecoder m_decoder;
};
