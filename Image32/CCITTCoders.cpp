/*
 * Turns fax-coded bits into run lengths or rows of strokes, and rows of strokes back into bits.
 * The two-dimensional coders hold a row as a list of ascending changing positions: cur is filled
 * while the row is coded against ref, then the two pointers swap so that the finished row serves
 * the next one. A position inside a byte is kept between calls, so rows must go through one object
 * in order, with the data resumed at the first byte not taken.
 */
#include "CCITTCoders.h"

#include "ERRORS.h"

#include <utility>

namespace {

constexpr uint16_t kRowEnd = 0xFFFF;
// The end of a facsimile block: two EOL codes.
constexpr uint32_t kEofb = kCCITTEolCode << kCCITTEolLength | kCCITTEolCode;

// Offsets a1 - b1 of the vertical modes, by mode.
constexpr int kVerticalDelta[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};

// Two rows of changing positions, each preceded by -1, with room for the
// width + 1 changes of a row and the width three times after them.
void MakeLines(std::vector<int> (&lines)[2], int width, int*& ref, int*& cur)
{
    for (auto& line : lines)
        line.assign(width + 6, width);
    // The -1 gives index -1 a valid value below every column: PutChange compares with cur[count -
    // 1] while the row is empty, and the search for b1 may start at ref[-1].
    lines[0][0] = lines[1][0] = -1;
    ref = lines[0].data() + 1;
    cur = lines[1].data() + 1;
}

void Put(CCCITTBitWriter& writer, TCCITTMode mode)
{
    writer.Put(kCCITTModeCodes[mode].code, kCCITTModeCodes[mode].length);
}

} // namespace

// ---- CCCITT3Unpacker -------------------------------------------------------

CCCITT3Unpacker::CCCITT3Unpacker(int width, bool alignRows) : width(width), alignRows(alignRows), remaining(width)
{
    NOBJ_ASSERT(width >= 1 && width <= kMaxRLEWidth);
}

// remaining, runSum and isWhite outlive the call, so a row can stop between two codes, even inside
// a run. A white run of 70 in a row of 100 comes as the codes 64 and 6: the first leaves remaining
// 36 and runSum 64 with nothing written, the second leaves 30 and writes 70.
CCCITT3Unpacker::TResult CCCITT3Unpacker::Decode(const uint8_t* data, int length, uint8_t* out, int room)
{
    NOBJ_ASSERT(room >= 10 && length >= 0);
    rowDone = false;
    CCCITTBitReader r(data, length, bitOffset);
    int produced = 0;
    auto put = [&](uint16_t value) {
        std::memcpy(out + produced, &value, 2);
        produced += 2;
    };
    // A code writes at most one value and the row end.
    while (produced + 4 <= room) {
        const TCCITTCode* code;
        const TCCITTRead got = ReadCCITTCode(r, isWhite ? whiteTable : blackTable, code);
        if (got == crNeedMore)
            break;
        if (got == crBad || code->run > remaining) {
            failed = true;
            return {false, 0, 0};
        }
        remaining -= code->run;
        runSum += code->run;
        if (code->run < kCCITTTerminatingRuns) {
            put(static_cast<uint16_t>(runSum));
            runSum = 0;
            isWhite = !isWhite;
        }
        // A make-up code can use up the row while its run is still open: at width 64 the code for
        // 64 leaves remaining 0 but runSum 64, and the terminating code for 0 must be read before
        // the row ends.
        if (remaining == 0 && runSum == 0) {
            put(kRowEnd);
            isWhite = true;
            if (alignRows)
                r.AlignToByte();
            rowDone = true;
            remaining = width;
            break;
        }
    }
    const long long pos = r.Position();
    bitOffset = static_cast<int>(pos & 7);
    return {true, static_cast<int>(pos >> 3), produced};
}

// ---- CCCITT4Unpacker -------------------------------------------------------

CCCITT4Unpacker::CCCITT4Unpacker(int width, bool isGroup4, bool twoDimensional)
    : width(width), isGroup4(isGroup4), twoDimensional(twoDimensional)
{
    NOBJ_ASSERT(width >= 1 && width <= kMaxRLEWidth);
    MakeLines(lines, width, ref, cur);
}

// A call that runs out of data returns before bitOffset and the row pointers move on, so the same
// row can be tried again from the same byte with more data.
CCCITT4Unpacker::TResult CCCITT4Unpacker::DecodeRow(const uint8_t* data, int length, bool firstOfStrip,
                                                    TRLEWord* out)
{
    if (firstOfStrip) {
        // An all-white reference row: white finds b1 and b2 in entries 0 and 1, black in entries 1
        // and 2, hence three widths.
        ref[0] = ref[1] = ref[2] = width;
        bitOffset = 0;
    }
    CCCITTBitReader r(data, length, bitOffset);
    int count = 0;
    TCCITTRead got;
    if (isGroup4) {
        got = Decode2D(r, count);
    } else {
        bool twoD = false;
        got = DecodeEol(r, firstOfStrip, data, length, twoD);
        if (got == crOk)
            got = twoD ? Decode2D(r, count) : Decode1D(r, count);
    }
    if (got == crNeedMore)
        return {false, 0, 0};
    if (got == crBad || cur[count - 1] != width) {
        failed = true;
        return {false, 0, 0};
    }

    // An odd count ends white: its last change, the width, is no stroke end.
    const int strokes = count / 2;
    for (int k = 0; k < strokes; ++k)
        out[k] = MakeStroke(cur[2 * k], cur[2 * k + 1]);
    out[strokes] = kRLETerminator;
    // A one-dimensional row of a two-dimensional page is kept too, since the next row may be coded
    // against it. The width already stands at count - 1, so two more make three.
    if (isGroup4 || twoDimensional) {
        cur[count] = cur[count + 1] = width;
        std::swap(ref, cur);
    }
    const long long pos = r.Position();
    bitOffset = static_cast<int>(pos & 7);
    return {true, static_cast<int>(pos >> 3), 4 * (strokes + 1)};
}

TCCITTRead CCCITT4Unpacker::DecodeEol(CCCITTBitReader& r, bool firstOfStrip, const uint8_t* data, int length,
                                      bool& twoD)
{
    twoD = false;
    // The first row of a strip may come without its EOL.
    if (firstOfStrip) {
        if (length < 1)
            return crNeedMore;
        // An EOL needs eleven zeros. A set bit in the first byte, or a second byte of 32 or more
        // with its two leading zeros at most, rules it out; the row is then read as
        // one-dimensional.
        if (data[0] != 0)
            return crOk;
        if (length < 2)
            return crNeedMore;
        if (data[1] >= 32)
            return crOk;
    }
    // Any number of fill zeros may come before the 1 that ends the EOL.
    long long zeros = 0;
    for (;;) {
        const long long left = r.BitsLeft();
        if (left <= 0)
            return crNeedMore;
        const int avail = left < 32 ? static_cast<int>(left) : 32;
        const uint32_t v = r.Peek();
        const int lead = v == 0 ? 32 : __builtin_clz(v);
        if (lead >= avail) {
            zeros += avail;
            r.Skip(avail);
            continue;
        }
        zeros += lead;
        r.Skip(lead + 1);
        break;
    }
    if (zeros < kCCITTEolLength - 1)
        return crBad;
    if (twoDimensional) {
        if (r.BitsLeft() < 1)
            return crNeedMore;
        // The tag bit after the EOL: 1 announces a one-dimensional row, 0 a two-dimensional one.
        twoD = (r.Peek() >> 31) == 0;
        r.Skip(1);
    }
    return crOk;
}

bool CCCITT4Unpacker::PutChange(int p, int a0, int& count)
{
    if (p < a0 || p > width)
        return false;
    // Dropping the pair joins the runs on both sides of an empty one and keeps even entries as
    // changes to black. In a row of 8, runs of 5, 0 and 3 store 5, remove it and store 8: all
    // white.
    if (p == cur[count - 1]) {
        if (p != width)
            --count;
        return true;
    }
    cur[count++] = p;
    return true;
}

TCCITTRead CCCITT4Unpacker::Decode1D(CCCITTBitReader& r, int& count)
{
    int a0 = 0;
    bool white = true;
    do {
        int run;
        const TCCITTRead got = ReadCCITTRun(r, white ? whiteTable : blackTable, width - a0, run);
        if (got != crOk)
            return got;
        PutChange(a0 + run, a0, count);
        a0 += run;
        white = !white;
    } while (a0 < width);
    return crOk;
}

TCCITTRead CCCITT4Unpacker::Decode2D(CCCITTBitReader& r, int& count)
{
    const TCCITTModeEntry* modes = CCITTModeTable();
    int a0 = 0;
    bool white = true;
    // The first b1 is entry 0 without a search: the search wants an entry above a0 and would miss
    // a reference change at column 0.
    int i = 0; // b1 = ref[i]
    while (a0 < width) {
        const long long left = r.BitsLeft();
        if (left <= 0)
            return crNeedMore;
        const uint32_t bits = r.Peek();
        const TCCITTModeEntry m = modes[bits >> 25];
        if (m.length > left)
            return crNeedMore;
        switch (m.mode) {
        case cmPass: {
            r.Skip(m.length);
            const int b2 = ref[i + 1];
            if (b2 >= width)
                return PutChange(width, a0, count) ? crOk : crBad;
            a0 = b2;
            i += 2;
            break;
        }
        case cmHorizontal: {
            r.Skip(m.length);
            int run1, run2;
            TCCITTRead got = ReadCCITTRun(r, white ? whiteTable : blackTable, width - a0, run1);
            if (got != crOk)
                return got;
            const int a1 = a0 + run1;
            got = ReadCCITTRun(r, white ? blackTable : whiteTable, width - a1, run2);
            if (got != crOk)
                return got;
            PutChange(a1, a0, count);
            PutChange(a1 + run2, a1, count);
            a0 = a1 + run2;
            // The search stops at an entry above a0, and none is above the width.
            if (a0 < width)
                i = NextCCITTB1(ref, i, a0, white);
            break;
        }
        case cmZeros:
            // Only the end of the facsimile block; it is left in place, so
            // every later row of the strip reads as white.
            if (left < 2 * kCCITTEolLength)
                return crNeedMore;
            if ((bits >> (32 - 2 * kCCITTEolLength)) != kEofb)
                return crBad;
            return PutChange(width, a0, count) ? crOk : crBad;
        case cmExtension:
            return crBad;
        default: {
            r.Skip(m.length);
            const int a1 = ref[i] + kVerticalDelta[m.mode];
            if (!PutChange(a1, a0, count))
                return crBad;
            a0 = a1;
            white = !white;
            if (a0 < width)
                i = NextCCITTB1(ref, i, a0, white);
        }
        }
    }
    return crOk;
}

// ---- CCCITT4Packer ---------------------------------------------------------

CCCITT4Packer::CCCITT4Packer(int width) : width(width)
{
    NOBJ_ASSERT(width >= 1 && width <= kMaxRLEWidth);
    MakeLines(lines, width, ref, cur);
}

// Bits short of a whole byte stay in the writer for the next line, so a line may return 0 bytes: a
// white line under a white one costs the single bit of cmV0.
int CCCITT4Packer::EncodeLine(const TRLEWord* line, bool firstOfStrip, bool endBlock, uint8_t* out)
{
    if (firstOfStrip)
        ref[0] = ref[1] = ref[2] = width;
    int n = 0;
    for (int last = -1; *line != kRLETerminator; ++line) {
        const int s = StrokeStart(*line);
        const int e = StrokeEnd(*line);
        if (!NOBJ_ASSERT(s > last && e > s && e <= width))
            break;
        cur[n++] = s;
        cur[n++] = e;
        last = e;
    }
    cur[n] = cur[n + 1] = cur[n + 2] = width;

    writer.Begin(out);
    int a0 = 0;
    bool white = true;
    int i = 0; // b1 = ref[i]
    int j = 0; // a1 = cur[j]
    while (a0 < width) {
        const int a1 = cur[j];
        const int b1 = ref[i];
        const int b2 = ref[i + 1];
        if (b2 < a1) {
            Put(writer, cmPass);
            a0 = b2;
            i += 2;
            continue;
        }
        const int d = a1 - b1;
        if (d >= -3 && d <= 3) {
            Put(writer, d == 0 ? cmV0 : d > 0 ? TCCITTMode(cmVR1 + d - 1) : TCCITTMode(cmVL1 - d - 1));
            a0 = a1;
            ++j;
            white = !white;
        } else {
            // Two runs are coded at once, so the colour after a2 is the one before a1 and white
            // stays as it is. From a0 = 0 in white, a1 = 20 and a2 = 30 give white 20 and black
            // 10.
            const int a2 = cur[j + 1];
            Put(writer, cmHorizontal);
            writer.PutRun(white ? kCCITTWhiteCodes : kCCITTBlackCodes, a1 - a0);
            writer.PutRun(white ? kCCITTBlackCodes : kCCITTWhiteCodes, a2 - a1);
            a0 = a2;
            j += 2;
        }
        if (a0 < width)
            i = NextCCITTB1(ref, i, a0, white);
    }
    // Two EOL codes make the end of the block; the padding leaves no pending bits, so the next
    // strip starts on a fresh byte.
    if (endBlock) {
        writer.PutEol();
        writer.PutEol();
        writer.Align();
    }
    std::swap(ref, cur);
    return writer.Written();
}
