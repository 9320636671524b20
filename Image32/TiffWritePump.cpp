#include "TiffWritePump.h"

#include "CCITTPumps.h"
#include "DiffPredictor.h"
#include "FilePumps.h"
#include "FormatConvertPump.h"
#include "TiffImage.h"
#include "GreyPumps.h"
#include "ImageFile.h"
#include "JpegFile.h"
#include "StandardPumps.h"
#include "TiffJpeg.h"
#include "TiffLossless.h"
#include "TiffStrips.h"
#include "TiffZip.h"

#include "ERRORS.h"

using NObj::CBaseFile;

namespace {

// The lines the encoder of the page's compression takes.
int EncoderFormat(const CTiffImage& page)
{
    const int colorClass = page.GetColorClass();
    const int bits = page.bitsPerSample;
    auto packed = [&]() {
        if (colorClass == ccBlackWhite && bits == 1)
            return int(PF_BlackWhite);
        if (colorClass == ccGrey && bits >= 2 && bits <= 8)
            return GreyPixelFormat(bits);
        NOBJ_ASSERT(colorClass == ccColor && bits == 8);
        return int(PF_RGB);
    };
    switch (page.compression) {
    case TC_None:
    case TC_Deflate:
        return packed();
    case TC_PackBits:
        NOBJ_ASSERT(colorClass != ccColor);
        return packed();
    case TC_CCITTHuffman:
    case TC_CCITTFax4:
        NOBJ_ASSERT(colorClass == ccBlackWhite && bits == 1);
        return PF_RLE;
    case TC_OldJpeg:
    case TC_Jpeg:
    case TC_Lossless:
        NOBJ_ASSERT(colorClass != ccBlackWhite && bits == 8);
        return colorClass == ccGrey ? PF_Gray8 : PF_YCC;
    }
    NOBJ_ASSERT(!"no TIFF writer for the compression");
    return 0;
}

} // namespace

CWriteTiffPump::CWriteTiffPump(CTiffImage* page, int inputFormat)
{
    NOBJ_ASSERT(page != nullptr && page->file != nullptr);
    NOBJ_ASSERT(inputFormat >= kFirstPixelFormat && inputFormat <= kLastPixelFormat);
    int target = EncoderFormat(*page);
    // R, G, B go to libjpeg as they are: it converts them as its own tools do.
    const bool rgbRows = page->compression == TC_Jpeg && target == PF_YCC && inputFormat == PF_RGB;
    if (rgbRows)
        target = PF_RGB;
    if (target != inputFormat)
        AddPump(new CFormatConvertPump(TPixelFormat(inputFormat), TPixelFormat(target), page->width,
                                       CImageResolution(page->xResolution, page->yResolution), false));
    if (page->hasPredictor)
        AddPump(new CDiffPredictorWritePump(page));

    // One entry per compression; the codecs not built in refuse the page.
    switch (page->compression) {
    case TC_None:
        AddPump(new CWriteUnpacked(page));
        break;
    case TC_PackBits:
        AddPump(new CWritePackBits(page));
        break;
    case TC_CCITTHuffman:
        AddPump(new CRLEToRLEi(page->width));
        AddPump(new CWriteCCITT(page));
        break;
    case TC_CCITTFax4:
        AddPump(new CWriteCCITT4(page));
        break;
    case TC_Deflate:
        AddPump(new CZipInTiffWritePump(page));
        break;
    case TC_OldJpeg:
    case TC_Jpeg:
        addJpegEncoder(*page, rgbRows);
        break;
    case TC_Lossless:
        AddPump(new CTiffColorLosslessWritePump(page));
        break;
    default:
        NOBJ_ASSERT(!"no TIFF writer for the compression");
        return;
    }
    if (page->compression != TC_OldJpeg && page->compression != TC_Jpeg) {
        page->file->Seek(0, CBaseFile::end);
        AddPump(new CWritePump(page->file));
    }
}

// The JPEG pumps take JPEG samples (grey inverted for old-style pages, JPEG
// YCbCr for colour) and write the strips and the directory themselves.
void CWriteTiffPump::addJpegEncoder(CTiffImage& page, bool rgbRows)
{
    const bool colour = page.samplesPerPixel == 3;
    const int quality = colour ? page.colourJpegQuality : page.greyJpegQuality;
    if (colour && !rgbRows)
        AddPump(new CYCCToJpegPump);
    if (page.compression == TC_OldJpeg) {
        if (!colour)
            AddPump(new CInvertPump(1));
        AddPump(new CTiffJpeg6WritePump(page, quality));
    } else {
        AddPump(new CTiffJpeg7WritePump(page, quality, rgbRows));
    }
}
