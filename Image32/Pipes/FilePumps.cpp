#include "FilePumps.h"

#include "ERRORS.h"

#include <cstring>

CReadPump::CReadPump(NObj::CBaseFile* source, int start, int end)
    : m_source(source), m_start(start), m_end(end), m_position(start)
{
    NOBJ_ASSERT(source && start >= 0 && start <= end);
    outputSize[0] = 128;
    outputAlignment[0] = 0;
}

void CReadPump::Start()
{
    m_endOfData = false;
    m_source->Seek(m_start, NObj::CBaseFile::begin);
    m_position = m_start;
}

TPumpStepResult CReadPump::Step()
{
    if (m_endOfData)
        return PSR_Wait;
    const int unit = OutputSectionAlignment(0);
    const int rest = m_end - m_position;
    const int granted = GetOutputSpace(0, rest - rest % unit, 0);
    if (granted == 0)
        return PSR_Wait;
    // The position counts the bytes asked for, not the bytes read.
    m_position += granted;
    int count = m_source->Read(GetOutputBuffer(0), granted);
    NOBJ_ASSERT(count >= 0 && count <= granted);
    if (count % unit != 0) {
        m_endOfData = true;
        count -= count % unit;
    }
    CommitOutput(0, count);
    if (m_position == m_end)
        return PSR_Complete;
    if (count == granted)
        return PSR_Wait;
    return m_endOfData ? PSR_Wait : PSR_Complete;
}

CFromBufPump::CFromBufPump(const uint8_t* data, int length) : m_data(data), m_length(length)
{
    NOBJ_ASSERT(length >= 0 && (data || length == 0));
    outputSize[0] = 128;
    outputAlignment[0] = 0;
}

void CFromBufPump::Start()
{
    m_position = 0;
}

TPumpStepResult CFromBufPump::Step()
{
    const int unit = OutputSectionAlignment(0);
    const int rest = m_length - m_position;
    const int whole = rest - rest % unit;
    if (whole > 0) {
        const int granted = GetOutputSpace(0, whole, 0);
        if (granted == 0)
            return PSR_Wait;
        std::memcpy(GetOutputBuffer(0), m_data + m_position, granted);
        CommitOutput(0, granted);
        m_position += granted;
        if (granted < whole)
            return PSR_Wait;
    }
    return PSR_Complete;
}

CWritePump::CWritePump(NObj::CBaseFile* destination) : m_destination(destination)
{
    NOBJ_ASSERT(destination);
    inputSize[0] = 128;
    inputAlignment[0] = 0;
}

TPumpStepResult CWritePump::Step()
{
    const int n = GetInputSize(0, 0);
    if (n > 0)
        m_destination->Write(GetInputBuffer(0), n);
    ConsumeInput(0, n);
    return PSR_Wait;
}
