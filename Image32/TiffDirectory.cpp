// Reading and writing a TIFF page's directory.

#include "TiffImage.h"

#include "ImageMessages.h"

#include "ERRORS.h"
#include "ObjectErrors.h"

#include <algorithm>
#include <climits>

using NObj::CBaseFile;
using NObj::rational;

namespace {

constexpr uint32_t kMaxReadSide = 32511;

bool IsJpeg(int compression)
{
    return compression == TC_OldJpeg || compression == TC_Jpeg;
}

} // namespace

// ---- reading -----------------------------------------------------------------

void CTiffImage::ReadDirectory()
{
    bitsPerSample = 1;
    samplesPerPixel = 1;
    fillOrder = 1;
    t4Options = 0;
    isSubsidiary = false;
    jpegInterchangeOffset = jpegInterchangeLength = jpegTablesOffset = jpegTablesCount = 0;
    isPlanarSeparate = false;
    hasPredictor = false;
    palette.clear();
    stripOffsets.clear();
    stripByteCounts.clear();
    stripTableOffsets.clear();
    NOBJ_ASSERT(directoryOffset != 0);

    readEntries();
    readMarks();
    readSampleFormat();
    readSize();
    readResolution();
    readLayout();
    readStrips();
}

void CTiffImage::readEntries()
{
    if (directoryOffset < 8 || directoryOffset > file->GetLength())
        Corrupt();
    file->Seek(directoryOffset, CBaseFile::begin);
    const int count = ReadShort();
    if (count < 2)
        Corrupt();
    std::vector<uint8_t> directory(size_t(count) * 12 + 4);
    read(directory.data(), int(directory.size()));
    entries.clear();
    const uint8_t* cursor = directory.data();
    for (int i = 0; i < count; ++i) {
        CTiffEntry entry;
        if (entry.Decode(*this, cursor))
            AddEntry(entry);
    }
    nextLinkPosition = directoryOffset + 2 + 12 * count;
    nextDirectoryOffset = int32_t(ReadLong(cursor));
}

void CTiffImage::readMarks()
{
    if (integerOr(TAG_NewSubfileType, 0) & 5 || integerOr(TAG_SubfileType, 1) == 2)
        isSubsidiary = true;
    fillOrder = int32_t(integerOr(TAG_FillOrder, 1));
    if (fillOrder != 1 && fillOrder != 2)
        Unsupported();
    t4Options = int32_t(integerOr(TAG_T4Options, 0));
    if (t4Options & 2)
        Unsupported(MSG_IMG32_FEATURE_FAX_UNCOMPRESSED);
    if (integerOr(TAG_T6Options, 0) != 0)
        Unsupported(MSG_IMG32_FEATURE_FAX_UNCOMPRESSED);
    const uint32_t predictor = integerOr(TAG_Predictor, 1);
    if (predictor != 1 && predictor != 2)
        Unsupported(MSG_IMG32_FEATURE_PREDICTOR, int(std::min<uint32_t>(predictor, INT_MAX)));
    hasPredictor = predictor == 2;
    if (Entry(TAG_TileWidth) || Entry(TAG_TileOffsets))
        Unsupported(MSG_IMG32_FEATURE_TILED_PAGES);
}

// Only unsigned integers are read: float, signed or complex samples read as
// unsigned would be garbage.
void CTiffImage::readSampleFormat()
{
    const CTiffEntry* e = Entry(TAG_SampleFormat);
    if (!e)
        return;
    for (uint32_t format : e->GetIntegers(*this)) {
        switch (format) {
        case 1:
            continue;
        case 2:
            Unsupported(MSG_IMG32_FEATURE_SIGNED_SAMPLES);
        case 3:
            Unsupported(MSG_IMG32_FEATURE_FLOAT_SAMPLES);
        default:
            Unsupported(MSG_IMG32_FEATURE_SAMPLE_FORMAT, int(std::min<uint32_t>(format, INT_MAX)));
        }
    }
}

void CTiffImage::readSize()
{
    const CTiffEntry* w = Entry(TAG_ImageWidth);
    const CTiffEntry* h = Entry(TAG_ImageLength);
    if (!w || !h)
        Corrupt();
    const int32_t wv = int32_t(w->GetInteger(*this));
    const int32_t hv = int32_t(h->GetInteger(*this));
    if (wv <= 0 || hv <= 0)
        Corrupt();
    if (uint32_t(wv) > kMaxReadSide || uint32_t(hv) > kMaxReadSide)
        Unsupported();
    width = wv;
    height = hv;

    compression = int32_t(integerOr(TAG_Compression, TC_None));
    if (compression == TC_AdobeDeflate)
        compression = TC_Deflate;
    if (!((compression >= TC_None && compression <= TC_Deflate) || compression == TC_Lossless ||
          compression == TC_PackBits))
        Unsupported(MSG_IMG32_FEATURE_COMPRESSION, compression);
    photometric = int32_t(integerOr(TAG_Photometric, TP_WhiteIsZero));
    switch (photometric) {
    case TP_WhiteIsZero:
    case TP_BlackIsZero:
    case TP_RGB:
    case TP_Palette:
    case TP_YCbCr:
        break;
    case TP_Separated:
        Unsupported(MSG_IMG32_FEATURE_CMYK);
    case TP_CIELab:
    case TP_ICCLab:
    case TP_ITULab:
        Unsupported(MSG_IMG32_FEATURE_CIELAB);
    default:
        Unsupported(MSG_IMG32_FEATURE_PHOTOMETRIC, photometric);
    }
    // Unsigned: the TIFF default 2^32 - 1 means one strip.
    const uint32_t rows = integerOr(TAG_RowsPerStrip, uint32_t(height));
    if (rows == 0)
        Corrupt();
    rowsPerStrip = int32_t(std::min<uint32_t>(rows, uint32_t(height)));
}

void CTiffImage::readResolution()
{
    auto whole = [this](uint16_t tag) {
        const CTiffEntry* e = Entry(tag);
        if (!e)
            return rational(300);
        int32_t num, den;
        e->GetRational(*this, num, den);
        const int v = rational(num, den).Round();
        return v > 0 ? rational(v) : rational(300);
    };
    xResolution = whole(TAG_XResolution);
    yResolution = whole(TAG_YResolution);
    switch (integerOr(TAG_ResolutionUnit, 2)) {
    case 1:
        xResolution = yResolution = rational(300);
        break;
    case 2:
        break;
    case 3: {
        const rational inch(254, 100);
        xResolution = xResolution * inch;
        yResolution = yResolution * inch;
        if (xResolution <= rational(0) || yResolution <= rational(0))
            NObj::RaiseObjectError(ERR_IMG32_INCORRECT_RESOLUTION, FileName());
        xResolution = rational(xResolution.Round());
        yResolution = rational(yResolution.Round());
        break;
    }
    default:
        Unsupported();
    }
}

void CTiffImage::unsupportedBits(uint32_t bits) const
{
    // Samples of no size, or larger than any sample format, are damage.
    if (bits == 0 || bits > 64)
        Corrupt();
    Unsupported(MSG_IMG32_FEATURE_SAMPLE_BITS, int(bits));
}

void CTiffImage::readJpegPositions()
{
    if (compression == TC_OldJpeg) {
        const CTiffEntry* format = Entry(TAG_JpegInterchangeFormat);
        if (!format)
            Corrupt();
        jpegInterchangeOffset = int32_t(format->GetInteger(*this));
        jpegInterchangeLength = int32_t(integerOr(TAG_JpegInterchangeFormatLength, 0));
    } else if (compression == TC_Jpeg) {
        if (const CTiffEntry* tables = Entry(TAG_JpegTables)) {
            const uint32_t offset = tables->GetValueOffset();
            if (offset == 0)
                Corrupt();
            jpegTablesOffset = int32_t(offset);
            jpegTablesCount = int32_t(tables->count);
        }
    }
}

void CTiffImage::readLosslessTables(int count)
{
    const CTiffEntry* e = Entry(TAG_LosslessTables);
    if (!e)
        Corrupt();
    stripTableOffsets = e->GetIntegers(*this);
    if (stripTableOffsets.size() != size_t(count))
        Corrupt();
}

void CTiffImage::readPalette()
{
    const CTiffEntry* e = Entry(TAG_ColorMap);
    if (!e)
        Corrupt();
    const std::vector<uint32_t> map = e->GetIntegers(*this);
    const size_t entriesCount = size_t(1) << bitsPerSample;
    if (map.size() != 3 * entriesCount)
        Corrupt();
    palette.assign(4 * entriesCount, 0);
    for (size_t i = 0; i < entriesCount; ++i) {
        palette[4 * i + 0] = uint8_t(map[2 * entriesCount + i] >> 8);
        palette[4 * i + 1] = uint8_t(map[entriesCount + i] >> 8);
        palette[4 * i + 2] = uint8_t(map[i] >> 8);
    }
}

void CTiffImage::readLayout()
{
    // Strips per plane, for the tables of the lossless coding.
    const int strips = (height - 1) / rowsPerStrip + 1;
    // Bits per sample of colour pages: one value per sample, all equal, 8 or 16.
    auto colourBits = [this]() {
        const CTiffEntry* e = Entry(TAG_BitsPerSample);
        if (!e)
            Unsupported();
        const std::vector<uint32_t> bits = e->GetIntegers(*this);
        if (bits.size() != size_t(samplesPerPixel))
            Unsupported();
        if (std::adjacent_find(bits.begin(), bits.end(), std::not_equal_to<>()) != bits.end())
            Unsupported(MSG_IMG32_FEATURE_MIXED_SAMPLE_BITS);
        if (bits[0] != 8 && bits[0] != 16)
            unsupportedBits(bits[0]);
        return int32_t(bits[0]);
    };
    // Samples beyond those of the colour space, such as an alpha channel.
    auto onlySamples = [this](uint32_t samples, uint32_t wanted) {
        if (samples > wanted)
            Unsupported(MSG_IMG32_FEATURE_EXTRA_SAMPLES);
        if (samples != wanted)
            Unsupported();
    };
    const uint32_t planar = integerOr(TAG_PlanarConfiguration, 1);

    switch (photometric) {
    case TP_WhiteIsZero:
    case TP_BlackIsZero: {
        onlySamples(integerOr(TAG_SamplesPerPixel, 1), 1);
        const CTiffEntry* e = Entry(TAG_BitsPerSample);
        const uint32_t bits = e ? e->GetIntegers(*this)[0] : 1;
        if (!((bits >= 1 && bits <= 8) || bits == 16))
            unsupportedBits(bits);
        bitsPerSample = int32_t(bits);
        readJpegPositions();
        if (compression == TC_Lossless)
            readLosslessTables(strips);
        break;
    }
    case TP_RGB:
        onlySamples(integerOr(TAG_SamplesPerPixel, 3), 3);
        samplesPerPixel = 3;
        bitsPerSample = colourBits();
        readJpegPositions();
        break;
    case TP_Palette: {
        onlySamples(integerOr(TAG_SamplesPerPixel, 1), 1);
        if (compression == TC_Deflate)
            Unsupported(MSG_IMG32_FEATURE_PALETTE_DEFLATE);
        if (compression != TC_None && compression != TC_LZW && compression != TC_PackBits)
            Corrupt();
        const CTiffEntry* e = Entry(TAG_BitsPerSample);
        const uint32_t bits = e ? e->GetIntegers(*this)[0] : 1;
        // TIFF's palettes have 4 or 8 bits; 1 and 2 are a common extension.
        if (bits == 1 || bits == 2)
            Unsupported(MSG_IMG32_FEATURE_PALETTE_BITS, int(bits));
        if (bits != 4 && bits != 8)
            Corrupt();
        bitsPerSample = int32_t(bits);
        readPalette();
        break;
    }
    case TP_YCbCr: {
        const uint32_t samples = integerOr(TAG_SamplesPerPixel, 1);
        if (samples != 1)
            onlySamples(samples, 3);
        samplesPerPixel = int32_t(samples);
        // Foreign YCbCr strips are subsampled; only the JPEG and own lossless
        // codings deliver whole pixels.
        if (!IsJpeg(compression) && compression != TC_Lossless)
            Unsupported(MSG_IMG32_FEATURE_YCBCR_WITHOUT_JPEG);
        bitsPerSample = colourBits();
        readJpegPositions();
        if (compression == TC_Deflate && bitsPerSample == 16)
            Unsupported();
        if (compression == TC_Lossless) {
            if (samplesPerPixel == 3) {
                if (planar != 2)
                    Corrupt();
                isPlanarSeparate = true;
            }
            readLosslessTables(strips * (isPlanarSeparate ? samplesPerPixel : 1));
        }
        break;
    }
    }
    if (samplesPerPixel > 1 && planar == 2 && !isPlanarSeparate)
        Unsupported(MSG_IMG32_FEATURE_SEPARATE_PLANES);
    // The predictor is undone on 4- and 8-bit grey and 8-bit colour only.
    if (hasPredictor && bitsPerSample == 16 && (photometric == TP_WhiteIsZero || photometric == TP_BlackIsZero ||
                                                photometric == TP_RGB))
        Unsupported(MSG_IMG32_FEATURE_PREDICTOR_BITS, 16);
    const bool ccitt = compression >= TC_CCITTHuffman && compression <= TC_CCITTFax4;
    if (ccitt && (bitsPerSample != 1 || GetColorClass() != ccBlackWhite))
        Corrupt();
    // JPEG codes samples of 8 bits or more: a page of fewer says another coding.
    if (IsJpeg(compression) && bitsPerSample < 8)
        Corrupt();
    // The own lossless coding knows 8-bit grey and YCbCr pages only.
    if (compression == TC_Lossless && (bitsPerSample != 8 || (GetColorClass() != ccGrey && photometric != TP_YCbCr)))
        Corrupt();
}

void CTiffImage::readStrips()
{
    const int64_t perPlane = (height - 1) / rowsPerStrip + 1;
    const int64_t count = perPlane * (isPlanarSeparate ? samplesPerPixel : 1);
    const CTiffEntry* offsets = Entry(TAG_StripOffsets);
    if (!offsets)
        Corrupt();
    stripOffsets = offsets->GetIntegers(*this);
    if (int64_t(stripOffsets.size()) != count)
        Corrupt();

    const int64_t rowBytes = RowBytes();
    if (const CTiffEntry* counts = Entry(TAG_StripByteCounts)) {
        stripByteCounts = counts->GetIntegers(*this);
        if (int64_t(stripByteCounts.size()) != count)
            Corrupt();
    } else if (compression == TC_None) {
        stripByteCounts.assign(size_t(count), uint32_t(rowsPerStrip * rowBytes));
        stripByteCounts.back() = uint32_t(rowBytes * (height - int64_t(rowsPerStrip) * (count - 1)));
    } else {
        stripByteCounts.assign(size_t(count), kUnknownStripLength);
    }
    if (compression == TC_None)
        for (int64_t i = 0; i + 1 < count; ++i)
            if (int64_t(stripByteCounts[size_t(i)]) != rowsPerStrip * rowBytes)
                Corrupt();
}

// ---- writing -----------------------------------------------------------------

void CTiffImage::addStandardEntries()
{
    CTiffEntry e;
    auto addShort = [&](uint16_t tag, uint32_t v) {
        e.SetShort(tag, uint16_t(v));
        AddEntry(e);
    };
    auto addLong = [&](uint16_t tag, uint32_t v) {
        e.SetLong(tag, v);
        AddEntry(e);
    };
    auto addLongs = [&](uint16_t tag, const std::vector<uint32_t>& values) {
        e.SetLongArray(tag, values.data(), uint32_t(values.size()));
        AddEntry(e);
    };
    auto addBits = [&]() {
        NOBJ_ASSERT(bitsPerSample >= 1 && bitsPerSample <= 16);
        const std::vector<uint16_t> bits(static_cast<size_t>(samplesPerPixel), uint16_t(bitsPerSample));
        e.SetShortArray(TAG_BitsPerSample, bits.data(), uint32_t(bits.size()));
        AddEntry(e);
    };
    auto addJpegEntries = [&]() {
        if (compression != TC_OldJpeg)
            return;
        addShort(TAG_JpegProc, 1);
        addLong(TAG_JpegInterchangeFormat, uint32_t(jpegInterchangeOffset));
        addLong(TAG_JpegInterchangeFormatLength, uint32_t(jpegInterchangeLength));
        addShort(TAG_JpegRestartInterval, 0);
    };
    auto addLosslessTables = [&]() {
        if (compression != TC_Lossless)
            return;
        NOBJ_ASSERT(stripTableOffsets.size() == stripOffsets.size());
        addLongs(TAG_LosslessTables, stripTableOffsets);
    };

    addLong(TAG_ImageWidth, uint32_t(width));
    addLong(TAG_ImageLength, uint32_t(height));
    addShort(TAG_Compression, uint32_t(compression));
    addShort(TAG_Photometric, photometric == TP_BlackIsZero ? TP_WhiteIsZero : photometric);
    addLong(TAG_RowsPerStrip, uint32_t(rowsPerStrip));
    e.SetRational(TAG_XResolution, xResolution.Numerator32(), xResolution.Denominator32());
    AddEntry(e);
    e.SetRational(TAG_YResolution, yResolution.Numerator32(), yResolution.Denominator32());
    AddEntry(e);
    NOBJ_ASSERT(!stripOffsets.empty() && stripOffsets.size() == stripByteCounts.size());
    addLongs(TAG_StripOffsets, stripOffsets);
    addLongs(TAG_StripByteCounts, stripByteCounts);

    switch (photometric) {
    case TP_WhiteIsZero:
    case TP_BlackIsZero:
        addBits();
        addJpegEntries();
        addLosslessTables();
        if (hasPredictor) {
            NOBJ_ASSERT(bitsPerSample == 4 || bitsPerSample == 8);
            addShort(TAG_Predictor, 2);
        }
        break;
    case TP_RGB:
        NOBJ_ASSERT(samplesPerPixel == 3);
        addShort(TAG_SamplesPerPixel, 3);
        addBits();
        if (hasPredictor) {
            NOBJ_ASSERT(bitsPerSample == 8);
            addShort(TAG_Predictor, 2);
        }
        break;
    case TP_YCbCr:
        NOBJ_ASSERT(samplesPerPixel == 1 || samplesPerPixel == 3);
        addShort(TAG_SamplesPerPixel, uint32_t(samplesPerPixel));
        addBits();
        addJpegEntries();
        if (compression == TC_Lossless) {
            addShort(TAG_PlanarConfiguration, isPlanarSeparate ? 2 : 1);
            addLosslessTables();
        }
        break;
    default:
        NOBJ_ASSERT(!"palette pages are not written");
        break;
    }
}

void CTiffImage::WriteDirectory()
{
    NOBJ_ASSERT(file != nullptr);
    NOBJ_ASSERT(height != kUnknownHeight);
    const int p = file->Seek(0, CBaseFile::end);
    addStandardEntries();
    std::sort(entries.begin(), entries.end(),
              [](const CTiffEntry& a, const CTiffEntry& b) { return a.tag < b.tag; });

    std::vector<uint8_t> directory(2 + 12 * entries.size() + 4);
    uint8_t* cursor = directory.data();
    WriteShort(uint16_t(entries.size()), cursor);
    int32_t position = p + 2;
    for (CTiffEntry& entry : entries)
        entry.Encode(cursor, position);
    WriteLong(uint32_t(nextDirectoryOffset), cursor);
    file->Seek(p, CBaseFile::begin);
    file->Write(directory.data(), int(directory.size()));
    for (const CTiffEntry& entry : entries)
        entry.WriteValue(*this);

    directoryOffset = p;
    nextLinkPosition = p + 2 + 12 * int32_t(entries.size());
    // The chain reaches the new page only once all of it is in the file.
    file->Seek(linkPosition, CBaseFile::begin);
    WriteLong(uint32_t(p));
    file->Close();
}
