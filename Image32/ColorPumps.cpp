/*
 * Converts pixels between RGB, YCC, grey, palette, mask and planar layouts in integer arithmetic.
 * CPixelPump::Step does the buffer work for the pixel pumps: it settles how many whole pixels fit,
 * hands them to the subclass's Convert, then consumes input and commits output. CColorMixerPump
 * has its own Step, as it needs a full line of three planes. YCCToRGB and YCCPlanesToRGB pick an
 * AVX2 loop or a scalar one at run time; both give the same bytes, so a change to the scalar
 * formula must be repeated in Convert16.
 */
#include "ColorPumps.h"

#include "ERRORS.h"

#include <algorithm>
#include <climits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

uint8_t Clamp8(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

void StoreYCC(int r, int g, int b, uint8_t* out)
{
    // Chroma is stored as a two's complement byte, so -1 becomes 0xFF; CYCCToRGBPump undoes this
    // with a flip of 0x80.
    int y, cb, cr;
    ::RGBToYCC(r, g, b, y, cb, cr);
    out[0] = static_cast<uint8_t>(y);
    out[1] = static_cast<uint8_t>(static_cast<int8_t>(cb));
    out[2] = static_cast<uint8_t>(static_cast<int8_t>(cr));
}

} // namespace

int RGBToLuminance(int r, int g, int b)
{
    return (77 * r + 150 * g + 29 * b) >> 8;
}

void RGBToYCC(int r, int g, int b, int& y, int& cb, int& cr)
{
    y = RGBToLuminance(r, g, b);
    // Grey has b = r = y and so zero chroma. The clamp matters at the extremes: pure blue has y =
    // 28, and 1155 * 227 >> 11 is 128, one more than a signed byte holds.
    cb = std::clamp((1155 * (b - y)) >> 11, -128, 127);
    cr = std::clamp((1465 * (r - y)) >> 11, -128, 127);
}

void YCCToRGB(int y, int cb, int cr, uint8_t* rgb)
{
    // Red and blue stay unclamped until green is worked out from them, since clamped values would
    // shift green. The green weights leave 111872 - 12673 - 33649 = 65550, close enough to 65536
    // that zero chroma gives green equal to y.
    const int r = (256 * y + 358 * cr) >> 8;
    const int b = (256 * y + 454 * cb) >> 8;
    const int g = (111872 * y - 12673 * b - 33649 * r) >> 16;
    rgb[0] = Clamp8(r);
    rgb[1] = Clamp8(g);
    rgb[2] = Clamp8(b);
}

// ---- CPixelPump ------------------------------------------------------------

CPixelPump::CPixelPump(int inBytes, int outBytes) : m_inBytes(inBytes), m_outBytes(outBytes)
{
    inputSize[0] = inBytes;
    outputSize[0] = outBytes;
}

TPumpStepResult CPixelPump::Step()
{
    int pixels = GetInputSize(0, 0) / m_inBytes;
    if (pixels == 0)
        return PSR_Wait;
    // Computed in 64 bits and capped at the largest multiple of m_outBytes an int holds, because
    // the output of a growing pump may exceed an int even when its input does not.
    const int want = static_cast<int>(std::min<long long>(1LL * pixels * m_outBytes, INT_MAX / m_outBytes * m_outBytes));
    // A pixel that does not grow is written over its own input.
    const int granted = m_outBytes <= m_inBytes ? GetAvailableOutputSpace(want, 0) : GetOutputSpace(0, want, 0);
    // The grant may be smaller than the request; pixels that do not fit stay in the input for a
    // later step.
    pixels = std::min(pixels, granted / m_outBytes);
    if (pixels == 0)
        return PSR_Wait;
    Convert(GetInputBuffer(0), GetOutputBuffer(0), pixels);
    ConsumeInput(0, pixels * m_inBytes);
    CommitOutput(0, pixels * m_outBytes);
    return PSR_Continue;
}

// In the conversions below every pixel is read whole before it is written:
// the output may lie over the input.

void CRGBToYCCPump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    for (int i = 0; i < pixels; ++i, in += 3, out += 3)
        StoreYCC(in[0], in[1], in[2], out);
}

void CReverseRGBToYCCPump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    for (int i = 0; i < pixels; ++i, in += 3, out += 3)
        StoreYCC(in[2], in[1], in[0], out);
}

void CYCCToRGBPump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    YCCToRGB(in, out, pixels, 0x80);
}

namespace {

// Flipping and then subtracting 128 maps both encodings to -128..127. With 0x80 the byte 0xFF
// becomes 0x7F and then -1; with 0 the byte 0x80 becomes 0.
void StoreRGB(int y, uint8_t cbByte, uint8_t crByte, uint8_t chromaFlip, uint8_t* out)
{
    ::YCCToRGB(y, (cbByte ^ chromaFlip) - 128, (crByte ^ chromaFlip) - 128, out);
}

void YCCToRGBScalar(const uint8_t* in, uint8_t* out, int pixels, uint8_t chromaFlip)
{
    for (int i = 0; i < pixels; ++i, in += 3, out += 3)
        StoreRGB(in[0], in[1], in[2], chromaFlip, out);
}

void YCCPlanesToRGBScalar(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int pixels,
                          uint8_t chromaFlip)
{
    for (int i = 0; i < pixels; ++i, out += 3)
        StoreRGB(y[i], cb[i], cr[i], chromaFlip, out);
}

#if defined(__x86_64__)

// Shuffle masks: byte i of the result is byte at[i] of the source, or 0.
struct CShuffles {
    int8_t at[3][3][16]; // [channel][part]
};

// Channel c of pixels 0..15 from the part-th 16 bytes of 48 bytes of pixels.
constexpr CShuffles Gathers()
{
    CShuffles m{};
    for (int c = 0; c < 3; ++c)
        for (int part = 0; part < 3; ++part)
            for (int i = 0; i < 16; ++i) {
                // Each wanted byte lies in exactly one part. The other two parts get -1, whose set
                // top bit makes the shuffle write 0, so ORing the three results rebuilds the
                // channel. For c = 1 and i = 5 it is byte 16, found at position 0 of part 1.
                const int at = 3 * i + c - 16 * part;
                m.at[c][part][i] = int8_t(at >= 0 && at < 16 ? at : -1);
            }
    return m;
}

// The part-th 16 bytes of 48 bytes of pixels, from channel c's 16 bytes.
constexpr CShuffles Scatters()
{
    CShuffles m{};
    for (int c = 0; c < 3; ++c)
        for (int part = 0; part < 3; ++part)
            for (int i = 0; i < 16; ++i) {
                // Output byte at belongs to channel at % 3 of pixel at / 3: part 1 begins with
                // byte 16, which is channel 1 of pixel 5.
                const int at = 16 * part + i;
                m.at[c][part][i] = int8_t(at % 3 == c ? at / 3 : -1);
            }
    return m;
}

constexpr CShuffles kGathers = Gathers();
constexpr CShuffles kScatters = Scatters();

// Lets the helpers use AVX2 even if the build does not enable it for the whole file; their callers
// must carry the same target for the inlining to work.
#define NOBJ_AVX2 __attribute__((target("avx2"), always_inline)) inline

NOBJ_AVX2 __m256i Mask(const int8_t* bytes)
{
    // The byte shuffle works within each 128-bit lane, so both lanes need the same mask.
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// Eight pixels a lane as 16-bit y, cb, cr; r, g, b unclamped.
NOBJ_AVX2 void Convert16(__m256i y, __m256i cb, __m256i cr, __m256i& r, __m256i& g, __m256i& b)
{
    // (358 cr) >> 8 is (179 cr) >> 7, and (454 cb) >> 8 is (227 cb) >> 7,
    // whose products fit 16 bits.
    const __m256i rc = _mm256_srai_epi16(_mm256_mullo_epi16(cr, _mm256_set1_epi16(179)), 7);
    // The largest product is 227 * 128 = 29056 in magnitude; the unreduced 454 would give 58112
    // and overflow.
    const __m256i bc = _mm256_srai_epi16(_mm256_mullo_epi16(cb, _mm256_set1_epi16(227)), 7);
    r = _mm256_add_epi16(y, rc);
    b = _mm256_add_epi16(y, bc);
    // With r = y + rc and b = y + bc, 111872 y - 12673 b - 33649 r is
    // 65536 y + 14 y - 12673 bc - 33649 rc.
    const __m256i yb = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(14)) | uint32_t(uint16_t(-12673)) << 16));
    // The factor -33649 does not fit 16 bits, so it is split into -32768 and -881, and rc is
    // paired with itself to meet both.
    const __m256i rr = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(-32768)) | uint32_t(uint16_t(-881)) << 16));
    const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(y, bc), yb),
                                         _mm256_madd_epi16(_mm256_unpacklo_epi16(rc, rc), rr));
    const __m256i high = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(y, bc), yb),
                                          _mm256_madd_epi16(_mm256_unpackhi_epi16(rc, rc), rr));
    // The 65536 y term is a whole multiple of the divisor, so y can be added after the shift
    // without changing the rounding. The pack puts the unpacklo and unpackhi halves back in pixel
    // order within each lane.
    g = _mm256_add_epi16(y, _mm256_packs_epi32(_mm256_srai_epi32(low, 16), _mm256_srai_epi32(high, 16)));
}

struct CMasks {
    __m256i gather[3][3];
    __m256i scatter[3][3];
};

NOBJ_AVX2 CMasks LoadMasks()
{
    CMasks m;
    for (int c = 0; c < 3; ++c)
        for (int part = 0; part < 3; ++part) {
            m.gather[c][part] = Mask(kGathers.at[c][part]);
            m.scatter[c][part] = Mask(kScatters.at[c][part]);
        }
    return m;
}

// 32 pixels of y and of chroma as byte ^ flip, 16 in each lane, to 96 bytes
// of R, G, B: every shuffle stays in its lane.
NOBJ_AVX2 void StoreRGB(__m256i y, __m256i cb, __m256i cr, uint8_t* out, const CMasks& m)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i offset = _mm256_set1_epi16(128);
    __m256i r[2], g[2], b[2];
    Convert16(_mm256_unpacklo_epi8(y, zero), _mm256_sub_epi16(_mm256_unpacklo_epi8(cb, zero), offset),
              _mm256_sub_epi16(_mm256_unpacklo_epi8(cr, zero), offset), r[0], g[0], b[0]);
    Convert16(_mm256_unpackhi_epi8(y, zero), _mm256_sub_epi16(_mm256_unpackhi_epi8(cb, zero), offset),
              _mm256_sub_epi16(_mm256_unpackhi_epi8(cr, zero), offset), r[1], g[1], b[1]);
    // Packing with unsigned saturation does the work of Clamp8 and rejoins the low and high halves
    // of each lane.
    const __m256i rgb[3] = {_mm256_packus_epi16(r[0], r[1]), _mm256_packus_epi16(g[0], g[1]),
                            _mm256_packus_epi16(b[0], b[1])};
    for (int k = 0; k < 3; ++k) {
        const __m256i part = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(rgb[0], m.scatter[0][k]),
                                                             _mm256_shuffle_epi8(rgb[1], m.scatter[1][k])),
                                             _mm256_shuffle_epi8(rgb[2], m.scatter[2][k]));
        // Each lane holds 16 pixels, or 48 output bytes, so the low lane fills the first 48 bytes
        // and the high lane the next 48.
        _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(out + 48 + 16 * k), reinterpret_cast<__m128i*>(out + 16 * k),
                             part);
    }
}

__attribute__((target("avx2"))) void YCCToRGBAvx2(const uint8_t* in, uint8_t* out, int pixels, uint8_t chromaFlip)
{
    const CMasks m = LoadMasks();
    const __m256i flip = _mm256_set1_epi8(char(chromaFlip));
    int done = 0;
    for (; done + 32 <= pixels; done += 32, in += 96, out += 96) {
        // All 96 bytes of a block are loaded before any are stored, which lets out equal in.
        __m256i parts[3];
        for (int k = 0; k < 3; ++k)
            parts[k] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + 48 + 16 * k),
                                           reinterpret_cast<const __m128i*>(in + 16 * k));
        __m256i channel[3];
        for (int c = 0; c < 3; ++c) {
            channel[c] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(parts[0], m.gather[c][0]),
                                                         _mm256_shuffle_epi8(parts[1], m.gather[c][1])),
                                         _mm256_shuffle_epi8(parts[2], m.gather[c][2]));
        }
        StoreRGB(channel[0], _mm256_xor_si256(channel[1], flip), _mm256_xor_si256(channel[2], flip), out, m);
    }
    // The pointers have moved past the finished blocks, leaving 0 to 31 pixels: of 70, 64 go
    // through the blocks and 6 remain here.
    YCCToRGBScalar(in, out, pixels - done, chromaFlip);
}

__attribute__((target("avx2"))) void YCCPlanesToRGBAvx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                                        uint8_t* out, int pixels, uint8_t chromaFlip)
{
    const CMasks m = LoadMasks();
    const __m256i flip = _mm256_set1_epi8(char(chromaFlip));
    int done = 0;
    for (; done + 32 <= pixels; done += 32, out += 96) {
        const __m256i ys = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + done));
        const __m256i cbs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cb + done));
        const __m256i crs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cr + done));
        StoreRGB(ys, _mm256_xor_si256(cbs, flip), _mm256_xor_si256(crs, flip), out, m);
    }
    YCCPlanesToRGBScalar(y + done, cb + done, cr + done, out, pixels - done, chromaFlip);
}

#undef NOBJ_AVX2

#endif

} // namespace

namespace {

bool HaveAvx2()
{
#if defined(__x86_64__)
    // The processor is queried on the first call only; the static keeps the answer.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

} // namespace

void YCCToRGB(const uint8_t* in, uint8_t* out, int pixels, uint8_t chromaFlip)
{
#if defined(__x86_64__)
    if (HaveAvx2()) {
        YCCToRGBAvx2(in, out, pixels, chromaFlip);
        return;
    }
#endif
    YCCToRGBScalar(in, out, pixels, chromaFlip);
}

void YCCPlanesToRGB(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int pixels,
                    uint8_t chromaFlip)
{
#if defined(__x86_64__)
    if (HaveAvx2()) {
        YCCPlanesToRGBAvx2(y, cb, cr, out, pixels, chromaFlip);
        return;
    }
#endif
    YCCPlanesToRGBScalar(y, cb, cr, out, pixels, chromaFlip);
}

void CYCCToGrayPump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    // Byte 3 * i is never behind byte i, so writing in place does not spoil unread input.
    for (int i = 0; i < pixels; ++i)
        out[i] = static_cast<uint8_t>(255 - in[3 * i]);
}

CGrayToYCCPump::CGrayToYCCPump() : CPixelPump(1, 3)
{
    expansion = 3;
}

void CGrayToYCCPump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    for (int i = 0; i < pixels; ++i, out += 3) {
        out[0] = static_cast<uint8_t>(255 - in[i]);
        out[1] = out[2] = 0;
    }
}

CColorMapToRGBPump::CColorMapToRGBPump(const uint8_t* palette, int entries)
    : CPixelPump(1, 3), m_palette(palette), m_entries(entries)
{
    NOBJ_ASSERT(palette != nullptr && entries >= 0);
    // A null palette leaves no entries, so every index takes the black branch in Convert and the
    // pointer is not read.
    if (!palette)
        m_entries = 0;
    expansion = 3;
}

void CColorMapToRGBPump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    for (int i = 0; i < pixels; ++i, out += 3) {
        const int index = in[i];
        if (index >= m_entries) {
            out[0] = out[1] = out[2] = 0;
            continue;
        }
        const uint8_t* entry = m_palette + 4 * index;
        out[0] = entry[2];
        out[1] = entry[1];
        out[2] = entry[0];
    }
}

CFromMaskToRGBPump::CFromMaskToRGBPump(int bitsPerPixel, uint32_t mask1, uint32_t mask2, uint32_t mask3)
    : CPixelPump(bitsPerPixel == 16 ? 2 : 4, 3), m_bytes(bitsPerPixel == 16 ? 2 : 4)
{
    NOBJ_ASSERT(bitsPerPixel == 16 || bitsPerPixel == 32);
    NOBJ_ASSERT((mask1 & mask2) == 0 && (mask1 & mask3) == 0 && (mask2 & mask3) == 0);
    inputAlignment[0] = m_bytes;
    // Two bytes growing to three need a factor of 2 once rounded up; four bytes shrink to three,
    // so 1 is enough.
    expansion = m_bytes == 2 ? 2 : 1;
    const uint32_t masks[3] = {mask1, mask2, mask3};
    const int bits = 8 * m_bytes;
    for (int k = 0; k < 3; ++k) {
        const uint32_t m = masks[k];
        int low = 0;
        // Finds the lowest run of set bits: 0x7C00 gives low 10 and width 5. A zero mask runs to
        // the end, giving low = bits and width 0.
        while (low < bits && !(m >> low & 1))
            ++low;
        int high = low;
        while (high < bits && (m >> high & 1))
            ++high;
        m_fields[k] = {m, low, high - low};
    }
}

void CFromMaskToRGBPump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    for (int i = 0; i < pixels; ++i, in += m_bytes, out += 3) {
        uint32_t p = in[0] | in[1] << 8;
        if (m_bytes == 4)
            p |= static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
        for (int k = 0; k < 3; ++k) {
            const CField& f = m_fields[k];
            // A zero mask in a 32-bit pixel has low = 32, a shift that needs the 64-bit operand,
            // and yields 0. Narrow fields move to the top of the byte with their low bits left
            // clear, so 31 in five bits gives 248.
            const uint64_t v = (static_cast<uint64_t>(p) & f.mask) >> f.low;
            // Fields wider than a byte keep their top eight bits.
            out[k] = static_cast<uint8_t>(f.width <= 8 ? v << (8 - f.width) : v >> (f.width - 8));
        }
    }
}

void CRGBToMask16Pump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    for (int i = 0; i < pixels; ++i, in += 3, out += 2) {
        // Each channel loses its low three bits: pure red gives 31 << 10 = 0x7C00, stored as 0x00,
        // 0x7C.
        const unsigned p = (in[0] >> 3) << 10 | (in[1] >> 3) << 5 | in[2] >> 3;
        out[0] = static_cast<uint8_t>(p);
        out[1] = static_cast<uint8_t>(p >> 8);
    }
}

void CInverseBrightnessPump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    for (int i = 0; i < pixels; ++i, in += 3, out += 3) {
        const uint8_t y = in[0], cb = in[1], cr = in[2];
        // Negation in 8-bit two's complement: -128 stays -128.
        out[0] = static_cast<uint8_t>(255 - y);
        // The byte is negated as a signed value: 5 becomes 0xFB, which reads as -5.
        out[1] = static_cast<uint8_t>(-cb);
        out[2] = static_cast<uint8_t>(-cr);
    }
}

void CInverseColorPump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    for (int i = 0; i < 3 * pixels; ++i)
        out[i] = static_cast<uint8_t>(255 - in[i]);
}

void CReverseRGBPump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    for (int i = 0; i < pixels; ++i, in += 3, out += 3) {
        const uint8_t a = in[0], b = in[1], c = in[2];
        out[0] = c;
        out[1] = b;
        out[2] = a;
    }
}

// ---- CColorMixerPump -------------------------------------------------------

CColorMixerPump::CColorMixerPump(int width) : m_width(width)
{
    NOBJ_ASSERT(width >= 1 && width <= INT_MAX / 3);
    inputSize[0] = outputSize[0] = 3 * std::max(width, 1);
}

TPumpStepResult CColorMixerPump::Step()
{
    const int line = 3 * m_width;
    // The output must not overlie the input here: writing the first pixel in place would overwrite
    // bytes 1 and 2 of the first plane before they are read.
    if (GetInputSize(0, 1) < line || GetOutputSpace(0, line, 1) < line)
        return PSR_Wait;
    const uint8_t* in = GetInputBuffer(0);
    uint8_t* out = GetOutputBuffer(0);
    for (int i = 0; i < m_width; ++i) {
        // For width 2 the input R0 R1 G0 G1 B0 B1 becomes R0 G0 B0 R1 G1 B1.
        out[3 * i] = in[i];
        out[3 * i + 1] = in[m_width + i];
        out[3 * i + 2] = in[2 * m_width + i];
    }
    ConsumeInput(0, line);
    CommitOutput(0, line);
    return PSR_Continue;
}
