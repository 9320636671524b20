#pragma once
// The block coder of the lossless grey and colour compression: samples
// reduced to 6 bits, coded as the difference from a running predictor with
// the code table of their class. Plane 0 takes its classes (black and white
// cores and edges) from the page's black-and-white run-length lines; planes 1
// and 2 of colour pages use the white-core table and predictor throughout.

#include "LosslessTables.h"
#include "RLELines.h"

#include <array>
#include <cstdint>
#include <vector>

// The byte a decoder writes for a 6-bit value; the two low bits are lost.
constexpr uint8_t LosslessSampleValue(int q)
{
    return q == 0 ? 0 : q == 63 ? 255 : static_cast<uint8_t>(4 * q + 2);
}

// The side-layer lines of a block: `rows` lines from `lines`, and the lines
// above and below the block (null when they do not count).
struct CLosslessSideLines {
    const TRLEWord* lines = nullptr;
    const TRLEWord* previous = nullptr;
    const TRLEWord* next = nullptr;
};

// What coder and decoder share: the table set, the predictor states and the
// block's symbol counts.
class CHuffmanCoderBase {
public:
    CHuffmanCoderBase(int width, bool withClasses);

    void SetTables(const CHuffmanTableSet& set);
    // The set rebuilt from the last block's counts and end states.
    void GetTables(CHuffmanTableSet& set) const;

protected:
    // Fills m_classes for one row: 0 black core, 1 white core, 2 black edge,
    // 3 white edge.
    void ClassifyRow(const TRLEWord* line, const TRLEWord* previous, const TRLEWord* next);
    // Starts a block from the current set; side is null for planes 1 and 2.
    void StartBlock(const CLosslessSideLines* side);
    // Classifies the next row of the block from the side layer.
    void StartRow(bool lastOfBlock);
    int Predict(int table) const { return table < 2 ? m_states[table] / 4 : m_states[table] / 128; }
    void Update(int table, int q, int symbol);

    int m_width;
    bool m_withClasses;
    CHuffmanTableSet m_set;
    std::array<uint32_t, 4> m_states{};
    std::array<THuffmanCounts, 4> m_counts{};
    std::vector<uint8_t> m_classes;

private:
    std::vector<uint8_t> m_black, m_previous, m_next;
    const CLosslessSideLines* m_side = nullptr;
    const TRLEWord* m_line = nullptr;
    const TRLEWord* m_previousLine = nullptr;
};

class CHuffmanEncoder : public CHuffmanCoderBase {
public:
    using CHuffmanCoderBase::CHuffmanCoderBase;

    // Codes one block of plane 0 (rows of width bytes) into out, which has
    // GetMaxBlockBytes room; returns the bytes written, a whole number of
    // 16-bit words.
    int EncodeRows(const uint8_t* pixels, int rows, const CLosslessSideLines& side, uint8_t* out);
    // The same for planes 1 and 2.
    int EncodePlaneRows(const uint8_t* pixels, int rows, uint8_t* out);
    int GetMaxBlockBytes(int samples) const;

private:
    int Encode(const uint8_t* pixels, int rows, const CLosslessSideLines* side, uint8_t* out);
};

class CHuffmanDecoder : public CHuffmanCoderBase {
public:
    using CHuffmanCoderBase::CHuffmanCoderBase;

    // False when a table of the set is not prefix-free.
    bool SetTables(const CHuffmanTableSet& set);
    // Decodes one block from in (`size` bytes) into rows of width bytes;
    // returns the bytes the block used, or -1 when the data are corrupt or
    // end too early.
    int DecodeRows(const uint8_t* in, int size, int rows, const CLosslessSideLines& side, uint8_t* out);
    int DecodePlaneRows(const uint8_t* in, int size, int rows, uint8_t* out);

private:
    int Decode(const uint8_t* in, int size, int rows, const CLosslessSideLines* side, uint8_t* out);

    std::array<CHuffmanDecodeTable, 4> m_decode;
};
