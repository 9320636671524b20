/*
 * Turns 64 symbol weights into Huffman codes of at most 16 bits, builds lookup tables to decode
 * them and packs four code tables with their state bytes into a block. Weights become sorted
 * leaves, the leaves are merged into a tree, MarkEscapes prunes what is too deep or weightless,
 * and the paths that remain are the codes; pruned symbols share one escape code. A code has its
 * first branch in the lowest bit, and both AssignCodes and the decode table count on it.
 */
#include "LosslessTables.h"

#include "ERRORS.h"

#include <algorithm>
#include <utility>

namespace {

using TTreeList = std::vector<std::unique_ptr<CHuffmanTree>>;

// Puts the least of the first j + 1 elements at j, for a descending order. It isn't stable:
// weights 3a 5a 3b 5b come out as 5b 5a 3a 3b, so a library sort could give other codes.
void SelectionSort(TTreeList& a, int first, int n)
{
    // The candidate at j wins ties: only a strictly smaller weight moves it.
    for (int j = n - 1; j >= 1; --j) {
        int least = j;
        for (int k = j - 1; k >= 0; --k)
            if (a[first + k]->weight < a[first + least]->weight)
                least = k;
        if (least != j)
            std::swap(a[first + least], a[first + j]);
    }
}

// Places the range's middle element as pivot; returns its final index.
int Partition(TTreeList& a, int first, int n)
{
    auto at = [&](int i) -> std::unique_ptr<CHuffmanTree>& { return a[first + i]; };
    std::swap(at(0), at(n / 2));
    int p = 0, l = -1, r = n;
    // Up to l everything is at least the pivot, from r on at most the pivot, and the pivot waits
    // at one end of the gap to be compared with the other end. Weights 3 7 5 9 take 5 as pivot,
    // become 9 7 5 3 and return 2.
    while (r - l > 2) {
        if (p == l + 1) {
            if (at(p)->weight < at(r - 1)->weight) {
                std::swap(at(p), at(r - 1));
                ++l;
                p = r - 1;
            } else {
                --r;
            }
        } else {
            if (at(l + 1)->weight < at(p)->weight) {
                std::swap(at(l + 1), at(p));
                --r;
                p = l + 1;
            } else {
                ++l;
            }
        }
    }
    return p;
}

void SortRange(TTreeList& a, int first, int n)
{
    // The parts are disjoint, so the order they are sorted in does not matter.
    std::vector<std::pair<int, int>> stack{{first, n}};
    while (!stack.empty()) {
        auto [f, len] = stack.back();
        stack.pop_back();
        // The limit of 8 also shapes the order of ties, as the two methods move equal weights
        // differently. Parts of 0 or 1 elements, left when the pivot lands at or near an end, need
        // nothing.
        if (len > 8) {
            const int p = Partition(a, f, len);
            stack.push_back({f, p});
            stack.push_back({f + p + 1, len - p - 1});
        } else if (len >= 2) {
            SelectionSort(a, f, len);
        }
    }
}

// An escape where the weight runs out or the depth reaches the limit.
bool MarkEscapes(CHuffmanTree& node, int depth)
{
    // A leaf reached here keeps its code even with weight 0; only inner nodes turn into escapes,
    // so a leaf may sit at depth 16 but none gets a longer code.
    if (node.IsLeaf())
        return false;
    if (depth == kMaxHuffmanLength || node.weight <= 0) {
        node.escape = true;
        return true;
    }
    const bool l = MarkEscapes(*node.left, depth + 1);
    const bool r = MarkEscapes(*node.right, depth + 1);
    node.escape = l && r;
    return node.escape;
}

void AssignCodes(const CHuffmanTree& node, uint32_t path, int depth, CHuffmanEncodeTable& table)
{
    if (node.escape) {
        // Several nodes may be marked; the shallowest gives the code, the first found on a tie. A
        // marked root has depth 0, which would read as no code, hence 0xFF.
        if (table.escape.length == 0 || depth < table.escape.length)
            table.escape = {static_cast<uint16_t>(path), static_cast<uint8_t>(depth == 0 ? 0xFF : depth)};
        return;
    }
    if (node.IsLeaf()) {
        NOBJ_ASSERT(depth >= 1 && depth <= kMaxHuffmanLength);
        table.codes[node.symbol] = {static_cast<uint16_t>(path), static_cast<uint8_t>(depth)};
        return;
    }
    AssignCodes(*node.left, path, depth + 1, table);
    // Left adds 0 and right adds 1 at bit depth, so right, left, right gives code 5 with length 3.
    AssignCodes(*node.right, path | (1u << depth), depth + 1, table);
}

std::unique_ptr<CHuffmanTree> BuildTree(const THuffmanCounts& weights)
{
    TTreeList list;
    for (int i = 0; i < kHuffmanSymbols; ++i) {
        auto leaf = std::make_unique<CHuffmanTree>();
        leaf->symbol = i;
        leaf->ownWeight = leaf->weight = weights[i];
        list.push_back(std::move(leaf));
    }
    SortHuffmanLeaves(list);
    while (list.size() > 1) {
        auto node = std::make_unique<CHuffmanTree>();
        // The lightest tree is at the back and goes left, the next one right. A merged tree,
        // inserted behind its equals, is therefore taken before them.
        node->left = std::move(list.back());
        list.pop_back();
        node->right = std::move(list.back());
        list.pop_back();
        node->weight = node->left->weight + node->right->weight;
        // After every tree of equal or larger weight.
        auto at = std::upper_bound(list.begin(), list.end(), node->weight,
                                   [](int32_t w, const std::unique_ptr<CHuffmanTree>& t) { return t->weight < w; });
        list.insert(at, std::move(node));
    }
    MarkEscapes(*list.front(), 0);
    return std::move(list.front());
}

// MSB-first bit writer and reader of the serialized tables.
class CBitWriter {
public:
    explicit CBitWriter(uint8_t*& cursor) : m_cursor(cursor) {}
    void Put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            m_byte = static_cast<uint8_t>(m_byte << 1 | ((value >> i) & 1));
            if (++m_used == 8)
                Flush();
        }
    }
    void Finish()
    {
        if (m_used > 0) {
            m_byte = static_cast<uint8_t>(m_byte << (8 - m_used));
            Flush();
        }
    }

private:
    void Flush()
    {
        *m_cursor++ = m_byte;
        m_byte = 0;
        m_used = 0;
    }
    uint8_t*& m_cursor;
    uint8_t m_byte = 0;
    int m_used = 0;
};

class CBitReader {
public:
    CBitReader(const uint8_t*& cursor, const uint8_t* end) : m_cursor(cursor), m_end(end) {}
    bool Get(int bits, uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < bits; ++i) {
            // A byte is loaded only when a bit of it is needed, so after a table's last code the
            // cursor stands at the next table and the padding is dropped with the reader.
            if (m_used == 0) {
                if (m_cursor == m_end)
                    return false;
                m_byte = *m_cursor++;
                m_used = 8;
            }
            --m_used;
            value = value << 1 | ((m_byte >> m_used) & 1);
        }
        return true;
    }

private:
    const uint8_t*& m_cursor;
    const uint8_t* m_end;
    uint8_t m_byte = 0;
    int m_used = 0;
};

} // namespace

void SortHuffmanLeaves(std::vector<std::unique_ptr<CHuffmanTree>>& list)
{
    SortRange(list, 0, static_cast<int>(list.size()));
}

bool CHuffmanEncodeTable::IsEmpty() const
{
    return escape.length == 0 && std::all_of(codes.begin(), codes.end(), [](auto c) { return c.length == 0; });
}

void CHuffmanEncodeTable::Build(const CHuffmanTree& root)
{
    NOBJ_ASSERT(!root.IsLeaf());
    *this = CHuffmanEncodeTable();
    AssignCodes(root, 0, 0, *this);
    if (escape.length == 0)
        return;
    // A marked root has depth 0, held as 0xFF until here.
    if (escape.length == 0xFF || escape.length <= 8)
        escape.length = 9;
    for (CHuffmanCode& c : codes)
        if (c.length == 0)
            c = escape;
}

int CHuffmanEncodeTable::SerializedSize() const
{
    // Counts 65 codes, each with 5 length bits and as long as the escape: 65 * (5 + 9) = 910 bits
    // for length 9, rounded up to 114 bytes. 171 is the same sum for length 16.
    return escape.length == 0 ? 171 : (65 * escape.length + 332) / 8;
}

void CHuffmanEncodeTable::Write(uint8_t*& cursor) const
{
    CBitWriter w(cursor);
    w.Put(escape.length, 5);
    w.Put(escape.code, escape.length);
    for (const CHuffmanCode& c : codes) {
        w.Put(c.length, 5);
        w.Put(c.code, c.length);
    }
    w.Finish();
}

bool CHuffmanEncodeTable::Read(const uint8_t*& cursor, const uint8_t* end)
{
    CBitReader r(cursor, end);
    auto readCode = [&](CHuffmanCode& c) {
        uint32_t length = 0, code = 0;
        // The 5-bit field can hold up to 31, so the length is checked before the code is read. On
        // failure the table is left partly filled.
        if (!r.Get(5, length) || length > kMaxHuffmanLength || !r.Get(static_cast<int>(length), code))
            return false;
        c = {static_cast<uint16_t>(code), static_cast<uint8_t>(length)};
        return true;
    };
    if (!readCode(escape))
        return false;
    for (CHuffmanCode& c : codes)
        if (!readCode(c))
            return false;
    return true;
}

bool CHuffmanDecodeTable::Build(const CHuffmanEncodeTable& table)
{
    m_first.fill(CEntry());
    m_second.clear();
    bool escapePlaced = false;
    for (int s = 0; s < kHuffmanSymbols; ++s) {
        const CHuffmanCode c = table.codes[s];
        if (c.length == 0)
            continue;
        const bool escape = table.IsEscaped(s);
        // Escaped symbols share one code, so only the first is entered; a second would look like a
        // clash.
        if (escape && escapePlaced)
            continue;
        escapePlaced = escapePlaced || escape;
        const CEntry entry{c.length, static_cast<uint8_t>(s), escape, -1};
        if (c.length <= 8) {
            // Every index whose low bits are the code gets the entry: code 5 of length 3 fills 5,
            // 13, 21 and so on, 32 places. A place already filled means one code begins another.
            for (uint32_t i = c.code; i < 256; i += 1u << c.length) {
                if (m_first[i].length != 0)
                    return false;
                m_first[i] = entry;
            }
            continue;
        }
        CEntry& head = m_first[c.code & 0xFF];
        if (head.length != 0 && head.sub < 0)
            return false;
        if (head.sub < 0) {
            // A length other than 0 marks the place as taken, so a short code met later clashes
            // here.
            head = CEntry{9, 0, false, static_cast<int16_t>(m_second.size())};
            m_second.emplace_back();
        }
        auto& second = m_second[head.sub];
        const int rest = c.length - 8;
        for (uint32_t i = c.code >> 8; i < 256; i += 1u << rest) {
            if (second[i].length != 0)
                return false;
            second[i] = entry;
        }
    }
    return true;
}

int CHuffmanTableSet::GetSerializedSize() const
{
    int size = 4;
    for (const CHuffmanEncodeTable& t : tables)
        size += t.SerializedSize();
    return size + 4;
}

int CHuffmanTableSet::Serialize(uint8_t* buffer) const
{
    // The tables go in first, behind 8 bytes kept for the header, because the length is known only
    // afterwards; 300 would be stored as 2C 01 00 00.
    uint8_t* cursor = buffer + 8;
    for (int i : kTableBlockOrder)
        tables[i].Write(cursor);
    const int length = static_cast<int>(cursor - buffer);
    NOBJ_ASSERT(length <= GetSerializedSize());
    for (int i = 0; i < 4; ++i) {
        buffer[i] = static_cast<uint8_t>(length >> (8 * i));
        buffer[4 + i] = states[i];
    }
    return length;
}

std::vector<uint8_t> CHuffmanTableSet::Serialize() const
{
    std::vector<uint8_t> block(GetSerializedSize());
    block.resize(Serialize(block.data()));
    return block;
}

bool CHuffmanTableSet::Deserialize(const uint8_t* buffer, const uint8_t* end)
{
    if (end - buffer < 8)
        return false;
    for (int i = 0; i < 4; ++i)
        states[i] = buffer[4 + i];
    const uint8_t* cursor = buffer + 8;
    for (int i : kTableBlockOrder)
        if (!tables[i].Read(cursor, end))
            return false;
    return true;
}

void MakeTableFromWeights(const THuffmanCounts& weights, CHuffmanEncodeTable& table)
{
    table.Build(*BuildTree(weights));
}

void MakeTableFromCounts(const THuffmanCounts& counts, CHuffmanEncodeTable& table)
{
    const int m = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    THuffmanCounts w{};
    for (int i = 0; i < kHuffmanSymbols; ++i) {
        // Distance to the peak m goes round the ring of 64: with m = 2, symbol 62 is 4 away and
        // gets 16 extra. The extra stays below the 100 of a single count and gives symbols near
        // the peak a weight even when unseen.
        const int up = (i - m + kHuffmanSymbols) % kHuffmanSymbols;
        const int d = std::min(up, kHuffmanSymbols - up);
        w[i] = 100 * counts[i] + (d <= 20 ? 20 - d : 0);
    }
    // Reads w and writes smooth, so that smoothed neighbours don't feed in; a lone 100 becomes 25,
    // 50, 25. Symbols 0 and 63 keep their weight.
    THuffmanCounts smooth = w;
    for (int i = 1; i < kHuffmanSymbols - 1; ++i)
        smooth[i] = (w[i - 1] + 2 * w[i] + w[i + 1]) / 4;
    MakeTableFromWeights(smooth, table);
}

namespace {

// Zero over the middle, large near 0 and 63: small differences of either
// sign are the common ones.
constexpr THuffmanCounts kBlackCoreCounts = {
    1618, 1119, 282, 46, 12, 6, 3, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 4, 9, 21, 56, 122, 289, 796};
constexpr THuffmanCounts kWhiteCoreCounts = {
    6458, 4990, 3003, 1490, 642, 251, 96, 38, 15, 6, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 5, 11, 27, 63, 139, 305, 731, 1993, 4008, 5963};
// Symbols 17 to 46 weigh 0, so BuildTree merges them first into one weightless node, which becomes
// the escape.
constexpr THuffmanCounts kBlackEdgeCounts = {
    132, 138, 148, 159, 172, 182, 150, 120, 90, 64, 42, 26, 15, 8, 4, 2, 1, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 1, 2, 4, 7, 12, 20, 31, 45, 60, 75, 88, 99, 108, 115, 119, 123, 128};
constexpr THuffmanCounts kWhiteEdgeCounts = {
    148, 136, 132, 123, 118, 106, 92, 76, 60, 45, 32, 21, 13, 7, 4, 2, 1, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 1, 2, 4, 8, 15, 26, 41, 60, 82, 104, 124, 141, 155, 168, 170, 164, 155};

CHuffmanTableSet BuildDefaultSet(bool isPlane12)
{
    CHuffmanTableSet set;
    // Only slot 1 is filled here; the other three stay without codes and still take 41 bytes each
    // in a table block (65 lengths of 5 bits).
    if (isPlane12) {
        MakeTableFromWeights(kWhiteEdgeCounts, set.tables[1]);
        set.states = {0, 16, 0, 0};
        return set;
    }
    MakeTableFromWeights(kBlackCoreCounts, set.tables[0]);
    MakeTableFromWeights(kWhiteCoreCounts, set.tables[1]);
    MakeTableFromWeights(kBlackEdgeCounts, set.tables[2]);
    MakeTableFromWeights(kWhiteEdgeCounts, set.tables[3]);
    set.states = {55, 14, 45, 25};
    return set;
}

} // namespace

const CHuffmanTableSet& MakeDefaultTableSet(bool isPlane12)
{
    static const CHuffmanTableSet plane0 = BuildDefaultSet(false);
    static const CHuffmanTableSet plane12 = BuildDefaultSet(true);
    return isPlane12 ? plane12 : plane0;
}
