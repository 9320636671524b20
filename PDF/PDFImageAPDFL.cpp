#include "PDFImageAPDFL.h"

#include "PDFMessages.h"

#include "BmpFile.h"

#include "Exceptions.h"
#include "File.h"
#include "LibraryMessages.h"
#include "TempFile.h"

#include <algorithm>
#include <cstring>

using NObj::CUnicodeString;

namespace {

// A converter page must hand out no more than it announced.
void CheckChunk(int count, int64_t chunkSize, int64_t passed, int64_t total)
{
    PDF_REQUIRE(count >= 0 && count <= chunkSize && passed + count <= total);
}

// Dots per inch as hundredths, rounded towards zero.
NObj::rational Hundredths(double dpi)
{
    PDF_REQUIRE(dpi > 0);
    if (!(dpi * 100 < 9.0e18))
        ThrowPDFCheck(NObj::ERR_RATIONAL_OVERFLOW, CUnicodeString());
    return NObj::rational(static_cast<int64_t>(dpi * 100), 100);
}

} // namespace

CPdf2BmpImageCallback::CPdf2BmpImageCallback(IPDFToBmpAPage* page) : m_page(page)
{
    m_page->Start();
}

void CPdf2BmpImageCallback::GetNextData(const void*& data, int& count)
{
    const int64_t chunkSize = m_page->GetChunkSize();
    m_buffer.resize(static_cast<size_t>(std::max<int64_t>(chunkSize, 0)));
    count = 0;
    m_page->Read(m_buffer.data(), &count);
    PDF_REQUIRE(count >= 0 && count <= chunkSize);
    data = chunkSize > 0 ? m_buffer.data() : nullptr;
}

int64_t CPdf2BmpImageCallback::GetChunkSize()
{
    return m_page->GetChunkSize();
}

int64_t CPdf2BmpImageCallback::GetTotalSize()
{
    return m_page->GetTotalSize();
}

void CPdf2BmpImageCallback::ReadAll(void* target)
{
    // The caller's memory holds the whole picture and no more.
    const int64_t total = m_page->GetTotalSize();
    auto* bytes = static_cast<uint8_t*>(target);
    int64_t passed = 0;
    while (true) {
        const void* data = nullptr;
        int count = 0;
        GetNextData(data, count);
        if (count == 0)
            return;
        PDF_REQUIRE(passed + count <= total);
        std::memcpy(bytes + passed, data, static_cast<size_t>(count));
        passed += count;
    }
}

const std::vector<uint8_t>& CRowColourExchange::Take(const uint8_t* data, int count)
{
    m_held.insert(m_held.end(), data, data + count);
    size_t done = 0;
    if (m_rowBytes <= 0 || m_pixelBytes > m_rowBytes) {
        done = m_held.size();
    } else {
        while (done < m_held.size()) {
            if (m_inRow < m_pixelBytes) {
                // A pixel cut by the chunk's end waits for the next chunk.
                if (m_held.size() - done < 3)
                    break;
                std::swap(m_held[done], m_held[done + 2]);
                done += 3;
                m_inRow += 3;
            } else {
                const size_t padding = std::min<size_t>(static_cast<size_t>(m_rowBytes - m_inRow),
                                                        m_held.size() - done);
                done += padding;
                m_inRow += static_cast<int64_t>(padding);
            }
            if (m_inRow == m_rowBytes)
                m_inRow = 0;
        }
    }
    m_ready.assign(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(done));
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(done));
    return m_ready;
}

CPDFImageAPDFLFile::~CPDFImageAPDFLFile()
{
    if (m_fileName.IsEmpty())
        return;
    try {
        NObj::TempFile::Delete(m_fileName);
    } catch (NObj::CException* e) {
        e->Delete();
    }
}

CUnicodeString CPDFImageAPDFLFile::GetFileName()
{
    if (m_fileName.IsEmpty())
        write();
    return m_fileName;
}

void CPDFImageAPDFLFile::write()
{
    const CUnicodeString name = NObj::TempFile::New(u"PDF");
    try {
        int bitsPerComponent = 0;
        int components = 0;
        m_page->GetSampleLayout(&bitsPerComponent, &components);
        const NObj::CSize size = m_page->GetSize();
        double x = 0;
        double y = 0;
        m_page->GetResolution(&x, &y);
        const CImageResolution resolution(Hundredths(x), Hundredths(y));
        // The chunks come top row first.
        CBmpHeader header(bitsPerComponent * components, size.cx, -size.cy, resolution);
        if (header.biBitCount == 8) {
            // Grey samples run from black to white.
            for (int i = 0; i < 256; ++i)
                std::fill_n(header.palette.begin() + 4 * i, 3, static_cast<uint8_t>(i));
        }
        NObj::CFile file(name, NObj::ofWrite | NObj::ofCreate | NObj::ofShareExclusive);
        header.Write(&file);

        const int64_t chunkSize = m_page->GetChunkSize();
        const int64_t total = m_page->GetTotalSize();
        std::vector<uint8_t> buffer(static_cast<size_t>(std::max<int64_t>(chunkSize, 0)));
        CRowColourExchange exchange(size.cx, header.Stride());
        m_page->Start();
        int64_t passed = 0;
        while (true) {
            int count = 0;
            m_page->Read(buffer.data(), &count);
            CheckChunk(count, chunkSize, passed, total);
            if (count == 0)
                break;
            passed += count;
            if (components == 3) {
                const std::vector<uint8_t>& ready = exchange.Take(buffer.data(), count);
                file.Write(ready.data(), static_cast<int>(ready.size()));
            } else {
                file.Write(buffer.data(), count);
            }
        }
        const std::vector<uint8_t>& rest = exchange.Rest();
        file.Write(rest.data(), static_cast<int>(rest.size()));
        file.Close();
    } catch (...) {
        try {
            NObj::TempFile::Delete(name);
        } catch (NObj::CException* e) {
            e->Delete();
        }
        throw;
    }
    m_fileName = name;
}
