#pragma once
// Pictures of the converter path: a page rendering handed out from memory
// through the image library's callback, or written into a BMP file on first
// request.

#include "PDFConverterLibrary.h"
#include "PDFExtractor.h"
#include "PDFToBmpConverter.h"

#include "MemoryImage.h"

#include <vector>

// Delivers one rendering's chunks; starts the page when made.
class CPdf2BmpImageCallback : public IMemoryImageData {
public:
    explicit CPdf2BmpImageCallback(IPDFToBmpAPage* page);

    // A null block for a chunk size of 0.
    void GetNextData(const void*& data, int& count) override;
    int64_t GetChunkSize() override;
    int64_t GetTotalSize() override;
    // Every remaining chunk, one after another, until an empty one.
    void ReadAll(void* target) override;

private:
    NObj::CPtr<IPDFToBmpAPage> m_page;
    std::vector<uint8_t> m_buffer;
};

class CPDFImageAPDFL : public IPDFImage {
public:
    explicit CPDFImageAPDFL(IPDFToBmpAPage* page) : m_callback(page) {}

    NObj::CUnicodeString GetFileName() override { return NObj::CUnicodeString(); }
    IMemoryImageCallback* GetMemoryImage() override { return &m_callback; }

private:
    CConverterObjectCount m_counted;
    CPdf2BmpImageCallback m_callback;
};

class CPDFImageAPDFLFile : public IPDFImage {
public:
    explicit CPDFImageAPDFLFile(IPDFToBmpAPage* page) : m_page(page) {}
    // Deletes the file, if one was written; a failure is dropped.
    ~CPDFImageAPDFLFile() override;
    CPDFImageAPDFLFile(const CPDFImageAPDFLFile&) = delete;
    CPDFImageAPDFLFile& operator=(const CPDFImageAPDFLFile&) = delete;

    // Writes the rendering into a temporary BMP file named with "PDF" the
    // first time; later calls give the same path.
    NObj::CUnicodeString GetFileName() override;
    IMemoryImageCallback* GetMemoryImage() override { return nullptr; }

private:
    void write();

    CConverterObjectCount m_counted;
    NObj::CPtr<IPDFToBmpAPage> m_page;
    NObj::CUnicodeString m_fileName;
};

// Turns red-green-blue rows into the BMP's blue-green-red, chunk by chunk.
// The place within the row is carried from one chunk to the next, and the
// bytes of a pixel that a chunk cuts are held back until it is whole, so a
// chunk may end anywhere.
class CRowColourExchange {
public:
    // rowBytes: a row with its padding.
    CRowColourExchange(int width, int rowBytes) : m_pixelBytes(int64_t(width) * 3), m_rowBytes(rowBytes) {}
    // The bytes ready to be written after this chunk.
    const std::vector<uint8_t>& Take(const uint8_t* data, int count);
    // What is still held back (only when the picture ends inside a pixel).
    const std::vector<uint8_t>& Rest() { return m_held; }

private:
    int64_t m_pixelBytes;
    int64_t m_rowBytes;
    // Where the first held byte stands in its row.
    int64_t m_inRow = 0;
    std::vector<uint8_t> m_held;
    std::vector<uint8_t> m_ready;
};
