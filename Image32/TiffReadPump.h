#pragma once
// The chain that reads one TIFF page: strip reader, the decoder of the
// page's compression, and the conversions to the pixel format asked for.

#include "Pump.h"

#include "File.h"

class CTiffImage;

class CReadTiffPump : public CCompoundPump {
public:
    // Rows firstRow .. firstRow + rowCount - 1 (rowCount 0: to the last row)
    // in pixelFormat; owns stream. The page must outlive the pump.
    CReadTiffPump(CTiffImage* page, NObj::CBaseFile* stream, int pixelFormat, int firstRow, int rowCount,
                  bool invert);

private:
    void addDecoder(NObj::CBaseFile* stream, int pixelFormat, int firstRow, int rowCount);
    // The pixel format of the decoded lines, after the pumps that make it.
    int addNaturalFormat(int pixelFormat);

    CTiffImage* m_page;
};
