#include "Jpeg2000Boxes.h"
#include "Jpeg2000Icc.h"

#include "ImageMessages.h"

#include "Exceptions.h"

#include <algorithm>

using NObj::CBaseFile;
using NObj::CUnicodeString;

namespace {

constexpr uint16_t kStartOfCodestream = 0xFF4F;
constexpr uint16_t kImageAndTileSize = 0xFF51;
// Tile numbers are 16-bit, 0..65534.
constexpr int64_t kMaxTiles = 65535;
constexpr int kMaxComponents = 16384;
constexpr int64_t kMaxIccProfileBytes = 16 * 1024 * 1024;

int64_t CeilDiv(int64_t a, int64_t b)
{
    return (a + b - 1) / b;
}

// A depth byte: bits - 1 in the low 7 bits, the sign in the high one.
int DepthBits(uint8_t depth)
{
    return (depth & 0x7F) + 1;
}

} // namespace

void RefuseJP2(const NObj::CError& error, const CUnicodeString& fileName)
{
    NObj::GenerateCheck(error, fileName.Ptr());
    NObj::ThrowFileException(NObj::CFileException::generic, fileName);
}

// ------------------------------------------------------------- boxes

uint64_t CJP2BoxReader::Read(int bytes)
{
    uint8_t b[8];
    if (m_stream.Read(b, bytes) < bytes)
        NObj::ThrowFileException(NObj::CFileException::endOfFile, m_name);
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | b[i];
    return value;
}

void CJP2BoxReader::ReadBytes(uint8_t* bytes, int count)
{
    if (m_stream.Read(bytes, count) < count)
        NObj::ThrowFileException(NObj::CFileException::endOfFile, m_name);
}

void CJP2BoxReader::Invalid() const
{
    RefuseJP2(ERR_IMG32_INVALID_IMAGE_FILE, m_name);
}

void CJP2BoxReader::NextBox(int64_t limit, uint32_t& type, int64_t& contentStart, int64_t& end)
{
    const int64_t start = Position();
    if (limit < start + 8)
        Invalid();
    uint64_t length = U32();
    type = U32();
    contentStart = start + 8;
    if (length == 1) {
        if (limit < start + 16)
            Invalid();
        length = Read(8);
        contentStart = start + 16;
    } else if (length == 0) {
        length = uint64_t(limit - start);
    }
    if (length < uint64_t(contentStart - start) || length > uint64_t(limit - start))
        Invalid();
    end = start + int64_t(length);
}

// ------------------------------------------------------------- code stream

int64_t CJ2KSize::Tiles() const
{
    return CeilDiv(int64_t(x1) - tileX0, tileWidth) * CeilDiv(int64_t(y1) - tileY0, tileHeight);
}

int64_t CJ2KSize::ComponentSamples(const CComponent& c) const
{
    return (CeilDiv(x1, c.dx) - CeilDiv(x0, c.dx)) * (CeilDiv(y1, c.dy) - CeilDiv(y0, c.dy));
}

CJ2KSize ReadJ2KSize(CJP2BoxReader& in)
{
    if (in.U16() != kStartOfCodestream || in.U16() != kImageAndTileSize)
        in.Invalid();
    const uint16_t length = in.U16();
    in.Skip(2); // the capabilities
    CJ2KSize s;
    s.x1 = in.U32();
    s.y1 = in.U32();
    s.x0 = in.U32();
    s.y0 = in.U32();
    s.tileWidth = in.U32();
    s.tileHeight = in.U32();
    s.tileX0 = in.U32();
    s.tileY0 = in.U32();
    const int components = in.U16();
    if (components < 1 || components > kMaxComponents || length != 38 + 3 * components)
        in.Invalid();
    // The image lies inside the first tile's column and row of the grid.
    if (s.x1 <= s.x0 || s.y1 <= s.y0 || s.tileWidth == 0 || s.tileHeight == 0 || s.tileX0 > s.x0 ||
        s.tileY0 > s.y0 || uint64_t(s.tileX0) + s.tileWidth <= s.x0 || uint64_t(s.tileY0) + s.tileHeight <= s.y0)
        in.Invalid();
    const int64_t across = CeilDiv(int64_t(s.x1) - s.tileX0, s.tileWidth);
    const int64_t down = CeilDiv(int64_t(s.y1) - s.tileY0, s.tileHeight);
    if (across > kMaxTiles || down > kMaxTiles || across * down > kMaxTiles)
        in.Invalid();
    s.components.resize(size_t(components));
    for (CJ2KSize::CComponent& c : s.components) {
        const uint8_t depth = in.U8();
        c.bits = DepthBits(depth);
        c.isSigned = (depth & 0x80) != 0;
        c.dx = in.U8();
        c.dy = in.U8();
        if (c.bits > 38 || c.dx == 0 || c.dy == 0)
            in.Invalid();
    }
    return s;
}

int64_t J2KDecodingBytes(const CJ2KSize& size)
{
    // Measured with OpenJPEG 2.5: about 5 bytes a sample whole, tiled or not;
    // a tile's records about 5 KB, a tile component's about 1 KB.
    constexpr int64_t kPerSample = 5, kPerTile = 6 * 1024, kPerTileComponent = 1536;
    int64_t samples = 0;
    for (const CJ2KSize::CComponent& c : size.components)
        samples += size.ComponentSamples(c);
    return samples * kPerSample + size.Tiles() * (kPerTile + int64_t(size.components.size()) * kPerTileComponent);
}

// ------------------------------------------------------------- colour boxes

bool ReadJP2ColourBox(CJP2BoxReader& in, uint32_t type, int64_t start, int64_t end, CJP2ColourBoxes& boxes)
{
    const int64_t size = end - start;
    if (type == JP2BoxType("colr")) {
        if (size < 3)
            in.Invalid();
        const int method = in.U8();
        in.Skip(2); // precedence and approximation
        // The first box of a method known here decides; later ones are alternatives.
        if (boxes.hasSpecification)
            return true;
        if (method == 1) {
            if (size < 7)
                in.Invalid();
            boxes.colourSpace = in.U32();
        } else if (method == 2 || method == 3) {
            // Profiles are kilobytes; a larger one is no profile.
            if (size - 3 > kMaxIccProfileBytes)
                in.Invalid();
            boxes.iccProfile.resize(size_t(size - 3));
            in.ReadBytes(boxes.iccProfile.data(), int(size - 3));
        } else {
            if (boxes.unknownMethod == 0)
                boxes.unknownMethod = method;
            return true;
        }
        boxes.hasSpecification = true;
        boxes.method = method;
        return true;
    }
    if (type == JP2BoxType("pclr")) {
        if (boxes.hasPalette || size < 3)
            in.Invalid();
        const int entries = in.U16();
        const int columns = in.U8();
        if (entries < 1 || entries > 1024 || columns < 1 || size < 3 + columns)
            in.Invalid();
        int64_t entryBytes = 0;
        for (int c = 0; c < columns; ++c) {
            const uint8_t depth = in.U8();
            boxes.paletteBits.push_back(DepthBits(depth));
            boxes.paletteSigned.push_back((depth & 0x80) != 0);
            if (boxes.paletteBits.back() > 38)
                in.Invalid();
            entryBytes += (boxes.paletteBits.back() + 7) / 8;
        }
        if (3 + columns + entries * entryBytes > size)
            in.Invalid();
        boxes.paletteValues.reserve(size_t(entries) * size_t(columns));
        for (int e = 0; e < entries; ++e)
            for (int c = 0; c < columns; ++c)
                boxes.paletteValues.push_back(uint32_t(in.Read((boxes.paletteBits[size_t(c)] + 7) / 8)));
        boxes.hasPalette = true;
        boxes.paletteEntries = entries;
        return true;
    }
    if (type == JP2BoxType("cmap")) {
        if (boxes.hasMapping || size % 4 != 0 || size == 0)
            in.Invalid();
        for (int64_t i = 0; i < size / 4; ++i) {
            CJP2ColourBoxes::CMapping m;
            m.component = in.U16();
            const int kind = in.U8();
            m.column = in.U8();
            if (kind > 1)
                in.Invalid();
            m.throughPalette = kind == 1;
            boxes.mappings.push_back(m);
        }
        boxes.hasMapping = true;
        return true;
    }
    if (type == JP2BoxType("cdef")) {
        if (!boxes.definitions.empty() || size < 2)
            in.Invalid();
        const int count = in.U16();
        if (count == 0 || size != 2 + 6 * int64_t(count))
            in.Invalid();
        for (int i = 0; i < count; ++i) {
            CJP2ColourBoxes::CDefinition d;
            d.channel = in.U16();
            d.type = in.U16();
            d.association = in.U16();
            boxes.definitions.push_back(d);
        }
        return true;
    }
    return false;
}

// ------------------------------------------------------------- colours

namespace {

// The channels before their definitions: the mapping's, else one per component.
std::vector<CJP2Channel> MappedChannels(const CJP2ColourBoxes& boxes, const CJ2KSize& size,
                                        const CUnicodeString& fileName)
{
    const int components = int(size.components.size());
    std::vector<CJP2Channel> channels;
    if (!boxes.hasMapping) {
        // A palette is reached through the mapping only.
        if (boxes.hasPalette)
            RefuseJP2(ERR_IMG32_INVALID_IMAGE_FILE, fileName);
        for (int c = 0; c < components; ++c)
            channels.push_back({c, -1});
        return channels;
    }
    const int columns = int(boxes.paletteBits.size());
    for (const CJP2ColourBoxes::CMapping& m : boxes.mappings) {
        if (m.component >= components || (m.throughPalette && (!boxes.hasPalette || m.column >= columns)))
            RefuseJP2(ERR_IMG32_INVALID_IMAGE_FILE, fileName);
        channels.push_back({m.component, m.throughPalette ? m.column : -1});
    }
    return channels;
}

// Three components of which the first has one step across and down and the
// second is subsampled across are Y, Cb, Cr to OpenJPEG's tools, whatever
// an enumerated colour space says, and so to us.
bool LooksLikeYcc(const CJ2KSize& size)
{
    if (size.components.size() != 3)
        return false;
    return size.components[0].dx == size.components[0].dy && size.components[1].dx != 1;
}

// Whether the Y, Cb, Cr channels are unsigned and sampled 4:4:4, 4:2:2 or
// 4:2:0, the samplings OpenJPEG's tools turn into R, G, B themselves.
bool ConvertibleYcc(const std::vector<CJP2Channel>& channels, const CJ2KSize& size)
{
    if (channels.size() != 3)
        return false;
    const CJ2KSize::CComponent& y = size.components[size_t(channels[0].component)];
    const CJ2KSize::CComponent& cb = size.components[size_t(channels[1].component)];
    const CJ2KSize::CComponent& cr = size.components[size_t(channels[2].component)];
    for (const CJ2KSize::CComponent* c : {&y, &cb, &cr})
        if (c->isSigned)
            return false;
    if (y.dx != 1 || y.dy != 1 || cb.dx != cr.dx || cb.dy != cr.dy)
        return false;
    return (cb.dx == 1 && cb.dy == 1) || (cb.dx == 2 && (cb.dy == 1 || cb.dy == 2));
}

} // namespace

CJP2Colour ResolveJP2Colour(const CJP2ColourBoxes& boxes, const CJ2KSize& size, const CUnicodeString& fileName)
{
    const std::vector<CJP2Channel> channels = MappedChannels(boxes, size, fileName);
    CJP2Colour colour;
    const int available = int(channels.size());
    int colours = available >= 3 ? 3 : 1;
    if (!boxes.hasSpecification) {
        if (boxes.unknownMethod != 0)
            RaiseUnsupportedFeature(fileName, MSG_IMG32_FEATURE_COLOUR_METHOD, boxes.unknownMethod);
        colour.ycc = !boxes.hasPalette && LooksLikeYcc(size);
    } else if (boxes.method == 1) {
        switch (boxes.colourSpace) {
        case JCS2_sRGB:
            colours = 3;
            colour.ycc = !boxes.hasPalette && LooksLikeYcc(size);
            break;
        case JCS2_Greyscale:
            colours = 1;
            break;
        case JCS2_sYCC:
            colours = 3;
            colour.ycc = true;
            break;
        case JCS2_CMYK:
            RaiseUnsupportedFeature(fileName, MSG_IMG32_FEATURE_CMYK);
        case JCS2_CIELab:
            RaiseUnsupportedFeature(fileName, MSG_IMG32_FEATURE_CIELAB);
        default:
            RaiseUnsupportedFeature(fileName, MSG_IMG32_FEATURE_COLOUR_SPACE,
                                    int(std::min<uint32_t>(boxes.colourSpace, INT32_MAX)));
        }
    } else {
        switch (IccColourSpace(boxes.iccProfile)) {
        case 0:
            break;
        case kIccGrey:
            colours = 1;
            colour.iccProfile = boxes.iccProfile;
            colour.greyProfile = true;
            break;
        case kIccRgb:
            colours = 3;
            colour.ycc = !boxes.hasPalette && LooksLikeYcc(size);
            colour.iccProfile = boxes.iccProfile;
            break;
        case kIccCmyk:
            RaiseUnsupportedFeature(fileName, MSG_IMG32_FEATURE_CMYK);
        case kIccLab:
            RaiseUnsupportedFeature(fileName, MSG_IMG32_FEATURE_CIELAB);
        default:
            RaiseUnsupportedFeature(fileName, MSG_IMG32_FEATURE_COLOUR_SPACE,
                                    int(std::min<uint32_t>(IccColourSpace(boxes.iccProfile), INT32_MAX)));
        }
    }
    if (available < colours)
        RefuseJP2(ERR_IMG32_INVALID_IMAGE_FILE, fileName);

    // Colour k is the channel that the definitions associate with it, else
    // channel k.
    std::vector<int> order(static_cast<size_t>(colours));
    for (int k = 0; k < colours; ++k)
        order[size_t(k)] = k;
    for (const CJP2ColourBoxes::CDefinition& d : boxes.definitions) {
        if (d.channel >= available)
            RefuseJP2(ERR_IMG32_INVALID_IMAGE_FILE, fileName);
        if (d.type == 0 && d.association >= 1 && d.association <= colours)
            order[size_t(d.association - 1)] = d.channel;
    }

    // Only 8-bit samples are delivered.
    for (int k : order) {
        const CJP2Channel& channel = channels[size_t(k)];
        if (channel.paletteColumn < 0) {
            const int bits = size.components[size_t(channel.component)].bits;
            if (bits != 8)
                RaiseUnsupportedFeature(fileName, MSG_IMG32_FEATURE_SAMPLE_BITS, bits);
        } else if (boxes.paletteBits[size_t(channel.paletteColumn)] != 8) {
            RaiseUnsupportedFeature(fileName, MSG_IMG32_FEATURE_PALETTE_BITS,
                                    boxes.paletteBits[size_t(channel.paletteColumn)]);
        }
        colour.channels.push_back(channel);
    }
    colour.yccToRgb = colour.ycc && ConvertibleYcc(colour.channels, size);
    // OpenJPEG's tools apply a profile to components of one sampling only.
    if (colour.ycc && !colour.yccToRgb)
        colour.iccProfile.clear();
    if (boxes.hasPalette) {
        const int columns = int(boxes.paletteBits.size());
        colour.paletteEntries = boxes.paletteEntries;
        colour.paletteColumns = columns;
        colour.palette.resize(boxes.paletteValues.size());
        for (size_t i = 0; i < boxes.paletteValues.size(); ++i) {
            // Signed entries are shifted into 0..255 as signed samples are.
            const bool isSigned = boxes.paletteSigned[i % size_t(columns)];
            colour.palette[i] = uint8_t(boxes.paletteValues[i] + (isSigned ? 128 : 0));
        }
    }
    return colour;
}
