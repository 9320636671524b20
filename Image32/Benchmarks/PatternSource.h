#pragma once
// Lines of a pattern with runs and noise, the same line height times: the
// pages the benchmarks write before they read them.

#include "Pump.h"

#include <cstdint>
#include <cstring>
#include <vector>

class CPatternSource : public CPump {
public:
    CPatternSource(int lineBytes, int height) : m_line(size_t(lineBytes)), m_height(height)
    {
        for (size_t i = 0; i < m_line.size(); ++i)
            m_line[i] = uint8_t((i / 40) % 2 ? 0 : i * 131);
        outputSize[0] = lineBytes;
    }
    TPumpStepResult Step() override
    {
        while (m_rows < m_height) {
            const int n = int(m_line.size());
            if (GetOutputSpace(0, n) < n)
                return PSR_Wait;
            std::memcpy(GetOutputBuffer(0), m_line.data(), m_line.size());
            CommitOutput(0, n);
            ++m_rows;
        }
        return PSR_Complete;
    }

private:
    std::vector<uint8_t> m_line;
    int m_height;
    int m_rows = 0;
};
