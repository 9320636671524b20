#pragma once
// Ten A4 form pages at 300 dpi (2480 x 3508), drawn from a seed each: field
// boxes, cell combs, lines of text, a coloured heading and logo, and the
// light noise of a scan; and the files libtiff, libjpeg, libpng and OpenJPEG
// make of them, the inputs of the benchmarks that run the library against
// them. The files are made once and kept in a folder beside the program.

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace FormPages {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int kPages = 10;

enum class ECoding {
    G4,          // TIFF, T.6, one strip, 1 bit, white is 0
    LzwGrey,     // TIFF, LZW, 8-bit grey, black is 0, libtiff's strips
    DeflateGrey, // TIFF, Deflate with the horizontal predictor, as LzwGrey
    JpegColour,  // JFIF, baseline, quality 75, 4:2:0
    Png,         // 8-bit R, G, B, libpng's default filters and level
    Jpeg2000,    // JP2, 9/7 wavelet at a twentieth of the size, one layer
};
constexpr ECoding kCodings[] = {ECoding::G4,         ECoding::LzwGrey, ECoding::DeflateGrey,
                                ECoding::JpegColour, ECoding::Png,     ECoding::Jpeg2000};

const char* Name(ECoding coding);

// Rows of the page: bits 1 (1 = black, first pixel in the top bit, rows of
// (width + 7) / 8 bytes), 8 (grey, 0 = black) or 24 (R, G, B).
std::vector<uint8_t> PagePixels(int page, int bits);

// The file of the page in that coding, made by its library.
const std::vector<uint8_t>& PageFile(int page, ECoding coding);

// A TIFF file of 1-bit rows (as PagePixels gives them) in T.6, one strip,
// written by libtiff.
std::vector<uint8_t> WriteG4Tiff(const std::vector<uint8_t>& bits);

// A TIFF file in memory for libtiff: reading maps the bytes, writing grows them.
struct CTiffMemory {
    std::vector<uint8_t>* bytes;
    uint64_t position = 0;
};
TIFF* OpenTiffMemory(CTiffMemory& file, const char* mode);

// The folder the files are kept in: PAPERLY_BENCHMARK_INPUTS, else "inputs"
// beside the program.
std::string InputFolder();

} // namespace FormPages
