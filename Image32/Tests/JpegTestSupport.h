#pragma once
// Helpers of the JPEG tests: Debian's libjpeg tools and python3-pil as the
// independent decoders, the segments of a written stream, libjpeg's
// messages captured, and a stream that fails.

#include "ImageTestSupport.h"

#include "JpegLibrary.h"

#include "Exceptions.h"
#include "File.h"
#include "Reports.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace ImageTesting {

inline int Shell(const std::string& command)
{
    return std::system((command + " 2>/dev/null").c_str());
}

inline bool HaveJpegTools()
{
    static const bool have = Shell("command -v djpeg >/dev/null && command -v cjpeg >/dev/null") == 0 &&
                             Shell("/usr/bin/python3 -c 'import PIL'") == 0;
    return have;
}

inline TBytes Inverted(TBytes bytes)
{
    for (uint8_t& b : bytes)
        b = uint8_t(255 - b);
    return bytes;
}

// The samples of a binary PGM or PPM (maximum 255), header dropped.
inline TBytes PnmSamples(const TBytes& pnm)
{
    size_t at = 0;
    int fields = 0;
    while (fields < 4 && at < pnm.size()) {
        while (at < pnm.size() && std::isspace(pnm[at]))
            ++at;
        while (at < pnm.size() && !std::isspace(pnm[at]))
            ++at;
        ++fields;
    }
    return fields == 4 && at < pnm.size() ? TBytes(pnm.begin() + long(at) + 1, pnm.end()) : TBytes();
}

// djpeg's pixels: grey brightness, or R, G, B.
inline TBytes DjpegPixels(const std::filesystem::path& path)
{
    return PnmSamples(CommandOutput("djpeg -pnm '" + path.string() + "'"));
}

// python3-pil's Y, Cb, Cr straight from libjpeg, without colour conversion.
inline TBytes PilYcc(const std::filesystem::path& path)
{
    return CommandOutput("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                         "im.draft('YCbCr', im.size); sys.stdout.buffer.write(im.tobytes())\" '" +
                         path.string() + "'");
}

inline void WritePnm(const std::filesystem::path& path, int width, int height, int components, const TBytes& samples)
{
    const std::string header =
        std::string(components == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    TBytes bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    WriteBytes(path, bytes);
}

// What the markers in front of the first scan of a stream say.
struct CJpegSegments {
    int startMarkers = 0;
    int jfifHeaders = 0;
    // The first value of the first quantisation table.
    int firstQuantiser = -1;
    // Unit, x and y density of the JFIF header.
    std::tuple<int, int, int> density{-1, -1, -1};
    // Where the entropy-coded data begin.
    size_t scanData = 0;
};

inline CJpegSegments Segments(const TBytes& b, size_t at = 0)
{
    CJpegSegments s;
    while (at + 4 <= b.size() && b[at] == 0xFF) {
        const int marker = b[at + 1];
        if (marker == 0xD8) {
            ++s.startMarkers;
            at += 2;
            continue;
        }
        const size_t length = size_t(b[at + 2] << 8 | b[at + 3]);
        const uint8_t* p = b.data() + at + 4;
        if (marker == 0xE0 && length >= 14 && std::string(p, p + 5) == std::string("JFIF\0", 5)) {
            ++s.jfifHeaders;
            s.density = {p[7], p[8] << 8 | p[9], p[10] << 8 | p[11]};
        }
        if (marker == 0xDB && s.firstQuantiser < 0)
            s.firstQuantiser = p[1];
        at += 2 + length;
        if (marker == 0xDA) {
            s.scanData = at;
            break;
        }
    }
    return s;
}

inline std::vector<std::u16string>& CapturedJpegMessages()
{
    static std::vector<std::u16string> texts;
    return texts;
}

// Collects libjpeg's messages for its lifetime.
class CCapturedJpegMessages {
public:
    CCapturedJpegMessages()
    {
        CapturedJpegMessages().clear();
        SetJpegMessageOutput([](const char16_t* text) { CapturedJpegMessages().push_back(text); });
    }
    ~CCapturedJpegMessages() { SetJpegMessageOutput(nullptr); }
    const std::vector<std::u16string>& texts = CapturedJpegMessages();
};

// Reads give the first failAt bytes of data; any read after them, and every
// write, fails.
class CFailingFile : public NObj::CBaseFile {
public:
    CFailingFile(TBytes data, int failAt) : m_data(std::move(data)), m_failAt(failAt) {}
    NObj::CUnicodeString GetFileName() const override { return u"failing.jpg"; }
    int Read(void* buffer, int count) override
    {
        if (m_position >= m_failAt)
            NObj::ThrowFileException(NObj::CFileException::hardIO, GetFileName());
        const int n = std::min(count, std::min(m_failAt, int(m_data.size())) - m_position);
        std::memcpy(buffer, m_data.data() + m_position, size_t(n));
        m_position += n;
        return n;
    }
    void Write(const void*, int) override { NObj::ThrowFileException(NObj::CFileException::diskFull, GetFileName()); }
    int GetPosition() const override { return m_position; }
    int Seek(int offset, TSeekPosition from) override
    {
        m_position = from == begin ? offset : from == current ? m_position + offset : int(m_data.size()) + offset;
        return m_position;
    }
    void SetLength(int) override {}
    int GetLength() const override { return int(m_data.size()); }
    void Abort() override {}
    void Flush() override {}
    void Close() override {}

private:
    TBytes m_data;
    int m_failAt;
    int m_position = 0;
};

} // namespace ImageTesting
