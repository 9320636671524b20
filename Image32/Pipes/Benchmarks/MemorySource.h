#pragma once
// A pump of the benchmarks: a block of memory copied into the pipe, as a
// reader of the block would deliver it.

#include "Pump.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Copies a memory block into the pipe.
class CMemorySource : public CPump {
public:
    explicit CMemorySource(const std::vector<uint8_t>& data) : m_data(data) { outputAlignment[0] = 0; }
    void Start() override { m_position = 0; }
    TPumpStepResult Step() override
    {
        const std::size_t rest = m_data.size() - m_position;
        const int n = GetOutputSpace(0, static_cast<int>(std::min<std::size_t>(rest, 1 << 30)));
        std::memcpy(GetOutputBuffer(0), m_data.data() + m_position, n);
        CommitOutput(0, n);
        m_position += n;
        return m_position == m_data.size() ? PSR_Complete : PSR_Wait;
    }

private:
    const std::vector<uint8_t>& m_data;
    std::size_t m_position = 0;
};
