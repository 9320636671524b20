// The LZHUF coder of the report's member files: LZSS over a 4096-byte
// window with a 60-byte look-ahead, literals and match lengths in an
// adaptive Huffman tree, match positions in a fixed prefix code.
//
// Every coder owns its work tables, so codings on different threads do not
// meet and each one starts from the same zeroed tables.
#pragma once

#include "MfcCore/Archive.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Sysnote {

namespace Lzhuf {
constexpr int N = 4096;          // window
constexpr int F = 60;            // look-ahead
constexpr int THRESHOLD = 2;     // a match is at least 3 bytes
constexpr int NIL = N;
constexpr int N_CHAR = 256 - THRESHOLD + F; // 314 symbols
constexpr int T = 2 * N_CHAR - 1;           // 627 nodes
constexpr int R = T - 1;                    // the root
constexpr int MAX_FREQ = 0x8000;
constexpr int kBufferSize = 16383;

// CRC-16/ARC: reflected 0x8005, start 0, no final XOR.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0);
} // namespace Lzhuf

// The trees, ring buffer and Huffman tree of one coding.
struct CLzhufTables {
    std::array<std::uint8_t, Lzhuf::N + Lzhuf::F - 1> text{};
    std::array<std::int32_t, Lzhuf::N + 1> lson{};
    std::array<std::int32_t, Lzhuf::N + 1 + 4096> rson{};
    std::array<std::int32_t, Lzhuf::N + 1> dad{};
    std::array<std::uint8_t, Lzhuf::N + 1> len{};
    std::array<std::int32_t, Lzhuf::T + 1> freq{};
    std::array<std::int32_t, Lzhuf::T + Lzhuf::N_CHAR> prnt{};
    std::array<std::int32_t, Lzhuf::T> son{};
};

using TProgress = std::function<void(int percent)>;

class CLzhufCoder {
public:
    // The streams stay the caller's; either may be null for the direction
    // not used.
    CLzhufCoder(Mfc::CArchive* input, Mfc::CArchive* output, TProgress progress = {});
    CLzhufCoder(const CLzhufCoder&) = delete;
    CLzhufCoder& operator=(const CLzhufCoder&) = delete;

    // textSize in: the bytes expected; out: the bytes read. codeSize: the
    // bytes written. crc: over the bytes read.
    void EncodeStream(std::int64_t& textSize, std::int64_t& codeSize, std::uint16_t& crc);
    // Writes textSize bytes, crc over them; false when the input ended
    // before they were all coded (a damaged stream), having written fewer.
    bool DecodeStream(std::int64_t textSize, std::uint16_t& crc);

    // The Huffman tree on its own, for what its codes look like.
    void StartHuff();
    void Update(int symbol);
    // The code length of a symbol in the current tree.
    int CodeLength(int symbol) const;
    void EncodeChar(int symbol);
    int DecodeChar();
    // The pending bits, zero-padded to a byte, and the output buffer.
    void EncodeEnd();

private:
    void reset();
    void encode();
    void decode();
    void reconstruct();
    void encodePosition(int position);
    int decodePosition();
    void initTree();
    void insertNode(int r);
    void deleteNode(int p);
    void prefixFrom(int b, int a, int k);
    void childMovesUp(int c, int removed, int parent);
    void replaceChild(int parent, int from, int to);

    int getByte(); // -1 at the end of the input
    void putByte(std::uint8_t byte);
    void flushOutput();
    void putBits(int count, std::uint32_t bits); // bits at the top of the word
    int getBit(); // 0 past the end of the input, which sets m_overrun
    int get8Bits();
    void progress(std::int64_t processed);

    Mfc::CArchive* m_input;
    Mfc::CArchive* m_output;
    TProgress m_progress;
    std::unique_ptr<CLzhufTables> m_tables;
    std::vector<std::uint8_t> m_inBuffer;
    std::vector<std::uint8_t> m_outBuffer;
    std::size_t m_readPos = 0;
    std::size_t m_readEnd = 0;
    std::size_t m_writePos = 0;
    bool m_inputEnded = false;
    bool m_overrun = false; // a bit was asked for past the end of the input

    std::int64_t m_textSize = 0;
    std::int64_t m_codeSize = 0;
    std::int64_t m_consumed = 0;
    std::uint16_t m_crc = 0;
    std::int64_t m_progressTotal = 0;
    std::int64_t m_progressStep = 0;
    std::int64_t m_progressNext = 0;

    int m_matchLength = 0;
    int m_matchPosition = 0;
    std::uint32_t m_putBuffer = 0;
    int m_putLength = 0;
    std::uint32_t m_getBuffer = 0;
    int m_getLength = 0;
};

} // namespace Sysnote
