#pragma once
// The stream decoders: each decodes source [from, to) and appends the result
// to the target. They answer false for data that do not decode (a damaged
// Flate stream) and for a target that would grow beyond kMaxDecodedSize,
// which the caller reports as a damaged file; bytes that no encoder writes
// where they stand raise an internal error. "DecodeParms" is never read: no
// predictor is undone, and LZW's early change is always 1.

#include "PDFScanners.h"

// A few kilobytes of LZW or Flate data can stand for gigabytes; the data of
// one read are held to this.
constexpr int kMaxDecodedSize = 256 << 20;

// Groups of five characters "!" to "u" and "z" for four zeros, ended by
// "~>"; blanks are skipped anywhere before the end.
bool DecodeASCII85(const CPDFByteBuffer& source, CPDFByteBuffer& target, int from, int to);
// Codes most significant bit first, 9 to 12 bits, 256 clears the table, 257
// ends the data. A code beyond the table ends the data where it stands.
bool DecodeLZW(const CPDFByteBuffer& source, CPDFByteBuffer& target, int from, int to);
// The zlib format through zlib's inflate.
bool DecodeFlate(const CPDFByteBuffer& source, CPDFByteBuffer& target, int from, int to);
