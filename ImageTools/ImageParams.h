#pragma once
// What the library learned about a prepared page: the record stored in its
// first page (88 bytes, 32-bit little-endian integers in this order).

#include "SkewGeometry.h"

#include <cstdint>

struct CNimboImageParams {
    static constexpr int kBytes = 88;
    // Bits of operations.
    static constexpr int32_t kSkewMeasured = 0x1;
    static constexpr int32_t kBlackSquares = 0x2;

    int32_t version = 700;
    int32_t size = kBytes;
    int32_t operations = 0;
    // The library's source text: at most 63 bytes and a zero.
    char sourceInformation[64] = {};
    // 1 when the measured skew is reliable and uniform.
    int32_t reliable = 1;
    CSkewFraction skew;

    void Encode(uint8_t* bytes) const;
    // Every field from kBytes bytes, the source text ended at its 64th byte.
    void Decode(const uint8_t* bytes);
    friend bool operator==(const CNimboImageParams&, const CNimboImageParams&) = default;
};
