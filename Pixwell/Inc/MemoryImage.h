#pragma once
// Pictures that a caller hands to the image library from memory, block by
// block: the callback the library reads, and the richer source that the PDF
// library's rendered pages offer. Virtual operations are declared in the
// order of their slots.

#include <cstdint>

// Hands out an image's bytes block by block; a count of 0 ends them. A block
// stays valid until the next call.
class IMemoryImageCallback {
public:
    virtual ~IMemoryImageCallback() = default;
    // Not called by the library.
    virtual int Reserved() { return 0; }
    virtual void GetNextData(const void*& data, int& count) = 0;
};

// A rendered picture: GetNextData gives its next chunk. The library streams
// the picture when a chunk is smaller than the whole, and otherwise takes the
// whole picture at once through ReadAll.
class IMemoryImageData : public IMemoryImageCallback {
public:
    // Bytes of one chunk.
    virtual int64_t GetChunkSize() = 0;
    // Bytes of the whole picture.
    virtual int64_t GetTotalSize() = 0;
    // Copies everything not yet handed out into the caller's memory.
    virtual void ReadAll(void* target) = 0;
};
