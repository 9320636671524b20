#include "ColorPumps.h"

#include "ERRORS.h"

#include <algorithm>
#include <climits>

namespace {

uint8_t Clamp8(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

int Signed(uint8_t b)
{
    return static_cast<int8_t>(b);
}

void StoreYCC(int r, int g, int b, uint8_t* out)
{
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
    cb = std::clamp((1155 * (b - y)) >> 11, -128, 127);
    cr = std::clamp((1465 * (r - y)) >> 11, -128, 127);
}

void YCCToRGB(int y, int cb, int cr, uint8_t* rgb)
{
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
    const int want = static_cast<int>(std::min<long long>(1LL * pixels * m_outBytes, INT_MAX / m_outBytes * m_outBytes));
    // A pixel that does not grow is written over its own input.
    const int granted = m_outBytes <= m_inBytes ? GetAvailableOutputSpace(want, 0) : GetOutputSpace(0, want, 0);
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
    for (int i = 0; i < pixels; ++i, in += 3, out += 3)
        YCCToRGB(in[0], Signed(in[1]), Signed(in[2]), out);
}

void CYCCToGrayPump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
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
    expansion = m_bytes == 2 ? 2 : 1;
    const uint32_t masks[3] = {mask1, mask2, mask3};
    const int bits = 8 * m_bytes;
    for (int k = 0; k < 3; ++k) {
        const uint32_t m = masks[k];
        int low = 0;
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
            const uint64_t v = (static_cast<uint64_t>(p) & f.mask) >> f.low;
            // Fields wider than a byte keep their top eight bits.
            out[k] = static_cast<uint8_t>(f.width <= 8 ? v << (8 - f.width) : v >> (f.width - 8));
        }
    }
}

void CRGBToMask16Pump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    for (int i = 0; i < pixels; ++i, in += 3, out += 2) {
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
    if (GetInputSize(0, 1) < line || GetOutputSpace(0, line, 1) < line)
        return PSR_Wait;
    const uint8_t* in = GetInputBuffer(0);
    uint8_t* out = GetOutputBuffer(0);
    for (int i = 0; i < m_width; ++i) {
        out[3 * i] = in[i];
        out[3 * i + 1] = in[m_width + i];
        out[3 * i + 2] = in[2 * m_width + i];
    }
    ConsumeInput(0, line);
    CommitOutput(0, line);
    return PSR_Continue;
}
