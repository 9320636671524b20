// Compressed files: a 17-byte header (magic, CRC-16, length) and the LZHUF
// stream of the bytes.
#pragma once

#include "Lzhuf.h"

#include "StringExt.h"

#include <cstdint>

namespace Sysnote {

using NimboObjects::CStringExt;

constexpr std::uint8_t kCompressedMagic[9] = {'N', 'I', 'M', 'B', 'A', 'R', 0xDD, 0x88, 0xDD};
constexpr int kCompressedHeaderSize = 17;

// The codes of the file operations.
enum : int {
    czDone = 0,
    czBadSource = 1,
    czShortHeader = 2,
    czBadDestination = 3,
    czNotCompressed = 4,
    czBadCrc = 5,
    czDiskFullOrEnd = 6,
    czOtherError = 8,
};

// uncompressedLength: the bytes read (also what the header says);
// codeSize: the stream's bytes, the header not counted.
int CompressFile(const CStringExt& source, const CStringExt& destination, std::int64_t& uncompressedLength,
                 std::int64_t& codeSize, const TProgress& progress = {});
int DecompressFile(const CStringExt& source, const CStringExt& destination, const TProgress& progress = {});
int IsCompressedFile(const CStringExt& path);

} // namespace Sysnote
