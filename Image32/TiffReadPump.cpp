#include "TiffReadPump.h"

#include "CCITTPumps.h"
#include "ColorPumps.h"
#include "DiffPredictor.h"
#include "FormatConvertPump.h"
#include "GreyPumps.h"
#include "ImageFile.h"
#include "JpegFile.h"
#include "RLEPumps.h"
#include "StandardPumps.h"
#include "TiffImage.h"
#include "TiffJpeg.h"
#include "TiffLossless.h"
#include "TiffLzw.h"
#include "TiffStrips.h"
#include "TiffZip.h"

#include "ERRORS.h"

#include <memory>

using NObj::CBaseFile;

namespace {

bool IsGreyFormat(int pixelFormat)
{
    return pixelFormat >= PF_Gray2 && pixelFormat <= PF_Gray16;
}

// Swaps the bytes of every 16-bit sample: big-endian files to the library's
// low-byte-first order.
class CSwapWordsPump : public CPump {
public:
    CSwapWordsPump()
    {
        inputAlignment[0] = 2;
        outputAlignment[0] = 2;
    }

    TPumpStepResult Step() override
    {
        const int n = GetAvailableOutputSpace(GetInputSize(0, 2), 2);
        if (n == 0)
            return PSR_Wait;
        const uint8_t* in = GetInputBuffer(0);
        uint8_t* out = GetOutputBuffer(0);
        for (int i = 0; i < n; i += 2) {
            const uint8_t first = in[i];
            out[i] = in[i + 1];
            out[i + 1] = first;
        }
        ConsumeInput(0, n);
        CommitOutput(0, n);
        return PSR_Wait;
    }
};

} // namespace

CReadTiffPump::CReadTiffPump(CTiffImage* page, CBaseFile* stream, int pixelFormat, int firstRow, int rowCount,
                             bool invert)
    : m_page(page)
{
    NOBJ_ASSERT(page != nullptr && stream != nullptr);
    NOBJ_ASSERT(pixelFormat >= kFirstPixelFormat && pixelFormat <= kLastPixelFormat);
    addDecoder(stream, pixelFormat, firstRow, rowCount);
    if (page->bitsPerSample == 16 && page->isBigEndian)
        AddPump(new CSwapWordsPump);
    if (page->hasPredictor)
        AddPump(new CDiffPredictorReadPump(page));
    const int natural = addNaturalFormat(pixelFormat);
    const bool flip = invert ? page->photometric != TP_BlackIsZero : page->photometric == TP_BlackIsZero;
    if (natural != pixelFormat || flip)
        AddPump(new CFormatConvertPump(TPixelFormat(natural), TPixelFormat(pixelFormat), page->width,
                                       CImageResolution(page->xResolution, page->yResolution), flip));
}

void CReadTiffPump::addDecoder(CBaseFile* stream, int pixelFormat, int firstRow, int rowCount)
{
    CTiffImage* page = m_page;
    std::unique_ptr<CBaseFile> owned(stream);
    const bool ownStream = page->compression == TC_OldJpeg || page->compression == TC_Jpeg ||
                           page->compression == TC_Lossless;
    if (!ownStream) {
        NOBJ_ASSERT(!page->stripOffsets.empty());
        const int64_t total = int64_t(page->height) * page->RowBytes();
        AddPump(new CReadStrips(owned.release(), int(std::min<int64_t>(total, INT_MAX)), int(page->stripOffsets[0]),
                                page->fillOrder != 1));
    }
    // One entry per compression; the codecs not built in refuse the page.
    switch (page->compression) {
    case TC_None:
        AddPump(new CReadUnpacked(page, firstRow, rowCount));
        break;
    case TC_PackBits:
        AddPump(new CReadPackBits(page, firstRow, rowCount));
        break;
    case TC_CCITTHuffman:
        AddPump(new CReadCCITT(page, firstRow, rowCount));
        AddPump(new CRLEiToRLE(page->width));
        break;
    case TC_CCITTFax3:
    case TC_CCITTFax4:
        AddPump(new CReadCCITT4(page, firstRow, rowCount));
        AddPump(new CRLENormalizePump(page->width));
        break;
    case TC_LZW:
        AddPump(new CReadLZW(page, firstRow, rowCount));
        break;
    case TC_Deflate:
        AddPump(new CZipInTiffReadPump(page, firstRow, rowCount));
        break;
    case TC_OldJpeg:
    case TC_Jpeg:
        addJpegDecoder(owned.release(), firstRow, rowCount);
        break;
    case TC_Lossless: {
        // Grey from a colour page is its plane 0, Y, which is light where grey is dark.
        const bool grey = IsGreyFormat(pixelFormat);
        AddPump(new CTiffColorLosslessReadPump(page, owned.release(), firstRow, rowCount, grey));
        if (grey && page->samplesPerPixel == 3)
            AddPump(new CInvertPump(1));
        break;
    }
    default:
        NOBJ_ASSERT(!"compression the directory reader refuses");
        page->Unsupported();
    }
}

// The JPEG pumps read the page's strips themselves and deliver grey, R, G, B
// for photometric 2, or JPEG YCbCr for photometric 6.
void CReadTiffPump::addJpegDecoder(CBaseFile* stream, int firstRow, int rowCount)
{
    const CTiffImage& page = *m_page;
    if (page.compression == TC_OldJpeg)
        AddPump(new CTiffJpeg6ReadPump(page, stream, firstRow, rowCount));
    else
        AddPump(new CTiffJpeg7ReadPump(page, stream, firstRow, rowCount));
    if (page.samplesPerPixel == 3 && page.photometric == TP_YCbCr)
        AddPump(new CJpegToYCCPump);
    // Old-style grey pages are written inverted under a white-is-zero tag.
    if (page.compression == TC_OldJpeg && page.samplesPerPixel == 1 && page.photometric == TP_WhiteIsZero)
        AddPump(new CInvertPump(1));
}

int CReadTiffPump::addNaturalFormat(int pixelFormat)
{
    CTiffImage* page = m_page;
    const int bits = page->bitsPerSample;
    const int colorClass = page->GetColorClass();
    switch (page->compression) {
    case TC_CCITTHuffman:
    case TC_CCITTFax3:
    case TC_CCITTFax4:
        return PF_RLE;
    case TC_Lossless:
        if (colorClass == ccGrey)
            return GreyPixelFormat(bits);
        NOBJ_ASSERT(colorClass == ccColor && page->photometric == TP_YCbCr);
        return IsGreyFormat(pixelFormat) ? PF_Gray8 : PF_YCC;
    }
    if (colorClass == ccBlackWhite)
        return PF_BlackWhite;
    if (colorClass == ccGrey)
        return GreyPixelFormat(bits);
    switch (page->photometric) {
    case TP_RGB:
        if (bits == 16)
            AddPump(new CWordToBytePump);
        return PF_RGB;
    case TP_Palette:
        if (bits < 8)
            AddPump(new CUnpackGray(page->width, bits));
        AddPump(new CColorMapToRGBPump(page->palette.data(), 1 << bits));
        return PF_RGB;
    case TP_YCbCr:
        if (bits != 8)
            AddPump(new CWordToBytePump);
        return PF_YCC;
    }
    return 0;
}
