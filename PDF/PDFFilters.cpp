#include "PDFFilters.h"

#include "PDFMessages.h"

#include "PointerArray.h"

#include <algorithm>
#include <cstdint>
#include <zlib.h>

namespace {

void requireRange(const CPDFByteBuffer& source, int from, int to)
{
    PDF_REQUIRE(from >= 0 && from <= to && to <= source.Size());
}

bool withinLimit(const CPDFByteBuffer& target)
{
    return target.Size() <= kMaxDecodedSize;
}

void appendBigEndian(CPDFByteBuffer& target, uint64_t value, int count)
{
    uint8_t bytes[4];
    for (int k = 0; k < 4; ++k)
        bytes[k] = static_cast<uint8_t>(value >> (24 - 8 * k));
    AppendData(target, bytes, count);
}

// The bits of LZW codes, most significant first.
class CBitReader {
public:
    CBitReader(const CPDFByteBuffer& source, int from, int to)
        : m_data(source.Data()), m_position(int64_t(from) * 8), m_end(int64_t(to) * 8)
    {
    }
    bool Read(int width, int& code)
    {
        if (m_position + width > m_end)
            return false;
        code = 0;
        for (int i = 0; i < width; ++i, ++m_position)
            code = (code << 1) | ((m_data[m_position >> 3] >> (7 - (m_position & 7))) & 1);
        return true;
    }

private:
    const uint8_t* m_data;
    int64_t m_position;
    int64_t m_end;
};

// The target's size for the next inflate call: what was produced and the
// estimate of what is left from the ratio seen so far, held to one byte
// beyond the limit (which tells that the data exceed it).
int nextSize(int64_t size, int64_t consumed, int64_t produced, int64_t inputLength)
{
    int64_t grow = inputLength;
    if (consumed > 0)
        grow = std::max<int64_t>((produced * (inputLength - consumed) + consumed - 1) / consumed + 16, inputLength);
    return static_cast<int>(std::min<int64_t>(size + grow, int64_t(kMaxDecodedSize) + 1));
}

} // namespace

bool DecodeASCII85(const CPDFByteBuffer& source, CPDFByteBuffer& target, int from, int to)
{
    requireRange(source, from, to);
    int end = to;
    while (end > from && IsCharOf(WhiteSpaceChars, source[end - 1]))
        --end;
    PDF_REQUIRE(end - from >= 2 && source[end - 2] == '~' && source[end - 1] == '>');
    end -= 2;
    uint64_t value = 0;
    int count = 0;
    for (int p = from; p < end; ++p) {
        const uint8_t c = source[p];
        // Encoders break their lines anywhere, inside groups as well.
        if (IsCharOf(WhiteSpaceChars, c))
            continue;
        if (c == 'z') {
            PDF_REQUIRE(count == 0);
            appendBigEndian(target, 0, 4);
        } else {
            PDF_REQUIRE(c >= '!' && c <= 'u');
            value = value * 85 + (c - '!');
            if (++count == 5) {
                PDF_REQUIRE(value <= 0xFFFFFFFFu);
                appendBigEndian(target, value, 4);
                value = 0;
                count = 0;
            }
        }
        if (!withinLimit(target))
            return false;
    }
    if (count > 0) {
        // A last group of n characters stands for n - 1 bytes.
        PDF_REQUIRE(count >= 2);
        for (int k = count; k < 5; ++k)
            value = value * 85 + 84;
        PDF_REQUIRE(value <= 0xFFFFFFFFu);
        appendBigEndian(target, value, count - 1);
    }
    return withinLimit(target);
}

bool DecodeLZW(const CPDFByteBuffer& source, CPDFByteBuffer& target, int from, int to)
{
    requireRange(source, from, to);
    PDF_REQUIRE(to - from > 2);
    // Every string of the table has been written to the target already: an
    // entry is where it stands there.
    struct CEntry {
        int offset;
        int length;
    };
    NObj::CArray<CEntry> table;
    table.SetSize(4096);
    const int room = static_cast<int>(std::min<int64_t>(std::max(int64_t(to - from) * 4, int64_t(4096)),
                                                        kMaxDecodedSize));
    target.SetBufferSize(std::max(target.BufferSize(), target.Size() + room));

    CBitReader bits(source, from, to);
    int width = 9;
    int next = 258;
    CEntry previous{-1, 0};
    int code = 0;
    while (bits.Read(width, code) && code != 257) {
        if (code == 256) {
            width = 9;
            next = 258;
            previous = CEntry{-1, 0};
            continue;
        }
        const CEntry current{target.Size(), 0};
        if (code < 256) {
            const uint8_t byte = static_cast<uint8_t>(code);
            AppendData(target, &byte, 1);
        } else if (code < next) {
            const CEntry entry = table[code];
            AppendData(target, target.Data() + entry.offset, entry.length);
        } else if (code == next && previous.offset >= 0) {
            // The previous string and its own first byte.
            AppendData(target, target.Data() + previous.offset, previous.length);
            const uint8_t first = target[previous.offset];
            AppendData(target, &first, 1);
        } else {
            // A code the table does not hold yet: the data end here.
            break;
        }
        if (!withinLimit(target))
            return false;
        // The previous string and the first byte of this one follow each
        // other in the target.
        if (previous.offset >= 0 && next < 4096)
            table[next++] = CEntry{previous.offset, previous.length + 1};
        if (next + 1 >= (1 << width) && width < 12)
            ++width;
        previous = CEntry{current.offset, target.Size() - current.offset};
    }
    return true;
}

bool DecodeFlate(const CPDFByteBuffer& source, CPDFByteBuffer& target, int from, int to)
{
    requireRange(source, from, to);
    const int start = target.Size();
    if (start > kMaxDecodedSize)
        return false;
    const int64_t inputLength = to - from;
    z_stream stream{};
    PDF_REQUIRE(inflateInit(&stream) == Z_OK);
    stream.next_in = const_cast<Bytef*>(source.Data() + from);
    stream.avail_in = static_cast<uInt>(inputLength);
    target.SetSize(static_cast<int>(std::min<int64_t>(start + 10 * inputLength + 16, int64_t(kMaxDecodedSize) + 1)));
    bool ok = true;
    for (;;) {
        const int64_t produced = static_cast<int64_t>(stream.total_out);
        stream.next_out = target.Data() + start + produced;
        stream.avail_out = static_cast<uInt>(target.Size() - start - produced);
        const int result = inflate(&stream, Z_FINISH);
        if (result == Z_STREAM_END)
            break;
        if ((result == Z_OK || result == Z_BUF_ERROR) && stream.avail_out == 0) {
            // Out of room: more output may wait even when the input is used up.
            if (target.Size() > kMaxDecodedSize) {
                ok = false;
                break;
            }
            target.SetSize(nextSize(target.Size(), static_cast<int64_t>(stream.total_in),
                                    static_cast<int64_t>(stream.total_out), inputLength));
            continue;
        }
        // Damaged data, or data that end before the stream does.
        ok = false;
        break;
    }
    const int64_t produced = static_cast<int64_t>(stream.total_out);
    PDF_REQUIRE(inflateEnd(&stream) == Z_OK);
    target.SetSize(ok ? start + static_cast<int>(produced) : start);
    return ok && withinLimit(target);
}
