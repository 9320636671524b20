// The fax decoders on their own: the first two bytes choose the coding
// (modified Huffman, T.4 one- or two-dimensional, T.6; the low two bits)
// and the row width (1 + the other fourteen, high bits first),
// the rest is one strip, decoded row by row as the TIFF chain decodes it.
// Every decoded row must be a valid run-length line of that width.

#include "FuzzEnvironment.h"

#include "CCITTCoders.h"
#include "RLELines.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kMaxRows = 256;

// Strokes in order, each non-empty and inside the row, ended by the terminator.
bool ValidLine(const TRLEWord* line, int words, int width)
{
    int last = -1;
    for (int i = 0; i < words; ++i) {
        if (line[i] == kRLETerminator)
            return true;
        const int start = StrokeStart(line[i]), end = StrokeEnd(line[i]);
        if (start <= last || end <= start || end > width)
            return false;
        last = end;
    }
    return false;
}

void DecodeTwoDimensional(const uint8_t* data, int length, int width, bool group4, bool twoDimensional)
{
    CCCITT4Unpacker unpacker(width, group4, twoDimensional);
    std::vector<TRLEWord> line(size_t(RLELineBytes(width) / 4));
    for (int row = 0; row < kMaxRows && length > 0; ++row) {
        const auto r = unpacker.DecodeRow(data, length, row == 0, line.data());
        if (!r.ok)
            return;
        if (r.taken < 0 || r.taken > length || !ValidLine(line.data(), int(line.size()), width))
            Fuzzing::Finding("a fax row outside its strip or its width");
        data += r.taken;
        length -= r.taken;
    }
}

void DecodeHuffman(const uint8_t* data, int length, int width)
{
    CCCITT3Unpacker unpacker(width, true);
    uint8_t out[16];
    for (int calls = 0; calls < kMaxRows * 64 && length > 0; ++calls) {
        const auto r = unpacker.Decode(data, length, out, sizeof out);
        if (!r.ok)
            return;
        if (r.taken < 0 || r.taken > length || r.produced < 0 || r.produced > int(sizeof out))
            Fuzzing::Finding("a Huffman row outside its strip or its room");
        if (r.taken == 0 && r.produced == 0 && !unpacker.rowDone)
            return; // waits for data that never come
        data += r.taken;
        length -= r.taken;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int mode = data[0] % 4;
    const int width = 1 + ((data[0] >> 2) << 8 | data[1]);
    const int length = int(size - 2);
    if (mode == 0)
        DecodeHuffman(data + 2, length, width);
    else
        DecodeTwoDimensional(data + 2, length, width, mode == 3, mode == 2);
    return 0;
}
