#pragma once
// One tag of a TIFF page: its value in memory, decoded from a directory read
// from a file and encoded into a directory being written.

#include <cstdint>
#include <string>
#include <vector>

class CTiffImage;

// The value types that are kept; any other type is dropped on reading.
enum TTiffType : uint16_t {
    TT_Ascii = 2,
    TT_Short = 3,
    TT_Long = 4,
    TT_Rational = 5,
    TT_Opaque = 7,
};

// Bytes of one value of a type; 0 for a type that is not kept.
int TiffTypeSize(int type);

class CTiffEntry {
public:
    // Each sets tag, type and count and fills the value.
    void SetShort(uint16_t tag, uint16_t v);
    void SetLong(uint16_t tag, uint32_t v);
    void SetRational(uint16_t tag, int32_t num, int32_t den);
    void SetShortArray(uint16_t tag, const uint16_t* values, uint32_t n);
    void SetLongArray(uint16_t tag, const uint32_t* values, uint32_t n);
    // n pairs of numerator, denominator.
    void SetRationalArray(uint16_t tag, const int32_t* pairs, uint32_t n);
    void SetBytes(uint16_t tag, const uint8_t* bytes, uint32_t n);
    // Stored with its terminating zero.
    void SetAscii(uint16_t tag, const std::string& text);

    // Typed access; a wrong type or count raises ERR_IMG32_INVALID_IMAGE_FILE
    // with the page's file name.
    uint16_t GetShort(const CTiffImage& page) const;
    uint32_t GetLong(const CTiffImage& page) const;
    uint32_t GetInteger(const CTiffImage& page) const;
    void GetRational(const CTiffImage& page, int32_t& num, int32_t& den) const;
    // count values, SHORT values zero-extended.
    std::vector<uint32_t> GetIntegers(const CTiffImage& page) const;
    std::vector<uint8_t> GetBytes(const CTiffImage& page) const;
    std::string GetAscii(const CTiffImage& page) const;
    // The file offset of a value stored outside the entry, 0 for one inside.
    uint32_t GetValueOffset() const;
    // count × the type's size.
    uint32_t ValueSize() const;

    // From the 12 bytes at cursor, which advances past them; values stored
    // elsewhere are read through the page's stream. False: the entry is not
    // kept (zero count, a type not kept, a value that cannot be read).
    bool Decode(CTiffImage& page, const uint8_t*& cursor);
    // The 12 bytes of a directory being written, the entry at file position
    // `position`, which advances by 12.
    void Encode(uint8_t*& cursor, int32_t& position);
    // The value that did not fit into the entry, at the stream's position,
    // with its offset patched into the entry.
    void WriteValue(CTiffImage& page) const;

    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    // A SHORT or LONG of count 1, else the file offset read from the directory.
    uint32_t value = 0;
    // Every other value, in host order: SHORT and LONG arrays, rational
    // pairs, text with its terminator, bytes.
    std::vector<uint8_t> data;
    // Where the entry's value field lies in the directory being written.
    int32_t valuePosition = 0;

private:
    bool IsInline() const;
    void SetData(uint16_t tag, uint16_t type, uint32_t count, const void* bytes);
    void Require(const CTiffImage& page, bool condition) const;
};
