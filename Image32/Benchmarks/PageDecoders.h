#pragma once
// One page file decoded from memory, by the library's read chain and by the
// library that wrote it: libtiff, libjpeg-turbo, libpng or OpenJPEG, each the
// way a program that only wants the pixels would call it.

#include "FormPages.h"

#include "FileObject.h"

#include <cstdint>
#include <vector>

namespace FormPages {

// The pixel format the library's chain delivers for the coding.
int OurPixelFormat(ECoding coding);

// The file as the library's file object in memory.
NObj::CPtr<CFileObject> MemoryFileOf(const std::vector<uint8_t>& file);

// Decodes the file through the library's read chain, as the pixel format of
// the coding; what comes out is passed to sink, which may be null. Returns
// the number of bytes delivered.
using TLinesSink = void (*)(const uint8_t* bytes, int count, void* context);
uint64_t DecodeWithOurs(ECoding coding, CFileObject* file, TLinesSink sink = nullptr, void* context = nullptr);

// Decodes the file through its own library into rows in the file's order of
// samples. Returns the number of bytes decoded.
uint64_t DecodeWithPeer(ECoding coding, const std::vector<uint8_t>& file);

// 1-bit rows coded as T.6 in a TIFF file in memory by the library's write
// chain; returns the file's size.
uint64_t WriteG4WithOurs(const std::vector<uint8_t>& bits);

// FNV-1a of what the library's chain delivers.
uint64_t HashOfOurs(ECoding coding, const std::vector<uint8_t>& file);

} // namespace FormPages
