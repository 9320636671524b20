/*
 * Converts the page record to and from fixed byte offsets, so the stored form depends neither on
 * struct padding nor on the machine's byte order.
 */
#include "ImageParams.h"

#include "LittleEndian.h"

#include <cstring>

namespace {

// Three 4-byte integers precede the text at 12, its 64 bytes end at 76, and three more integers
// fill the record up to 88.
constexpr int kSourceAt = 12;
constexpr int kReliableAt = 76;

void Put(uint8_t* bytes, int at, int32_t value)
{
    PutLE32(bytes + at, static_cast<uint32_t>(value));
}

int32_t Get(const uint8_t* bytes, int at)
{
    return static_cast<int32_t>(GetLE32(bytes + at));
}

} // namespace

void CNimboImageParams::Encode(uint8_t* bytes) const
{
    Put(bytes, 0, version);
    Put(bytes, 4, size);
    Put(bytes, 8, operations);
    std::memcpy(bytes + kSourceAt, sourceInformation, sizeof sourceInformation);
    Put(bytes, kReliableAt, reliable);
    Put(bytes, kReliableAt + 4, skew.num);
    Put(bytes, kReliableAt + 8, skew.den);
}

void CNimboImageParams::Decode(const uint8_t* bytes)
{
    version = Get(bytes, 0);
    size = Get(bytes, 4);
    operations = Get(bytes, 8);
    // Only 63 bytes are taken, so stored text without a zero still ends inside the array.
    std::memcpy(sourceInformation, bytes + kSourceAt, sizeof sourceInformation - 1);
    sourceInformation[sizeof sourceInformation - 1] = 0;
    reliable = Get(bytes, kReliableAt);
    skew.num = Get(bytes, kReliableAt + 4);
    skew.den = Get(bytes, kReliableAt + 8);
}
