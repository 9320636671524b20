/*
 * Applies or removes TIFF horizontal differencing, one complete row per step. Start picks the row
 * function from the layout and must run before Step, which only waits while none is set. The row
 * functions begin each row with a previous value of zero, so rows do not depend on each other, and
 * they work modulo 256 or 16, which makes encoding and decoding exact inverses.
 */
#include "DiffPredictor.h"

#include "ImageMessages.h"
#include "TiffImage.h"

#include "ERRORS.h"
#include "Exceptions.h"

namespace {

// Every row starts afresh: its first sample is stored as it is. The output may
// lie over the input, a little lower, so each input byte is read before the
// byte below it is written.
template <int kDistance>
void DecodeBytes(const uint8_t* in, uint8_t* out, int bytes)
{
    // The running sums stay in registers rather than being read back.
    uint8_t sum[kDistance] = {};
    int k = 0;
    // Each channel has its own sum, so the RGB bytes 10, 20, 30, 5, 5, 5 decode to 10, 20, 30, 15,
    // 25, 35.
    for (; k + kDistance <= bytes; k += kDistance)
        for (int d = 0; d < kDistance; ++d)
            out[k + d] = sum[d] = static_cast<uint8_t>(sum[d] + in[k + d]);
    for (int d = 0; k < bytes; ++k, ++d)
        out[k] = static_cast<uint8_t>(sum[d] + in[k]);
}

template <int kDistance>
void EncodeBytes(const uint8_t* in, uint8_t* out, int bytes)
{
    uint8_t previous[kDistance] = {};
    for (int k = 0; k < bytes; ++k) {
        // Saved before the write, because out may be in and the next difference needs the original
        // sample.
        const uint8_t value = in[k];
        out[k] = static_cast<uint8_t>(value - previous[k % kDistance]);
        previous[k % kDistance] = value;
    }
}

void DecodeNibbles(const uint8_t* in, uint8_t* out, int bytes)
{
    unsigned previous = 0;
    for (int k = 0; k < bytes; ++k) {
        // The low nibble is the left sample, so it continues from the high nibble of the byte
        // before. The bytes 0x21, 0x0F decode to 0x31, 0x22.
        const unsigned low = (previous + in[k]) & 0x0F;
        const unsigned high = (low + (in[k] >> 4)) & 0x0F;
        out[k] = static_cast<uint8_t>(low | high << 4);
        previous = high;
    }
}

void EncodeNibbles(const uint8_t* in, uint8_t* out, int bytes)
{
    unsigned previous = 0;
    for (int k = 0; k < bytes; ++k) {
        const unsigned low = in[k] & 0x0F;
        const unsigned high = in[k] >> 4;
        out[k] = static_cast<uint8_t>(((low - previous) & 0x0F) | ((high - low) & 0x0F) << 4);
        previous = high;
    }
}

} // namespace

CDiffPredictorLayout CDiffPredictorLayout::Of(const CTiffImage& page)
{
    return {page.width, page.bitsPerSample, page.samplesPerPixel, page.photometric, page.isPlanarSeparate,
            page.FileName()};
}

CDiffPredictorPump::CDiffPredictorPump(const CDiffPredictorLayout& layout, bool decode)
    : m_layout(layout), m_decode(decode)
{
    NOBJ_ASSERT(layout.width > 0 && layout.bitsPerSample > 0 && layout.samplesPerPixel > 0);
    // The 64-bit product cannot overflow as an int one could, and a partly filled last byte counts
    // in full: five 4-bit samples take 3 bytes.
    m_rowBytes = static_cast<int>(
        (int64_t(layout.bitsPerSample) * layout.samplesPerPixel * layout.width + 7) / 8);
    inputSize[0] = m_rowBytes;
    outputSize[0] = m_rowBytes;
}

CDiffPredictorPump::TRowFunction CDiffPredictorPump::ChooseRowFunction() const
{
    const CDiffPredictorLayout& l = m_layout;
    const bool grey = l.photometric == 0 || l.photometric == 1;
    if (grey && l.samplesPerPixel == 1 && l.bitsPerSample == 8)
        return m_decode ? DecodeBytes<1> : EncodeBytes<1>;
    if (grey && l.samplesPerPixel == 1 && l.bitsPerSample == 4)
        return m_decode ? DecodeNibbles : EncodeNibbles;
    if (l.photometric == 2 && l.samplesPerPixel == 3 && l.bitsPerSample == 8 && !l.planarSeparate)
        return m_decode ? DecodeBytes<3> : EncodeBytes<3>;
    return nullptr;
}

void CDiffPredictorPump::Start()
{
    m_row = ChooseRowFunction();
    if (m_row)
        return;
    if (m_decode)
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, m_layout.fileName.Ptr());
    else
        NOBJ_ASSERT(!"no difference predictor for this layout");
}

TPumpStepResult CDiffPredictorPump::Step()
{
    // Rows are handled only whole, because the row functions keep no running values between calls.
    if (!m_row || GetInputSize(0, 0) < m_rowBytes || GetAvailableOutputSpace(m_rowBytes, 0) < m_rowBytes)
        return PSR_Wait;
    m_row(GetInputBuffer(0), GetOutputBuffer(0), m_rowBytes);
    ConsumeInput(0, m_rowBytes);
    CommitOutput(0, m_rowBytes);
    return PSR_Continue;
}
