#pragma once
// TIFF pages of pictures for the tests of prepared pages: written by the
// library's own writers, read back as pictures, and changed byte by byte
// where a test needs a record that no writer makes.

#include "PictureTestSupport.h"
#include "PixelFormats.h"

#include "FileObject.h"
#include "ImageFile.h"
#include "PipeLine.h"
#include "TiffFile.h"
#include "TiffLossless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace PreparedPageTesting {

using namespace PictureTesting;

struct CTag {
    int type;
    uint16_t tag;
    TBytes value;
    // Values of the type; for ASCII the text without its zero.
    int count;
};

inline CTag ShortTag(uint16_t tag, uint16_t value)
{
    return {TT_Short, tag, TBytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}, 1};
}

inline CTag BytesTag(uint16_t tag, const TBytes& value)
{
    return {TT_Opaque, tag, value, static_cast<int>(value.size())};
}

inline CTag TextTag(uint16_t tag, const std::string& text)
{
    return {TT_Ascii, tag, TBytes(text.begin(), text.end()), static_cast<int>(text.size())};
}

// The stream a writer of the format takes: run-length lines, 1-bit rows or the bytes.
inline TBytes StreamOf(const CPicture& p, int format)
{
    return format == 1 ? RunLengthLines(p) : format == 2 ? BitmapRows(p) : p.bytes;
}

// One page of the picture, as a new file or one more page. A page of the
// own lossless coding is written with its black-and-white layer.
inline void WritePage(CFileObject* file, const CPicture& p, int format, int compression,
                      const CImageResolution& resolution, bool append, const std::vector<CTag>& tags = {},
                      const CPicture* layer = nullptr)
{
    int bits = 0, samples = 0;
    GetPixelFormatSampleLayout(format, bits, samples);
    std::unique_ptr<CImageFile> writer((append ? CreateImageFileForAppend : CreateImageFileForWriting)(
        file, format, IFF_TIFF, compression, p.width, p.height, resolution, bits, samples));
    auto* tiff = static_cast<CTiffFile*>(writer.get());
    for (const CTag& t : tags)
        tiff->SetTag(t.type, t.tag, t.value.data(), t.count);
    CPump* pump = writer->CreateWritePump();
    TBytes lines;
    if (layer) {
        lines = RunLengthLines(*layer);
        FindPump<CTiffColorLosslessWritePump>(pump)->SetRLEInputBuffer(reinterpret_cast<const TRLEWord*>(lines.data()),
                                                                       static_cast<int>(lines.size() / 4));
    }
    CPipeLine line;
    line.AddPipe(0x80000)->Attach(new PipeTesting::CSourcePump(StreamOf(p, format), 1 << 20))->Attach(pump);
    ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
}

// The page's pixels in its own pixel format; run-length pages one byte a
// pixel, 1 for black. A lossless page decodes with its layer.
inline CPicture ReadPage(CImageFile& page, const CPicture* layer = nullptr)
{
    CPump* reading = page.CreateReadPump(0, 0);
    TBytes lines;
    if (layer) {
        lines = RunLengthLines(*layer);
        FindPump<CTiffColorLosslessReadPump>(reading)->SetRLEInputBuffer(reinterpret_cast<const TRLEWord*>(lines.data()),
                                                                         static_cast<int>(lines.size() / 4));
    }
    CPipeLine line;
    auto* sink = new PipeTesting::CSinkPump;
    line.AddPipe(0x80000)->Attach(reading)->Attach(sink);
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    if (page.pixelFormat == 1)
        return PictureOfLines(sink->received, page.width, page.height);
    return CPicture{page.width, page.height, SamplesOf(page.pixelFormat), sink->received};
}

inline TBytes BytesOf(CFileObject* file)
{
    return static_cast<CMemoryFileObject*>(file->GetImpl())->GetData();
}

inline NObj::CPtr<CFileObject> FileOf(TBytes bytes)
{
    return CreateMemoryFileObjectFromData(bytes);
}

inline uint32_t Get32(const TBytes& b, std::size_t at)
{
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}

inline void Put32(TBytes& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Where the first page's directory entry of the tag lies (little-endian
// files): its count at + 4, its value field at + 8.
inline std::size_t EntryOf(const TBytes& bytes, uint16_t tag)
{
    const std::size_t directory = Get32(bytes, 4);
    const int entries = bytes[directory] | bytes[directory + 1] << 8;
    for (int i = 0; i < entries; ++i) {
        const std::size_t at = directory + 2 + 12 * i;
        if ((bytes[at] | bytes[at + 1] << 8) == tag)
            return at;
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

} // namespace PreparedPageTesting
