#pragma once
// Pixel streams into bitmaps and back: a whole bitmap or bands of 16 rows
// for a picture callback, the rows of a bitmap in memory, and bands handed
// to a caller who may draw on them before they flow on. Bitmap rows are
// bottom-up, padded to 4 bytes with zeros. Streams are in pixel format 2,
// 5, 9 or 11. Callbacks are called with the caller's manager current, so
// these pumps run inside the library's heap scope.

#include "Pixwell.h"
#include "Pump.h"

#include "ImageResolution.h"

#include "Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr int kBitmapBandRows = 16;

// (width × bits + 7) / 8.
int BitmapRowLength(int width, int bitsPerPixel);

// Holds at most one bitmap.
class CBitmapHolder {
public:
    // Into a full holder: an internal error.
    void Put(CDibBitmap* bitmap);
    // Empties the holder; the caller owns what it gets.
    CDibBitmap* Take();
    bool IsEmpty() const { return m_bitmap == nullptr; }

private:
    std::unique_ptr<CDibBitmap> m_bitmap;
};

// Rows of the depth into a whole bitmap (into the holder) and/or, in bands
// of 16 rows, to the callback.
class CBitmapPictureCallbackPump : public CPump {
public:
    CBitmapPictureCallbackPump(NObj::CSize size, int bitsPerPixel, const CImageResolution& resolution,
                               bool wantWholeBitmap, IGetPictureCallback* callback, CBitmapHolder* holder);
    void Start() override;
    TPumpStepResult Step() override;
    void Close() override;

private:
    void deliver(int first, int end);

    NObj::CSize m_size;
    int m_bits;
    int m_xDpi;
    int m_yDpi;
    bool m_whole;
    IGetPictureCallback* m_callback;
    CBitmapHolder* m_holder;
    int m_rowLength;
    int m_stride;
    CDibBitmap* m_bitmap = nullptr;
    std::vector<uint8_t> m_band;
    uint8_t* m_row = nullptr;
    int m_count = 0;
};

// The conversion of the stream's format, then the callback pump.
class CBitmapPicturePump : public CCompoundPump {
public:
    CBitmapPicturePump(int pixelFormat, NObj::CSize size, const CImageResolution& resolution, bool use16Bit,
                       bool wantWholeBitmap, IGetPictureCallback* callback, CBitmapHolder* holder);
};

// Padded rows into a buffer from its last row upwards; complete once the
// first buffer row is written.
class CReverseLinesToBufPump : public CPump {
public:
    CReverseLinesToBufPump(uint8_t* buffer, int stride, int height);
    void Start() override;
    TPumpStepResult Step() override;

private:
    uint8_t* m_buffer;
    int m_stride;
    int m_height;
    int m_written = 0;
};

class CBitmapInMemoryPump : public CCompoundPump {
public:
    CBitmapInMemoryPump(int pixelFormat, NObj::CSize size, bool use16Bit, uint8_t* buffer);
};

// Passes the stream through in bands of 16 rows, each drawn on by the callback.
class CBitmapModificationCallbackPump : public CPump {
public:
    CBitmapModificationCallbackPump(int bitsPerPixel, NObj::CSize size, IBitmapModificationCallback* callback);
    void Start() override;
    TPumpStepResult Step() override;

private:
    void modifyBand();

    int m_bits;
    NObj::CSize m_size;
    IBitmapModificationCallback* m_callback;
    int m_rowLength;
    int m_stride;
    std::vector<uint8_t> m_band;
    // Rows in the band, bottom-up at the buffer's end, and rows read so far.
    int m_inBand = 0;
    int m_read = 0;
    // The band was drawn on and waits for room at the output.
    bool m_modified = false;
};

class CBitmapModificationPump : public CCompoundPump {
public:
    CBitmapModificationPump(int pixelFormat, NObj::CSize size, IBitmapModificationCallback* callback);
};
