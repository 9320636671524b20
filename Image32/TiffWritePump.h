#pragma once
// The chain that writes one TIFF page: the conversion to the lines the
// page's encoder takes, the encoder, and the writer of the file.

#include "PixelFormat.h"
#include "Pump.h"

class CTiffImage;

class CWriteTiffPump : public CCompoundPump {
public:
    // Takes lines in inputFormat; the page must outlive the pump.
    CWriteTiffPump(CTiffImage* page, int inputFormat);

private:
    void addJpegEncoder(CTiffImage& page, bool rgbRows);
};
