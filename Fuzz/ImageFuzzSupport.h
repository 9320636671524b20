#pragma once
// Pumps the image programs share: bytes handed into a chain, and a sink that
// forgets what arrives.

#include "FileObject.h"
#include "ImageFile.h"
#include "PipeLine.h"
#include "Pump.h"
#include "TiffLossless.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Fuzzing {

// Hands its bytes to the next pump, then completes.
class CBytesPump : public CPump {
public:
    explicit CBytesPump(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) { outputAlignment[0] = 0; }
    TPumpStepResult Step() override
    {
        while (m_at < m_bytes.size()) {
            const int n = GetOutputSpace(0, int(m_bytes.size() - m_at));
            if (n == 0)
                return PSR_Wait;
            std::memcpy(GetOutputBuffer(0), m_bytes.data() + m_at, size_t(n));
            CommitOutput(0, n);
            m_at += size_t(n);
        }
        return PSR_Complete;
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
};

// Takes whatever arrives and forgets it.
class CDiscardPump : public CPump {
public:
    CDiscardPump() { inputAlignment[0] = 0; }
    TPumpStepResult Step() override
    {
        const int n = GetInputSize(0);
        ConsumeInput(0, n - n % InputSectionAlignment(0));
        return PSR_Wait;
    }
};

// Writes one page's lines through the image's write chain, a lossless page
// with its black-and-white layer; false when the chain did not finish.
inline bool WritePage(CImageFile& image, std::vector<uint8_t> lines, const std::vector<TRLEWord>* side = nullptr)
{
    CPipeLine line;
    CPump* pump = image.CreateWritePump();
    line.AddPipe(4096)->Attach(new CBytesPump(std::move(lines)))->Attach(pump);
    if (side)
        FindPump<CTiffColorLosslessWritePump>(pump)->SetRLEInputBuffer(side->data(), int(side->size()));
    return line.Run() == CPipeLine::rrFinished;
}

} // namespace Fuzzing
