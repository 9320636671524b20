#pragma once
// What the tests' stand-in for the converter library answers, and what it
// saw; the tests reach it through the library's "FakeConverterScript".

#include "PDFAuxInfo.h"

#include <cstdint>
#include <string>

struct CFakeConverterScript {
    // The document's answers.
    std::u16string fileName;
    int pageCount = 2;
    double xResolution = 300;
    double yResolution = 300;
    CPDFDocumentStrings strings;
    // Every page: colour and grey sizes; the chunk of a rendering for memory
    // and one for a file.
    int width = 40;
    int height = 30;
    int greyHeight = 30;
    int64_t memoryChunk = 1 << 20;
    int64_t fileChunk = 1 << 20;

    // What was asked.
    bool lastNative = false;
    int getPageCalls = 0;
    int initializeCalls = 0;
    int deinitializeCalls = 0;
    int liveObjects = 0;
};

// Sample byte offset of a row of a rendering: what the stand-in delivers.
inline uint8_t FakeSample(int row, int offset)
{
    return static_cast<uint8_t>(row * 31 + offset * 7 + 1);
}

using TFakeConverterScript = CFakeConverterScript* (*)();
