#pragma once
// Pumps that bring a picture the caller holds in memory, or hands out
// through a callback, into a pixel stream, and check on the way that it is
// the picture described: bad run-length lines and a wrong line count are
// ERR_IMG_INVALID_MEMORY_IMAGE. Callbacks are called with the caller's
// memory manager current, so these pumps run inside the library's heap scope.

#include "Pixwell.h"
#include "Pump.h"

#include <cstdint>

// Bytes of a line of pixel format 2, 9, 11 or 12; -1 for run-length lines
// (format 1).
int MemoryImageLineSize(int pixelFormat, int width);

// The whole picture from a buffer that holds every line; packed lines start
// lineStride bytes apart, run-length lines follow each other.
class CReadMemoryImageBufferPump : public CPump {
public:
    CReadMemoryImageBufferPump(const void* data, int pixelFormat, int width, int height, int lineStride);
    void Start() override;
    TPumpStepResult Step() override;
    void OnComplete() override;
    void Close() override;

private:
    TPumpStepResult stepRunLength(int linesLeft);
    TPumpStepResult stepPacked(int linesLeft);
    void checkCount();

    int m_format;
    int m_width;
    int m_height;
    int m_lineStride;
    int m_lineSize;
    const uint8_t* m_data;
    const uint8_t* m_position = nullptr;
    int m_delivered = 0;
    bool m_reported = false;
};

// The callback's bytes as they come, in blocks of any size.
class CMemoryImageTransferCallbackPump : public CPump {
public:
    explicit CMemoryImageTransferCallbackPump(IMemoryImageCallback* callback);
    void Start() override;
    TPumpStepResult Step() override;

private:
    bool nextBlock();

    IMemoryImageCallback* m_callback;
    const uint8_t* m_block = nullptr;
    int m_left = 0;
    // A unit of the output split between two blocks.
    uint8_t m_carry[4] = {};
    int m_carried = 0;
};

// Whole lines passed on in place, counted and, for run-length lines, checked.
class CCheckMemoryImagePump : public CPump {
public:
    CCheckMemoryImagePump(int pixelFormat, int width, int height);
    void Start() override;
    TPumpStepResult Step() override;
    void OnComplete() override;
    void Close() override;

private:
    void checkCount();

    int m_format;
    int m_width;
    int m_height;
    int m_lineSize;
    int m_passed = 0;
    bool m_reported = false;
};

// The callback's data as checked lines of pixel format 1, 2, 9 or 11: packed
// lines of lineStride bytes lose their padding on the way.
class CReadMemoryImageCallbackPump : public CCompoundPump {
public:
    CReadMemoryImageCallbackPump(IMemoryImageCallback* callback, int pixelFormat, int width, int height,
                                 int lineStride);
};
