#pragma once
// Whether a grey or colour image could be kept in a poorer colour class
// without visible loss: black-and-white when every pixel is a neutral
// near-black or near-white, grey when every pixel is neutral. The pump
// passes its stream on unchanged and in place; the result is read after the
// run.

#include "Pump.h"

class CCheckColorRestrictPump : public CPump {
public:
    enum TRestriction {
        crNone = 0,       // the colours are needed
        crBlackWhite = 1, // black and white suffice
        crGrey = 2,       // grey suffices
    };

    // Pixel formats 9, 11 and 12. The result starts at black-and-white, so
    // a pump serves one run.
    explicit CCheckColorRestrictPump(int pixelFormat);
    TPumpStepResult Step() override;

    int GetRestrictionResult() const { return m_result; }

private:
    void Examine(const uint8_t* pixels, int bytes);

    int m_pixelFormat;
    int m_pixelBytes;
    int m_result = crBlackWhite;
};
