#pragma once
// The binarization pump: grey or colour rows (pixel format 9, 11 or 12) to
// black-and-white run-length lines with a locally adaptive threshold. The
// image is cut into cells of about a quarter of an inch; every cell gets a
// threshold from its histograms and its neighbours', spread into one
// threshold per column. The pump works band by band and holds at most two
// and a quarter bands of input.

#include "BinarGeometry.h"
#include "ImageResolution.h"
#include "Pump.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGreyAnalyzer;

class CBinarPump : public CPump {
public:
    // alignment: of the input rows of format 9 (1, 2 or 4; 1 for colour).
    // With passThrough output 0 carries the input rows unchanged and output 1
    // the lines; otherwise output 0 carries the lines. A resolution outside
    // 1..9600 dpi on either axis raises ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION.
    CBinarPump(int width, const CImageResolution& resolution, int pixelFormat, bool passThrough, int alignment);
    ~CBinarPump() override;

    const CBinarGeometry& Geometry() const { return m_geometry; }

    void Start() override;
    TPumpStepResult Step() override;
    void Close() override;

private:
    // Whole rows from the first unconsumed one, as far as output 0 can take
    // them in pass-through mode.
    int AvailableRows();
    // count rows as grey, rows PaddedWidth bytes apart: the input itself for
    // grey, else converted into the band buffer.
    const uint8_t* Grey(const uint8_t* rows, int count);
    TPumpStepResult AnalyseNextBand();
    TPumpStepResult WriteRows();

    CBinarGeometry m_geometry;
    bool m_passThrough;
    int m_lineSlot;
    int m_pixelFormat;
    int m_bytesPerPixel;
    int m_rowBytes;
    std::unique_ptr<CGreyAnalyzer> m_analyser;
    std::vector<uint8_t> m_grey;
    bool m_firstBand = true;
    bool m_writing = false;
    int m_rowsKeptBack = 0;
};
