#pragma once
// The TIFF difference predictor (Predictor 2): a row stores each sample as its
// difference from the sample to its left. Grey 8-bit, grey 4-bit (two samples a
// byte, the low nibble first) and contiguous 8-bit RGB rows.

#include "Pump.h"
#include "UnicodeString.h"

#include <cstdint>

class CTiffImage;

// What the predictor needs of a page.
struct CDiffPredictorLayout {
    int width;
    int bitsPerSample;
    int samplesPerPixel;
    int photometric;
    bool planarSeparate;
    NObj::CUnicodeString fileName;

    static CDiffPredictorLayout Of(const CTiffImage& page);
};

// One row at a time, in place when the output lies over the input.
class CDiffPredictorPump : public CPump {
public:
    void Start() override;
    TPumpStepResult Step() override;

protected:
    CDiffPredictorPump(const CDiffPredictorLayout& layout, bool decode);

private:
    using TRowFunction = void (*)(const uint8_t* in, uint8_t* out, int bytes);
    // Null for a layout the predictor does not cover.
    TRowFunction ChooseRowFunction() const;

    CDiffPredictorLayout m_layout;
    bool m_decode;
    int m_rowBytes;
    TRowFunction m_row = nullptr;
};

// Undoes the differences behind a strip decoder; an unsupported layout is a
// corrupt file.
class CDiffPredictorReadPump : public CDiffPredictorPump {
public:
    explicit CDiffPredictorReadPump(const CDiffPredictorLayout& layout) : CDiffPredictorPump(layout, true) {}
    explicit CDiffPredictorReadPump(const CTiffImage* page) : CDiffPredictorReadPump(CDiffPredictorLayout::Of(*page)) {}
};

// Makes the differences in front of a strip encoder; an unsupported layout is
// an internal error.
class CDiffPredictorWritePump : public CDiffPredictorPump {
public:
    explicit CDiffPredictorWritePump(const CDiffPredictorLayout& layout) : CDiffPredictorPump(layout, false) {}
    explicit CDiffPredictorWritePump(const CTiffImage* page) : CDiffPredictorWritePump(CDiffPredictorLayout::Of(*page)) {}
};
