#include "JpegLibrary.h"

#include "ColorPumps.h"
#include "ImageFile.h"
#include "ImageMessages.h"

#include "Exceptions.h"
#include "NimboObjects.h"
#include "Setup.h"
#include "ThreadData.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <jerror.h>
#include <jpegint.h>

using NObj::CBaseFile;
using NObj::CUnicodeString;
using NObj::rational;

const NObj::CError ERR_IMG32_INVALID_JPEG_FILE__PRIVATE_ERROR(u"ERR_IMG32_INVALID_JPEG_FILE__PRIVATE_ERROR", 0,
                                                             u"Invalid JPEG format. \r\nThis is a private error.");


namespace {

constexpr int kBufferSize = 32768;
constexpr int kDefaultMemoryLimitMB = 512;

NObj::CCacheSetup<int>& MemoryLimitSetting()
{
    static NObj::CCacheSetup<int> setting(u"Image\\Jpeg", u"MemoryLimit", kDefaultMemoryLimitMB,
                                          NObj::stUserApplication);
    return setting;
}

std::atomic<TJpegMessageOutput> g_messageOutput{nullptr};

void TraceMessage(const char16_t* text)
{
    NObj::Trace(u"%s\n", text);
}

CJpegSession* SessionOf(j_common_ptr info)
{
    return static_cast<CJpegSession*>(info->client_data);
}

// Nothing may leave a callback as an exception: a failure is dropped here.
void OutputMessage(j_common_ptr info)
{
    char buffer[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, buffer);
    try {
        const CUnicodeString text = SessionOf(info)->FileName() + u": " + CUnicodeString(buffer, 65001);
        const TJpegMessageOutput output = g_messageOutput.load();
        (output ? output : TraceMessage)(text.Ptr());
    } catch (NObj::CException* e) {
        e->Delete();
    } catch (...) {
    }
}

void ErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<CJpegErrorRecord*>(info->err)->jump, 1);
}

// ------------------------------------------------------------- source

struct CSourceRecord {
    jpeg_source_mgr pub;
    CBaseFile* stream;
    JOCTET* buffer;
    boolean startOfFile;
};

CSourceRecord* SourceOf(j_decompress_ptr info)
{
    return reinterpret_cast<CSourceRecord*>(info->src);
}

void InitSource(j_decompress_ptr info)
{
    SourceOf(info)->startOfFile = TRUE;
}

boolean FillInput(j_decompress_ptr info)
{
    CSourceRecord* source = SourceOf(info);
    int n = 0;
    bool failed = false;
    try {
        n = source->stream->Read(source->buffer, kBufferSize);
    } catch (...) {
        SessionOf(j_common_ptr(info))->KeepFailure(std::current_exception());
        failed = true;
    }
    if (failed)
        ERREXIT(info, JERR_FILE_READ);
    if (n <= 0) {
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        n = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = size_t(n);
    source->startOfFile = FALSE;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long n)
{
    if (n <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (n > long(source->bytes_in_buffer)) {
        n -= long(source->bytes_in_buffer);
        FillInput(info);
    }
    source->next_input_byte += n;
    source->bytes_in_buffer -= size_t(n);
}

void TermSource(j_decompress_ptr) {}

// ------------------------------------------------------------- destination

struct CDestinationRecord {
    jpeg_destination_mgr pub;
    CBaseFile* stream;
    JOCTET* buffer;
};

CDestinationRecord* DestinationOf(j_compress_ptr info)
{
    return reinterpret_cast<CDestinationRecord*>(info->dest);
}

void InitDestination(j_compress_ptr info)
{
    CDestinationRecord* destination = DestinationOf(info);
    destination->buffer =
        static_cast<JOCTET*>((*info->mem->alloc_small)(j_common_ptr(info), JPOOL_IMAGE, kBufferSize));
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kBufferSize;
}

void WriteOut(j_compress_ptr info, int count)
{
    CDestinationRecord* destination = DestinationOf(info);
    bool failed = false;
    try {
        if (count > 0)
            destination->stream->Write(destination->buffer, count);
    } catch (...) {
        SessionOf(j_common_ptr(info))->KeepFailure(std::current_exception());
        failed = true;
    }
    if (failed)
        ERREXIT(info, JERR_FILE_WRITE);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kBufferSize;
}

boolean EmptyOutput(j_compress_ptr info)
{
    WriteOut(info, kBufferSize);
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    WriteOut(info, kBufferSize - int(info->dest->free_in_buffer));
}

} // namespace

int JpegMemoryLimitMB()
{
    return MemoryLimitMB(MemoryLimitSetting, kDefaultMemoryLimitMB);
}

void SetJpegMemoryLimitMB(int megabytes)
{
    MemoryLimitSetting().Set(megabytes);
}

void SetJpegMessageOutput(TJpegMessageOutput output)
{
    g_messageOutput.store(output);
}

jpeg_error_mgr* InitJpegErrorHandler(CJpegErrorRecord& error)
{
    jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.output_message = OutputMessage;
    error.pub.trace_level = 0;
    return &error.pub;
}

void SetJpegSource(j_decompress_ptr info, CBaseFile* stream)
{
    if (info->src == nullptr) {
        auto* source = static_cast<CSourceRecord*>(
            (*info->mem->alloc_small)(j_common_ptr(info), JPOOL_PERMANENT, sizeof(CSourceRecord)));
        source->buffer =
            static_cast<JOCTET*>((*info->mem->alloc_small)(j_common_ptr(info), JPOOL_PERMANENT, kBufferSize));
        info->src = &source->pub;
    }
    CSourceRecord* source = SourceOf(info);
    source->pub.init_source = InitSource;
    source->pub.fill_input_buffer = FillInput;
    source->pub.skip_input_data = SkipInput;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermSource;
    source->pub.next_input_byte = nullptr;
    source->pub.bytes_in_buffer = 0;
    source->stream = stream;
    source->startOfFile = TRUE;
}

void SetJpegDestination(j_compress_ptr info, CBaseFile* stream)
{
    if (info->dest == nullptr)
        info->dest = static_cast<jpeg_destination_mgr*>(
            (*info->mem->alloc_small)(j_common_ptr(info), JPOOL_PERMANENT, sizeof(CDestinationRecord)));
    CDestinationRecord* destination = DestinationOf(info);
    destination->pub.init_destination = InitDestination;
    destination->pub.empty_output_buffer = EmptyOutput;
    destination->pub.term_destination = TermDestination;
    destination->stream = stream;
    destination->buffer = nullptr;
}

CImageResolution JfifResolution(int unit, int xDensity, int yDensity)
{
    switch (unit) {
    case 1:
        return {rational(xDensity), rational(yDensity)};
    case 2:
        return {rational(xDensity) * CentimetresPerInch(), rational(yDensity) * CentimetresPerInch()};
    default:
        return DefaultResolution();
    }
}

int WholeDpi(const rational& dpi)
{
    return int(std::clamp<int64_t>(dpi.Numerator() / dpi.Denominator(), 0, 65535));
}

bool IsJpegPrivateError(NObj::CException* e)
{
    auto* check = dynamic_cast<NObj::CCheckException*>(e);
    return check && &check->Error() == &ERR_IMG32_INVALID_JPEG_FILE__PRIVATE_ERROR;
}

void RaiseCorruptFile(const CUnicodeString& fileName)
{
    NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, fileName.Ptr());
}

// ------------------------------------------------------------- sessions

void CJpegSession::RaiseFailure()
{
    if (m_failure) {
        std::exception_ptr failure = m_failure;
        m_failure = nullptr;
        std::rethrow_exception(failure);
    }
    // What libjpeg would have spilled to a backing store.
    if (m_error.pub.msg_code == JERR_NO_BACKING_STORE || m_error.pub.msg_code == JERR_OUT_OF_MEMORY)
        NObj::GenerateCheck(ERR_IMG32_JPEG_MEMORY_LIMIT, m_fileName, NObj::UnicodeStr(m_memoryLimitMB));
    // Valid JPEG of kinds an 8-bit libjpeg does not decode; 12 bits is the
    // other precision of the DCT processes.
    if (m_error.pub.msg_code == JERR_BAD_PRECISION && m_error.pub.msg_parm.i[0] == 12)
        RaiseUnsupportedFeature(m_fileName, MSG_IMG32_FEATURE_JPEG_PRECISION, m_error.pub.msg_parm.i[0]);
    if (m_error.pub.msg_code == JERR_SOF_UNSUPPORTED)
        RaiseUnsupportedFeature(m_fileName, MSG_IMG32_FEATURE_JPEG_PROCESS);
    NObj::GenerateCheck(ERR_IMG32_INVALID_JPEG_FILE__PRIVATE_ERROR);
    // Where checks are shown instead of thrown the call still has to end.
    throw new NObj::CCheckException(ERR_IMG32_INVALID_JPEG_FILE__PRIVATE_ERROR, u"", u"", u"");
}

CJpegDecompressor::CJpegDecompressor()
{
    std::memset(&info, 0, sizeof info);
    info.err = InitJpegErrorHandler(m_error);
    info.client_data = this;
    m_memoryLimitMB = JpegMemoryLimitMB();
    try {
        Call([&] { jpeg_create_decompress(&info); });
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    info.mem->max_memory_to_use = long(m_memoryLimitMB) * 1024 * 1024;
}

CJpegDecompressor::~CJpegDecompressor()
{
    jpeg_destroy_decompress(&info);
}

void CJpegDecompressor::SetSource(CBaseFile* stream)
{
    m_fileName = stream->GetFileName();
    Call([&] { SetJpegSource(&info, stream); });
}

void CJpegDecompressor::DiscardInput()
{
    info.src->next_input_byte = nullptr;
    info.src->bytes_in_buffer = 0;
}

bool CJpegDecompressor::ReadHeader(bool requireImage)
{
    int result = JPEG_SUSPENDED;
    Call([&] { result = jpeg_read_header(&info, requireImage ? TRUE : FALSE); });
    return requireImage ? result == JPEG_HEADER_OK : result != JPEG_SUSPENDED;
}

bool CJpegDecompressor::SetRawOutput()
{
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        info.out_color_space = info.jpeg_color_space;
        return true;
    default:
        return false;
    }
}

void CJpegDecompressor::Start()
{
    Call([&] { jpeg_start_decompress(&info); });
}

namespace {

// libjpeg's colour stage for YCbCr out: the planes of each row as R, G, B.
void ConvertToLibraryRgb(j_decompress_ptr info, JSAMPIMAGE planes, JDIMENSION row, JSAMPARRAY output, int rows)
{
    for (int i = 0; i < rows; ++i, ++row)
        YCCPlanesToRGB(planes[0][row], planes[1][row], planes[2][row], output[i], int(info->output_width), 0);
}

} // namespace

void CJpegDecompressor::DeliverLibraryRgb()
{
    NOBJ_ASSERT(info.jpeg_color_space == JCS_YCbCr && info.out_color_space == JCS_YCbCr &&
                info.output_components == 3 && info.cconvert != nullptr);
    info.cconvert->color_convert = ConvertToLibraryRgb;
}

bool CJpegDecompressor::ReadRow(uint8_t* row)
{
    JDIMENSION rows = 0;
    JSAMPROW target[1] = {row};
    Call([&] { rows = jpeg_read_scanlines(&info, target, 1); });
    return rows == 1;
}

int CJpegDecompressor::ReadRows(uint8_t* first, int rowBytes, int count)
{
    constexpr int kBatch = 32;
    JSAMPROW rows[kBatch];
    int done = 0;
    while (done < count) {
        const int n = std::min(kBatch, count - done);
        for (int i = 0; i < n; ++i)
            rows[i] = first + size_t(done + i) * size_t(rowBytes);
        JDIMENSION got = 0;
        Call([&] { got = jpeg_read_scanlines(&info, rows, JDIMENSION(n)); });
        if (got == 0)
            break;
        done += int(got);
    }
    return done;
}

void CJpegDecompressor::Finish()
{
    if (info.output_scanline < info.output_height)
        jpeg_abort_decompress(&info);
    else
        Call([&] { jpeg_finish_decompress(&info); });
}

CJpegCompressor::CJpegCompressor()
{
    std::memset(&info, 0, sizeof info);
    info.err = InitJpegErrorHandler(m_error);
    info.client_data = this;
    try {
        Call([&] { jpeg_create_compress(&info); });
    } catch (...) {
        jpeg_destroy_compress(&info);
        throw;
    }
}

CJpegCompressor::~CJpegCompressor()
{
    jpeg_destroy_compress(&info);
}

void CJpegCompressor::SetDestination(CBaseFile* stream)
{
    m_fileName = stream->GetFileName();
    Call([&] { SetJpegDestination(&info, stream); });
}

void CJpegCompressor::SetParameters(int width, int height, int components, int xDpi, int yDpi, int quality,
                                    bool rgbRows)
{
    NOBJ_ASSERT(components == 1 || components == 3);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : rgbRows ? JCS_RGB : JCS_YCbCr;
    Call([&] {
        jpeg_set_defaults(&info);
        info.data_precision = 8;
        info.density_unit = 1;
        info.X_density = UINT16(std::clamp(xDpi, 0, 65535));
        info.Y_density = UINT16(std::clamp(yDpi, 0, 65535));
        jpeg_set_quality(&info, quality, TRUE);
    });
}

void CJpegCompressor::Start()
{
    Call([&] { jpeg_start_compress(&info, TRUE); });
}

void CJpegCompressor::WriteHeadersAndFlush()
{
    // Writing no row starts the pass: libjpeg writes the headers then.
    JSAMPLE none = 0;
    JSAMPROW rows[1] = {&none};
    Call([&] {
        jpeg_write_scanlines(&info, rows, 0);
        (*info.dest->term_destination)(&info);
    });
}

bool CJpegCompressor::WriteRow(const uint8_t* row)
{
    JSAMPROW rows[1] = {const_cast<JSAMPLE*>(row)};
    JDIMENSION written = 0;
    Call([&] { written = jpeg_write_scanlines(&info, rows, 1); });
    return written == 1;
}

void CJpegCompressor::Finish()
{
    Call([&] { jpeg_finish_compress(&info); });
}
