// JPEG 2000 files whose code stream promises far more than their JP2 header
// (8 x 6) or than the memory limit: the time and the peak memory the reader
// takes to refuse them, beside OpenJPEG reading the same code stream's main
// header and OpenJPEG decoding a whole one, in the same run. The whole code
// stream is 6000 x 6000 of grey: one of 30000 x 30000 would take OpenJPEG
// some 4 GB.

#include "PatternSource.h"

#include "FileObject.h"
#include "ImageFile.h"
#include "PipeLine.h"
#include "StandardPumps.h"

#include "Exceptions.h"

#include <benchmark/benchmark.h>
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// A JP2 file of grey written by the library.
TBytes Written(int width, int height)
{
    NObj::CPtr<CFileObject> file = CreateMemoryFileObject();
    {
        std::unique_ptr<CImageFile> image(CreateImageFileForWriting(file, PF_Gray8, IFF_JP2, IC_Default, width, height,
                                                                    DefaultResolution(), 8, 1));
        CPipeLine line;
        line.AddPipe(65536)->Attach(new CPatternSource(width, height))->Attach(image->CreateWritePump());
        line.Run();
    }
    std::unique_ptr<NObj::CBaseFile> stream(file->Open(fomRead));
    TBytes bytes(size_t(stream->GetLength()));
    stream->Read(bytes.data(), int(bytes.size()));
    return bytes;
}

// Big-endian 32-bit values written over bytes from at on.
void Put(TBytes& bytes, size_t at, std::initializer_list<uint32_t> values)
{
    for (uint32_t v : values) {
        for (int i = 0; i < 4; ++i)
            bytes[at++] = uint8_t(v >> (8 * (3 - i)));
    }
}

size_t Find(const TBytes& bytes, std::initializer_list<uint8_t> pattern)
{
    return size_t(std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) - bytes.begin());
}

// 8 x 6 grey whose code stream's size marker says side x side in tiles of
// tile x tile (0: one tile): its packets do not fill that, so OpenJPEG fails
// as soon as it decodes.
TBytes Outgrown(uint32_t side, uint32_t tile = 0)
{
    TBytes bytes = Written(8, 6);
    const size_t siz = Find(bytes, {0xFF, 0x51});
    Put(bytes, siz + 6, {side, side});
    Put(bytes, siz + 22, {tile ? tile : side, tile ? tile : side});
    return bytes;
}

// A whole code stream of side x side behind a JP2 header that says 8 x 6.
TBytes UnderDeclared(uint32_t side)
{
    TBytes bytes = Written(int(side), int(side));
    Put(bytes, Find(bytes, {'i', 'h', 'd', 'r'}) + 4, {6, 8});
    return bytes;
}

// The code stream alone, from its start-of-code-stream marker.
TBytes Codestream(const TBytes& jp2)
{
    for (size_t at = 0; at + 1 < jp2.size(); ++at)
        if (jp2[at] == 0xFF && jp2[at + 1] == 0x4F)
            return TBytes(jp2.begin() + long(at), jp2.end());
    return {};
}

long StatusKB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return 0;
}

// Runs body once for the counter of the peak memory it adds, then times it.
template <class F>
void Measure(benchmark::State& state, F&& body)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const long start = StatusKB("VmRSS");
    body();
    state.counters["peak_growth_kB"] = double(StatusKB("VmHWM") - start);
    for (auto _ : state)
        body();
}

void OurRefusal(benchmark::State& state, const TBytes& bytes)
{
    TBytes copy = bytes;
    NObj::CPtr<CFileObject> file = CreateMemoryFileObjectFromData(copy);
    Measure(state, [&] {
        try {
            delete OpenImageFileForReading(file, PF_Gray8, false);
            state.SkipWithError("the file was not refused");
        } catch (NObj::CCheckException* e) {
            e->Delete();
        }
    });
}

// OpenJPEG over bytes in memory.
struct CMemoryStream {
    const TBytes* bytes;
    size_t position = 0;
};

opj_stream_t* OpjStream(CMemoryStream& memory)
{
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_TRUE);
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_user_data_length(stream, memory.bytes->size());
    opj_stream_set_read_function(stream, [](void* buffer, OPJ_SIZE_T size, void* data) -> OPJ_SIZE_T {
        auto& m = *static_cast<CMemoryStream*>(data);
        const size_t n = std::min(size, m.bytes->size() - m.position);
        std::memcpy(buffer, m.bytes->data() + m.position, n);
        m.position += n;
        return n ? n : OPJ_SIZE_T(-1);
    });
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T n, void* data) -> OPJ_OFF_T {
        auto& m = *static_cast<CMemoryStream*>(data);
        m.position = std::min(m.bytes->size(), size_t(OPJ_OFF_T(m.position) + n));
        return n;
    });
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T n, void* data) -> OPJ_BOOL {
        static_cast<CMemoryStream*>(data)->position = size_t(n);
        return OPJ_TRUE;
    });
    return stream;
}

void OpenJpeg(benchmark::State& state, const TBytes& codestream, bool decode)
{
    Measure(state, [&] {
        CMemoryStream memory{&codestream};
        opj_stream_t* stream = OpjStream(memory);
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        opj_setup_decoder(codec, &parameters);
        opj_image_t* image = nullptr;
        if (opj_read_header(stream, codec, &image) && decode)
            opj_decode(codec, stream, image);
        opj_image_destroy(image);
        opj_destroy_codec(codec);
        opj_stream_destroy(stream);
    });
}

const TBytes& Big()
{
    static const TBytes bytes = Outgrown(30000);
    return bytes;
}

const TBytes& Medium()
{
    static const TBytes bytes = UnderDeclared(6000);
    return bytes;
}

void OursOutgrown30000(benchmark::State& state)
{
    OurRefusal(state, Big());
}

void OursBareCodestream30000(benchmark::State& state)
{
    static const TBytes bare = Codestream(Big());
    OurRefusal(state, bare);
}

void OpenJpegHeader30000(benchmark::State& state)
{
    static const TBytes bare = Codestream(Big());
    OpenJpeg(state, bare, false);
}

// 30000 x 30000 in tiles of 16 x 16: 3.5 million tiles, more than a code
// stream can number, each of which OpenJPEG would give its records.
void OursManyTiles30000(benchmark::State& state)
{
    static const TBytes bare = Codestream(Outgrown(30000, 16));
    OurRefusal(state, bare);
}

void OursUnderDeclared6000(benchmark::State& state)
{
    OurRefusal(state, Medium());
}

void OpenJpegDecode6000(benchmark::State& state)
{
    static const TBytes bare = Codestream(Medium());
    OpenJpeg(state, bare, true);
}

} // namespace

BENCHMARK(OursOutgrown30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursBareCodestream30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenJpegHeader30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursManyTiles30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursUnderDeclared6000)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenJpegDecode6000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
