#pragma once
// Deflate strips of TIFF pages (compression 8, also read for 32946): each strip
// is one zlib stream that starts at the strip's first byte.

#include "TiffStrips.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

// One zlib stream in either direction; its memory comes from the array allocator.
class CZipStream {
public:
    enum TDirection { zipInflate, zipDeflate };
    explicit CZipStream(TDirection direction) : m_direction(direction) {}
    ~CZipStream() { End(); }
    CZipStream(const CZipStream&) = delete;
    CZipStream& operator=(const CZipStream&) = delete;

    // False when zlib refuses to start.
    bool Begin();
    void End();
    bool IsActive() const { return m_active; }
    // One call of inflate (sync flush) or deflate (no flush or finish) from `in`
    // into `out`; the zlib result, with what was taken and made.
    int Run(const uint8_t* in, int inSize, uint8_t* out, int room, bool finish, int& taken, int& produced);

private:
    TDirection m_direction;
    z_stream m_stream{};
    bool m_active = false;
};

// The inflate side of a Deflate strip: whole 16-bit samples are delivered when
// the page has them, a lone last byte is held for the next call.
class CZipStripDecoder {
public:
    explicit CZipStripDecoder(bool wholeWords) : m_wholeWords(wholeWords) {}

    // Decodes from `in` into `out` (`room` bytes). `stripStarted`: bytes of the
    // current strip were taken before, so a new stream may not begin here.
    // False when the data are corrupt, or when nothing can progress.
    bool Decode(const uint8_t* in, int inSize, bool stripStarted, uint8_t* out, int room, int& taken,
                int& delivered);
    // The strip's rows are complete: whatever its stream still holds is not needed.
    void EndStrip();
    // A stream is under way, or a byte held for the next call.
    bool IsActive() const { return m_stream.IsActive() || m_hasHeldByte; }

private:
    CZipStream m_stream{CZipStream::zipInflate};
    bool m_wholeWords;
    uint8_t m_heldByte = 0;
    bool m_hasHeldByte = false;
};

// Deflate strips behind the strip reader: rows of the range in file layout.
// A strip whose bytes are all at hand is inflated in one call of libdeflate,
// as libtiff does; one it cannot inflate to exactly its rows goes through
// zlib as a stream, which decides what becomes of it.
class CZipInTiffReadPump : public CReadUnpacked {
public:
    CZipInTiffReadPump(CTiffImage* page, int firstRow, int rowCount);
    ~CZipInTiffReadPump() override;
    void Start() override;
    TPumpStepResult Step() override;
    void Close() override;

private:
    // Inflates the strip starting here into m_strip; false to go by zlib.
    bool inflateWholeStrip();
    TPumpStepResult deliverStripRow();

    CZipStripDecoder m_decoder;
    libdeflate_decompressor* m_whole = nullptr;
    std::vector<uint8_t> m_strip;
    // Rows of m_strip delivered, and how many it holds; 0 when empty.
    int m_stripRow = 0;
    int m_stripRows = 0;
};

// Deflate pages: one strip, one stream; a page of unknown height gets its
// height and strip length from the rows that came.
class CZipInTiffWritePump : public CWriteUnpacked {
public:
    explicit CZipInTiffWritePump(CTiffImage* page);
    TPumpStepResult Step() override;
    void Close() override;

private:
    TPumpStepResult Finish();

    int m_height;
    CZipStream m_stream{CZipStream::zipDeflate};
    // The strip's rows are complete and the stream is being finished.
    bool m_finishing = false;
    // The input ended: this is the last strip.
    bool m_finalStrip = false;
};
