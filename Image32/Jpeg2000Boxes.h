#pragma once
// What a JPEG 2000 file says of its image before anything is decoded: the
// boxes of a JP2 file, the code stream's size marker, the colours the boxes
// give the code stream's components, and the memory its decoding takes.

#include "File.h"
#include "Messages.h"
#include "UnicodeString.h"

#include <cstdint>
#include <vector>

constexpr uint32_t JP2BoxType(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}

// GenerateCheck returns when the failure was only shown: a reader must not
// go on with what it has.
[[noreturn]] void RefuseJP2(const NObj::CError& error, const NObj::CUnicodeString& fileName);

// Big-endian values read from a stream; a short read is the end-of-file
// exception with the file name.
class CJP2BoxReader {
public:
    explicit CJP2BoxReader(NObj::CBaseFile& stream) : m_stream(stream), m_name(stream.GetFileName()) {}

    uint64_t Read(int bytes);
    uint8_t U8() { return uint8_t(Read(1)); }
    uint16_t U16() { return uint16_t(Read(2)); }
    uint32_t U32() { return uint32_t(Read(4)); }
    void ReadBytes(uint8_t* bytes, int count);

    int64_t Position() const { return m_stream.GetPosition(); }
    int64_t Length() const { return m_stream.GetLength(); }
    void MoveTo(int64_t position) { m_stream.Seek(int(position), NObj::CBaseFile::begin); }
    void Skip(int bytes) { m_stream.Seek(bytes, NObj::CBaseFile::current); }
    const NObj::CUnicodeString& FileName() const { return m_name; }

    [[noreturn]] void Invalid() const;

    // The next box within [position, limit): its type and where its content
    // starts and ends. A length of 0 runs to the limit, 1 has a 64-bit length.
    void NextBox(int64_t limit, uint32_t& type, int64_t& contentStart, int64_t& end);

private:
    NObj::CBaseFile& m_stream;
    NObj::CUnicodeString m_name;
};

// The code stream's image and tile size marker: the image area on the
// reference grid, the tiles and each component's depth and subsampling.
struct CJ2KSize {
    struct CComponent {
        int bits = 0;
        bool isSigned = false;
        int dx = 1;
        int dy = 1;
    };

    int64_t Width() const { return int64_t(x1) - x0; }
    int64_t Height() const { return int64_t(y1) - y0; }
    int64_t Tiles() const;
    // The samples of a component: those of the grid points k × dx, l × dy
    // inside the image area.
    int64_t ComponentSamples(const CComponent& component) const;

    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t tileWidth = 0, tileHeight = 0, tileX0 = 0, tileY0 = 0;
    std::vector<CComponent> components;
};

// The start of a code stream and its size marker, read at the reader's
// position; anything the standard does not allow is corrupt.
CJ2KSize ReadJ2KSize(CJP2BoxReader& in);

// About the bytes OpenJPEG takes to decode the whole code stream: its samples
// twice over, as 32-bit numbers for the image and its tiles, and the records
// of every tile and tile component, which a tiny file can make many of.
int64_t J2KDecodingBytes(const CJ2KSize& size);

// The colour boxes of a JP2 header as they stand in the file.
struct CJP2ColourBoxes {
    // The first colour specification: its method (1 enumerated, 2 and 3 ICC
    // profiles) and, for method 1, its colour space.
    bool hasSpecification = false;
    int method = 0;
    uint32_t colourSpace = 0;
    // The ICC profile of methods 2 and 3.
    std::vector<uint8_t> iccProfile;
    // A method beyond 3, when no box of a known method came first.
    int unknownMethod = 0;

    // The palette: entries × columns values, each column with its depth.
    bool hasPalette = false;
    int paletteEntries = 0;
    std::vector<int> paletteBits;
    std::vector<bool> paletteSigned;
    std::vector<uint32_t> paletteValues;

    // Each channel from a component, as it is or through a palette column.
    struct CMapping {
        int component;
        bool throughPalette;
        int column;
    };
    bool hasMapping = false;
    std::vector<CMapping> mappings;

    // The channel definitions: type 0 colour, 1 and 2 opacity; association
    // the colour's number from 1, 0 the whole image.
    struct CDefinition {
        int channel;
        int type;
        int association;
    };
    std::vector<CDefinition> definitions;
};

// Reads a "colr", "pclr", "cmap" or "cdef" box whose content lies in
// [start, end); other types are left alone. False for another type.
bool ReadJP2ColourBox(CJP2BoxReader& in, uint32_t type, int64_t start, int64_t end, CJP2ColourBoxes& boxes);

// Enumerated colour spaces of the colour specification.
enum TJP2ColourSpace : uint32_t {
    JCS2_CMYK = 12,
    JCS2_CIELab = 14,
    JCS2_sRGB = 16,
    JCS2_Greyscale = 17,
    JCS2_sYCC = 18,
};

// One sample of the delivered pixels: a component of the code stream, as it
// is or as an index into a palette column.
struct CJP2Channel {
    int component = 0;
    int paletteColumn = -1;
};

// The samples that make the pixels of a page: one channel for grey, three
// for colour; with ycc the three are Y, Cb, Cr, with yccToRgb turned into
// R, G, B by the read pump as OpenJPEG's tools turn them.
struct CJP2Colour {
    std::vector<CJP2Channel> channels;
    bool ycc = false;
    bool yccToRgb = false;
    // A grey or RGB profile the samples are turned to sRGB through, as
    // OpenJPEG's tools apply it; a grey page is then delivered as colour.
    std::vector<uint8_t> iccProfile;
    bool greyProfile = false;
    int paletteEntries = 0;
    int paletteColumns = 0;
    // paletteEntries × paletteColumns 8-bit values, entry by entry.
    std::vector<uint8_t> palette;

    // The samples of a delivered pixel.
    int Samples() const { return greyProfile ? 3 : int(channels.size()); }
};

// The channels the boxes give the components, in the order of the colour
// space; without boxes (a bare code stream, or a file without them) grey of
// the first component or colour of the first three. Boxes that do not fit
// the code stream are corrupt; colour spaces and depths the library does not
// deliver, an ICC profile of CMYK or CIELab among them, are refused as
// unsupported. A profile that does not open is passed over, as OpenJPEG's
// tools pass it over.
CJP2Colour ResolveJP2Colour(const CJP2ColourBoxes& boxes, const CJ2KSize& size, const NObj::CUnicodeString& fileName);
