// A converter library whose answers the tests set: pages of a fixed pattern,
// delivered in chunks of the sizes asked for.

#include "FakeConverterScript.h"

#include "PDFToBmpConverter.h"

#include "ModuleStart.h"

#include <algorithm>
#include <cfenv>
#include <vector>

namespace {

CFakeConverterScript g_script;

struct CCounted {
    CCounted() { ++g_script.liveObjects; }
    ~CCounted() { --g_script.liveObjects; }
};

class CFakePage : public IPDFToBmpAPage {
public:
    CFakePage(int height, int components, int64_t chunk) : m_height(height), m_components(components), m_chunk(chunk)
    {
        const int rowBytes = (g_script.width * components + 3) / 4 * 4;
        for (int row = 0; row < height; ++row)
            for (int i = 0; i < rowBytes; ++i)
                m_pixels.push_back(i < g_script.width * components ? FakeSample(row, i) : 0);
    }
    NObj::CSize GetSize() override { return NObj::CSize(g_script.width, m_height); }
    void GetResolution(double* x, double* y) override
    {
        *x = g_script.xResolution;
        *y = g_script.yResolution;
    }
    void GetSampleLayout(int* bits, int* components) override
    {
        *bits = 8;
        *components = m_components;
    }
    int64_t GetChunkSize() override { return m_chunk; }
    int64_t GetTotalSize() override { return static_cast<int64_t>(m_pixels.size()); }
    void Start() override { m_next = 0; }
    void Read(uint8_t* target, int* count) override
    {
        *count = static_cast<int>(std::min<int64_t>(m_chunk, static_cast<int64_t>(m_pixels.size() - m_next)));
        std::copy_n(m_pixels.begin() + static_cast<std::ptrdiff_t>(m_next), *count, target);
        m_next += static_cast<size_t>(*count);
    }

private:
    CCounted m_counted;
    int m_height;
    int m_components;
    int64_t m_chunk;
    std::vector<uint8_t> m_pixels;
    size_t m_next = 0;
};

class CFakeDocument : public IPDFToBmpADocument {
public:
    NObj::CUnicodeString GetFileName() override { return NObj::CUnicodeString(g_script.fileName.c_str()); }
    int GetPageCount() override { return g_script.pageCount; }
    void GetPageResolution(int, bool native, double* x, double* y) override
    {
        g_script.lastNative = native;
        *x = g_script.xResolution;
        *y = g_script.yResolution;
    }
    IPDFToBmpAPage* GetPage(int, double, double, int mode, bool toFile) override
    {
        ++g_script.getPageCalls;
        const bool grey = mode == pmGrey;
        return new CFakePage(grey ? g_script.greyHeight : g_script.height, grey ? 1 : 3,
                             toFile ? g_script.fileChunk : g_script.memoryChunk);
    }
    void GetDocumentStrings(CPDFDocumentStrings& strings) override { strings = g_script.strings; }

private:
    CCounted m_counted;
};

class CFakeConverter : public IPDFToBmpAConverter {
public:
    IPDFToBmpADocument* OpenDocument(const NObj::CUnicodeString&, IPDFPasswordCallback*) override
    {
        return new CFakeDocument;
    }
    bool IsPDFFile(const NObj::CUnicodeString&) override { return true; }
    bool CanUnload() override { return g_script.liveObjects == 0; }
};

const NObj::CObjectClassRegistration<CFakeConverter> g_register(kConverterClassName);

} // namespace

extern "C" __attribute__((visibility("default"))) CFakeConverterScript* FakeConverterScript()
{
    return &g_script;
}

#ifndef FAKE_WITHOUT_INITIALIZE
extern "C" __attribute__((visibility("default"))) void InitializePdf2Bmp()
{
    ++g_script.initializeCalls;
    // The loader puts the caller's floating-point environment back.
    fesetround(FE_DOWNWARD);
}
#endif

extern "C" __attribute__((visibility("default"))) void DeinitializePdf2Bmp()
{
    ++g_script.deinitializeCalls;
}

NOBJ_MODULE_CALLBACKS(nullptr, nullptr);
