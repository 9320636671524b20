#pragma once
// The storage of every mapping over a 16-bit key: a first level of block
// numbers, one per block of 2^shift keys, and a second level holding the
// stored blocks followed by one value per uniform block, so that a block
// whose values are all equal costs one value.

#include <cstdint>

namespace GlyphbaseTables {

struct CTwoLevelTable {
    const uint16_t* first;
    const uint16_t* second;
    uint16_t storedBlocks;
    uint8_t shift;

    uint16_t operator[](unsigned key) const
    {
        const unsigned block = first[key >> shift];
        if (block < storedBlocks)
            return second[(block << shift) + (key & ((1u << shift) - 1))];
        return second[(static_cast<unsigned>(storedBlocks) << shift) + (block - storedBlocks)];
    }
};

} // namespace GlyphbaseTables
