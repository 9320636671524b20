#pragma once
// The pumps that decode a picture's CCITT data for its TIFF chain: Group 4
// (K < 0) to run-length lines, one-dimensional Group 3 (K = 0) to lines of
// run lengths. Each stops at the picture's height.

#include "CCITTCoders.h"
#include "Pump.h"

#include <memory>
#include <vector>

class CCCITT4ToRLEPump : public CPump {
public:
    CCCITT4ToRLEPump(int columns, int height, bool twoDimensional, bool keepReferenceLine);
    void Start() override;
    TPumpStepResult Step() override;

private:
    int m_columns;
    int m_height;
    bool m_twoDimensional;
    int m_window;
    int m_maxLine;
    int m_lines = 0;
    std::unique_ptr<CCCITT4Unpacker> m_decoder;
    // The last bytes of the data, followed by zeros.
    std::vector<uint8_t> m_tail;
};

class CCCITT3ToRLEiPump : public CPump {
public:
    CCCITT3ToRLEiPump(int columns, int height, bool alignRows);
    void Start() override;
    TPumpStepResult Step() override;

private:
    int m_columns;
    int m_height;
    bool m_alignRows;
    int m_lineSize;
    int m_lines = 0;
    std::unique_ptr<CCCITT3Unpacker> m_decoder;
};
