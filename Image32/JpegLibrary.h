#pragma once
// The pieces of libjpeg this library supplies itself (the error exit, a data
// source and a data destination on the library's streams) and the compressor
// and decompressor built on them. libjpeg is C: its errors leave it through
// longjmp, and only after it has returned are they raised as exceptions, so
// that no exception ever crosses its frames.

#include "ImageMessages.h"
#include "ImageResolution.h"

#include "Exceptions.h"
#include "File.h"
#include "Messages.h"
#include "UnicodeString.h"

#include <csetjmp>
#include <cstdio>
#include <exception>

#include <jpeglib.h>

// "Invalid JPEG format.": the error exit's exception, no parameters.
extern const NObj::CError ERR_IMG32_INVALID_JPEG_FILE__PRIVATE_ERROR;

// The memory libjpeg may take for one image, in megabytes: the setting
// "MemoryLimit" of the section "Image\Jpeg", 512 unless set, read once the
// library is initialised. libjpeg keeps a progressive file's coefficients
// whole; it has no backing store here, so a file that needs more than this
// is refused with ERR_IMG32_JPEG_MEMORY_LIMIT instead of growing without bound.
int JpegMemoryLimitMB();
void SetJpegMemoryLimitMB(int megabytes);

// Where libjpeg's messages go: its errors and its warnings about damaged data
// (a truncated file decodes with its missing rows filled, and says so here).
// Null restores the default, the foundation's trace output.
using TJpegMessageOutput = void (*)(const char16_t* text);
void SetJpegMessageOutput(TJpegMessageOutput output);

// libjpeg's standard error record, whose error exit jumps back to `jump`.
struct CJpegErrorRecord {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// The standard operations with the messages sent to the message output,
// trace level 0, and an error exit that jumps to error.jump.
jpeg_error_mgr* InitJpegErrorHandler(CJpegErrorRecord& error);

// What one compressor or decompressor shares with its callbacks, which reach
// it through the record's client_data.
class CJpegSession {
public:
    CJpegSession() = default;
    CJpegSession(const CJpegSession&) = delete;
    CJpegSession& operator=(const CJpegSession&) = delete;

    // Runs body, whose libjpeg calls may end in the error exit, and then
    // raises what stopped it: a stream failure a callback kept, else
    // ERR_IMG32_INVALID_JPEG_FILE__PRIVATE_ERROR. Body must hold nothing
    // that needs destroying: the jump skips its frame.
    template <class F>
    void Call(F&& body)
    {
        if (setjmp(m_error.jump) == 0) {
            body();
            return;
        }
        RaiseFailure();
    }

    // For callbacks, inside their catch: raised once libjpeg has returned.
    void KeepFailure(std::exception_ptr failure) { m_failure = failure; }
    // Names the file in libjpeg's messages.
    const NObj::CUnicodeString& FileName() const { return m_fileName; }

protected:
    [[noreturn]] void RaiseFailure();

    CJpegErrorRecord m_error;
    std::exception_ptr m_failure;
    NObj::CUnicodeString m_fileName;
    int m_memoryLimitMB = 0;
};

class CJpegDecompressor : public CJpegSession {
public:
    CJpegDecompressor();
    ~CJpegDecompressor();

    // Reads from stream, which stays the caller's; set once, kept for every
    // image read with this decompressor.
    void SetSource(NObj::CBaseFile* stream);
    // Drops what the source has buffered, before the stream is repositioned.
    void DiscardInput();
    // jpeg_read_header; false when the data ended before a complete header.
    bool ReadHeader(bool requireImage);
    // The output colour space that needs no conversion in libjpeg: grey,
    // YCbCr or RGB as the data are coded. Other spaces: false.
    bool SetRawOutput();
    void Start();
    // After Start, for Y, Cb, Cr data read as YCbCr: rows come as the
    // library's R, G, B, converted by libjpeg's colour stage in place of
    // its copy of the planes.
    void DeliverLibraryRgb();
    // One row into row; false when libjpeg gave none.
    bool ReadRow(uint8_t* row);
    // Up to count rows of rowBytes each from first on; the rows libjpeg gave.
    int ReadRows(uint8_t* first, int rowBytes, int count);
    // Reads to the end of the image, or drops the rest when not every row was read.
    void Finish();

    jpeg_decompress_struct info;
};

class CJpegCompressor : public CJpegSession {
public:
    CJpegCompressor();
    ~CJpegCompressor();

    // Writes to stream, which stays the caller's.
    void SetDestination(NObj::CBaseFile* stream);
    // Baseline, grey for 1 component and YCbCr for 3, density in dots per
    // inch. Rows of 3 components are YCbCr, or R, G, B that libjpeg turns
    // into YCbCr itself when rgbRows is set.
    void SetParameters(int width, int height, int components, int xDpi, int yDpi, int quality,
                       bool rgbRows = false);
    // jpeg_start_compress with all tables; the start-of-image marker and
    // the JFIF header are written here, once.
    void Start();
    // The tables, frame and scan headers, which libjpeg otherwise writes
    // with the first row, and then what the destination holds to the stream.
    void WriteHeadersAndFlush();
    // False when libjpeg took no row.
    bool WriteRow(const uint8_t* row);
    void Finish();

    jpeg_compress_struct info;
};

// Dots per inch of a JFIF density: unit 1 as it is, unit 2 (per centimetre)
// times 2.54, anything else the default 300.
CImageResolution JfifResolution(int unit, int xDensity, int yDensity);
// A resolution as whole dots per inch, the JFIF density of unit 1.
int WholeDpi(const NObj::rational& dpi);

// The decompressor's source: 32768-byte reads from the stream. When the
// stream ends the source warns and supplies an end-of-image marker, so that
// a truncated file decodes to its end.
void SetJpegSource(j_decompress_ptr info, NObj::CBaseFile* stream);
// The compressor's destination: 32768-byte writes to the stream.
void SetJpegDestination(j_compress_ptr info, NObj::CBaseFile* stream);

// Runs body; the error exit's exception becomes ERR_IMG32_INVALID_IMAGE_FILE
// with the file name, other exceptions pass.
void RaiseCorruptFile(const NObj::CUnicodeString& fileName);
bool IsJpegPrivateError(NObj::CException* e);

template <class F>
void TranslatingJpegError(const NObj::CUnicodeString& fileName, F&& body)
{
    try {
        body();
    } catch (NObj::CException* e) {
        if (!IsJpegPrivateError(e))
            throw;
        e->Delete();
        RaiseCorruptFile(fileName);
    }
}
