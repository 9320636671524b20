#pragma once
// Bit streams of the facsimile coders, most significant bit first: a writer
// whose partly filled byte carries over between calls, and a reader that never
// looks past the bytes it was given.

#include "CCITTTables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

class CCCITTBitWriter {
public:
    // Writing goes on at out, after the pending bits.
    void Begin(uint8_t* out) { m_out = m_start = out; }
    int Written() const { return static_cast<int>(m_out - m_start); }

    void Put(uint32_t code, int length)
    {
        m_acc = m_acc << length | code;
        m_count += length;
        while (m_count >= 8) {
            m_count -= 8;
            *m_out++ = static_cast<uint8_t>(m_acc >> m_count);
        }
        m_acc &= (1u << m_count) - 1;
    }

    // A run of one colour: 2560 make-up codes while the run is above 2560, a
    // make-up code when 64 or more are left, then the terminating code.
    void PutRun(const TCCITTCode* codes, int run)
    {
        for (; run > kCCITTMaxMakeUp; run -= kCCITTMaxMakeUp)
            Put(codes[CCITTCodeIndex(kCCITTMaxMakeUp)]);
        if (run >= kCCITTTerminatingRuns) {
            Put(codes[CCITTCodeIndex(run)]);
            run %= 64;
        }
        Put(codes[run]);
    }

    void PutEol() { Put(kCCITTEolCode, kCCITTEolLength); }

    // The pending bits padded with 0 bits to a whole byte, which is written.
    void Align()
    {
        if (m_count > 0)
            Put(0, 8 - m_count);
    }
    bool HasPendingBits() const { return m_count > 0; }

private:
    void Put(const TCCITTCode& c) { Put(c.code, c.length); }

    uint8_t* m_out = nullptr;
    uint8_t* m_start = nullptr;
    uint32_t m_acc = 0; // the pending bits, right-aligned
    int m_count = 0;    // how many bits are pending, 0..7 between calls
};

class CCCITTBitReader {
public:
    CCCITTBitReader(const uint8_t* data, int length, int bitOffset)
        : m_data(data), m_bits(static_cast<long long>(length) * 8), m_length(length), m_pos(bitOffset)
    {
    }

    // The next 32 bits from the position; 0 bits past the end.
    uint32_t Peek() const
    {
        const long long byte = m_pos >> 3;
        uint64_t v;
        if (byte + 8 <= m_length) {
            std::memcpy(&v, m_data + byte, 8);
            v = __builtin_bswap64(v);
        } else {
            v = 0;
            for (int k = 0; k < 8; ++k)
                v = v << 8 | (byte + k < m_length ? m_data[byte + k] : 0);
        }
        return static_cast<uint32_t>(v << (m_pos & 7) >> 32);
    }
    void Skip(int bits) { m_pos += bits; }
    // Bits from the position to the end of the data.
    long long BitsLeft() const { return m_bits - m_pos; }
    long long Position() const { return m_pos; }
    void AlignToByte() { m_pos = (m_pos + 7) & ~7LL; }

private:
    const uint8_t* m_data;
    long long m_bits;
    long long m_length;
    long long m_pos;
};

// What reading one code or one run gave.
enum TCCITTRead { crOk, crNeedMore, crBad };

// The next code of the table at the reader's position, consumed. A code cut
// off by the end of the data needs more input, whatever the padding reads as.
inline TCCITTRead ReadCCITTCode(CCCITTBitReader& r, const CCCITTDecodeTable& table, const TCCITTCode*& code)
{
    const long long left = r.BitsLeft();
    if (left <= 0)
        return crNeedMore;
    const uint8_t index = table.Lookup(r.Peek() >> (32 - CCCITTDecodeTable::kBits));
    if (index == CCCITTDecodeTable::kInvalid)
        return left < CCCITTDecodeTable::kBits ? crNeedMore : crBad;
    code = &table.Code(index);
    if (code->length > left)
        return crNeedMore;
    r.Skip(code->length);
    return crOk;
}

// A whole run of one colour: make-up codes up to a terminating code. A run
// longer than limit is damaged data.
inline TCCITTRead ReadCCITTRun(CCCITTBitReader& r, const CCCITTDecodeTable& table, int limit, int& run)
{
    run = 0;
    for (;;) {
        const TCCITTCode* code;
        const TCCITTRead got = ReadCCITTCode(r, table, code);
        if (got != crOk)
            return got;
        run += code->run;
        if (run > limit)
            return crBad;
        if (code->run < kCCITTTerminatingRuns)
            return crOk;
    }
}

// The reference-line entry b1 for a0 of the colour given: the first entry
// above a0 whose index has the colour's parity (even entries turn a row
// black). The search starts one entry before the old b1, which is as far back
// as it can lie; the entries end with the width twice, so it stops there.
inline int NextCCITTB1(const int* ref, int i, int a0, bool white)
{
    int k = i - 1;
    if ((k & 1) != (white ? 0 : 1))
        ++k;
    while (ref[k] <= a0)
        k += 2;
    return k;
}
