#pragma once
// The code tables of the lossless grey and colour compression: 6-bit symbols
// with Huffman codes that coder and decoder rebuild alike from every block's
// counts, so each step (weights, smoothing, the sort and its ties, the merge,
// the escape) is part of the file format.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kHuffmanSymbols = 64;
constexpr int kMaxHuffmanLength = 16;
using THuffmanCounts = std::array<int32_t, kHuffmanSymbols>;

// A node of the code tree: both children or neither.
struct CHuffmanTree {
    std::unique_ptr<CHuffmanTree> left;
    std::unique_ptr<CHuffmanTree> right;
    int symbol = -1;
    int32_t ownWeight = 0;
    int32_t weight = 0;
    bool escape = false;

    bool IsLeaf() const { return !left; }
};

struct CHuffmanCode {
    uint16_t code = 0; // bit i is the branch at depth i
    uint8_t length = 0; // 0: no code
    bool operator==(const CHuffmanCode&) const = default;
};

class CHuffmanEncodeTable {
public:
    CHuffmanCode escape;
    std::array<CHuffmanCode, kHuffmanSymbols> codes{};

    bool IsEmpty() const;
    // Whether the symbol is sent as the escape followed by its 6 bits.
    bool IsEscaped(int symbol) const { return escape.length != 0 && codes[symbol] == escape; }
    // Codes from a tree whose escape nodes are marked.
    void Build(const CHuffmanTree& root);
    // Bytes Write may take.
    int SerializedSize() const;
    // Most significant bit first, completed to a whole byte.
    void Write(uint8_t*& cursor) const;
    // False when the data end early or a length exceeds 16.
    bool Read(const uint8_t*& cursor, const uint8_t* end);
    bool operator==(const CHuffmanEncodeTable&) const = default;
};

// Two-level lookup: 8 bits, then 8 more for the longer codes.
class CHuffmanDecodeTable {
public:
    struct CEntry {
        uint8_t length = 0; // 0: no code; above 8 at the first level: see sub
        uint8_t symbol = 0;
        bool escape = false;
        int16_t sub = -1; // second-level array of a first-level entry
    };
    // False when the codes are not prefix-free.
    bool Build(const CHuffmanEncodeTable& table);
    // The entry for the next 16 bits of the stream (lowest first); length 0
    // when they match no code.
    const CEntry& Lookup(uint32_t bits) const
    {
        const CEntry& e = m_first[bits & 0xFF];
        return e.sub < 0 ? e : m_second[e.sub][(bits >> 8) & 0xFF];
    }

private:
    std::array<CEntry, 256> m_first{};
    std::vector<std::array<CEntry, 256>> m_second;
};

// The tables T0..T3 (black core, white core, black edge, white edge) and the
// state bytes with which a block starts.
struct CHuffmanTableSet {
    std::array<CHuffmanEncodeTable, 4> tables{};
    std::array<uint8_t, 4> states{};

    // The bound for a serialized set.
    int GetSerializedSize() const;
    // Writes the block (length, states, T0, T2, T1, T3) and returns its real
    // length, which is also the length stored in it.
    int Serialize(uint8_t* buffer) const;
    std::vector<uint8_t> Serialize() const;
    // False when a table fails to read.
    bool Deserialize(const uint8_t* buffer, const uint8_t* end);
    bool operator==(const CHuffmanTableSet&) const = default;
};

// The order in which a table block holds the tables.
constexpr std::array<int, 4> kTableBlockOrder = {0, 2, 1, 3};

void MakeTableFromCounts(const THuffmanCounts& counts, CHuffmanEncodeTable& table);
// The table from weights used as they are (the default tables).
void MakeTableFromWeights(const THuffmanCounts& weights, CHuffmanEncodeTable& table);
// Sorts by weight, largest first, with the file format's order of ties.
void SortHuffmanLeaves(std::vector<std::unique_ptr<CHuffmanTree>>& list);
// Built once and shared.
const CHuffmanTableSet& MakeDefaultTableSet(bool isPlane12);
