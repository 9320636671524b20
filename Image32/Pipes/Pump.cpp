#include "Pump.h"

#include "Pipe.h"
#include "PipeLine.h"
#include "PipeMessages.h"

#include "ERRORS.h"
#include "ThreadData.h"

#include <algorithm>
#include <climits>
#include <cstring>

using NObj::CUnicodeString;

CPump::CPump()
{
    std::fill(std::begin(inputSize), std::end(inputSize), 1);
    std::fill(std::begin(outputSize), std::end(outputSize), 1);
    std::fill(std::begin(inputAlignment), std::end(inputAlignment), 1);
    std::fill(std::begin(outputAlignment), std::end(outputAlignment), 1);
}

void CPump::Adopt(CPump* pump)
{
    NOBJ_ASSERT(pump && !pump->Parent() && pump != this);
    AddChild(pump);
}

void CPump::Connect(int slot, int direction, const CPipeLink& link)
{
    NOBJ_ASSERT(slot >= 0 && slot < kSlots);
    NOBJ_ASSERT(direction == dirInput || direction == dirOutput);
    NOBJ_ASSERT(link.pipe && link.section && link.pipe->GetPipeLine());
    if (!Parent())
        link.pipe->GetPipeLine()->AdoptPump(this);
    if (direction == dirOutput) {
        NOBJ_ASSERT(!outputSections[slot]);
        outputSections[slot] = link.section;
        link.section->writer = this;
        link.section->writerSlot = slot;
    } else {
        NOBJ_ASSERT(!inputSections[slot]);
        inputSections[slot] = link.section;
        link.section->reader = this;
        link.section->readerSlot = slot;
    }
}

CUnicodeString CPump::GetStatusText(int status)
{
    static const NObj::CMessage* const texts[] = {
        &MSG_IMG32_PUMP_STATUS_NULL, &MSG_IMG32_PUMP_STATUS_COMPLETE, &MSG_IMG32_PUMP_STATUS_CANT_DO,
        &MSG_IMG32_PUMP_STATUS_OK,   &MSG_IMG32_PUMP_STATUS_BREAK,    &MSG_IMG32_PUMP_STATUS_ABORT,
    };
    if (!NOBJ_ASSERT(status >= PS_Null && status <= PS_Abort))
        return CUnicodeString();
    return texts[status]->UnicodeStr();
}

bool CPump::IsConnected(int slot, int direction) const
{
    if (slot < 0 || slot >= kSlots)
        return false;
    return (direction == dirInput ? inputSections[slot] : outputSections[slot]) != nullptr;
}

CPump* CPump::GetInputSourcePump(int slot) const
{
    return inputSection(slot)->writer;
}

bool CPump::IsDescendantOf(const CPump* ancestor) const
{
    for (const CPump* p = Parent(); p; p = p->Parent())
        if (p == ancestor)
            return true;
    return false;
}

CPump* CPump::GetRoot()
{
    CPump* p = this;
    while (CPump* parent = p->Parent())
        p = parent;
    return p;
}

CSection* CPump::inputSection(int slot) const
{
    NOBJ_ASSERT(slot >= 0 && slot < kSlots && inputSections[slot]);
    return inputSections[slot];
}

CSection* CPump::outputSection(int slot) const
{
    NOBJ_ASSERT(slot >= 0 && slot < kSlots && outputSections[slot]);
    return outputSections[slot];
}

int CPump::InputSectionAlignment(int slot) const
{
    return IsConnected(slot, dirInput) ? inputSections[slot]->alignment : 1;
}

int CPump::OutputSectionAlignment(int slot) const
{
    return IsConnected(slot, dirOutput) ? outputSections[slot]->alignment : 1;
}

int CPump::GetInputSize(int slot, int granularity)
{
    CSection* s = inputSection(slot);
    if (granularity == 0)
        granularity = s->alignment;
    NOBJ_ASSERT(granularity > 0 && granularity % s->alignment == 0);
    s->grantedInput = s->length - s->length % granularity;
    return s->grantedInput;
}

uint8_t* CPump::GetInputBuffer(int slot) const
{
    return inputSection(slot)->dataStart;
}

void CPump::ConsumeInput(int slot, int n)
{
    CSection* s = inputSection(slot);
    NOBJ_ASSERT(n >= 0 && n <= s->grantedInput && n % s->alignment == 0);
    s->dataStart += n;
    s->length -= n;
    s->grantedInput = 0;
}

int CPump::GetOutputSpace(int slot, int size, int granularity)
{
    return outputSection(slot)->RequestOutput(size, granularity, false, false);
}

int CPump::PassUnit() const
{
    return std::max(InputSectionAlignment(0), OutputSectionAlignment(0));
}

int CPump::GetAvailableOutputSpace(int size, int granularity)
{
    return outputSection(0)->RequestOutput(size, granularity, true, sharesBuffer);
}

uint8_t* CPump::GetOutputBuffer(int slot) const
{
    const CSection* s = outputSection(slot);
    return s->dataStart + s->length;
}

void CPump::CommitOutput(int slot, int n)
{
    CSection* s = outputSection(slot);
    NOBJ_ASSERT(n >= 0 && n <= s->grantedOutput && n % s->alignment == 0);
    NOBJ_ASSERT(s->dataStart + s->length + n <= s->areaEnd);
    s->length += n;
    s->grantedOutput = 0;
}

void CPump::PassInputToOutput(int n)
{
    if (n > 0) {
        const uint8_t* in = GetInputBuffer(0);
        uint8_t* out = GetOutputBuffer(0);
        if (in != out)
            std::memmove(out, in, n);
    }
    ConsumeInput(0, n);
    CommitOutput(0, n);
}

void CPump::StartRun()
{
    if (started)
        return;
    completed = false;
    m_notified = false;
    status = PS_Null;
    finishedInputs = finishedOutputs = 0;
    connectedInputs = connectedOutputs = 0;
    for (int i = 0; i < kSlots; ++i) {
        connectedInputs += inputSections[i] != nullptr;
        connectedOutputs += outputSections[i] != nullptr;
    }
    Start();
    started = true;
}

void CPump::NotifyComplete()
{
    if (m_notified)
        return;
    m_notified = true;
    OnComplete();
}

// The room at output 0 for the trace: the smaller of the window left and the
// room packing could make.
int CPump::OutputRoom() const
{
    if (!outputSections[0])
        return 0;
    const CSection* s = outputSections[0];
    const long long room = std::min<long long>(s->CapacityLeft(), s->UpperLimit() - s->LowerLimit());
    return static_cast<int>(std::clamp<long long>(room, INT_MIN, INT_MAX));
}

void CPump::RunStep(CPipeLine& line)
{
    if (status != PS_Null)
        return;

    int before[2 * kSlots];
    for (int i = 0; i < kSlots; ++i) {
        before[i] = inputSections[i] ? inputSections[i]->length : 0;
        before[kSlots + i] = outputSections[i] ? outputSections[i]->length : 0;
    }
    const int spaceBefore = line.trace ? OutputRoom() : 0;

    if (completed) {
        status = PS_Complete;
    } else if (connectedOutputs > 0 && finishedOutputs == connectedOutputs) {
        // Nobody reads the output any more: what waits at the inputs is dropped.
        for (CSection* s : inputSections)
            if (s)
                s->length = s->grantedInput = s->grantedOutput = 0;
        MarkCompleted(line);
    } else {
        TPumpStepResult result;
        do
            result = Step();
        while (result == PSR_Continue);
        started = false;

        bool progress = false;
        for (int i = 0; i < kSlots; ++i) {
            if (CSection* s = inputSections[i]) {
                progress |= s->length != before[i];
                s->grantedInput = s->grantedOutput = 0;
            }
            if (CSection* s = outputSections[i]) {
                progress |= s->length != before[kSlots + i];
                s->grantedInput = s->grantedOutput = 0;
            }
        }

        switch (result) {
        case PSR_Wait:
            if (progress) {
                status = PS_Ok;
            } else {
                status = PS_CantDo;
                if (PassesFinishTest())
                    MarkCompleted(line);
            }
            break;
        case PSR_Complete:
            MarkCompleted(line);
            break;
        case PSR_Break:
            status = PS_Break;
            break;
        case PSR_Abort:
            status = PS_Abort;
            break;
        default:
            NOBJ_ASSERT(!"step result outside 0..4");
            break;
        }
        if (progress && !completed)
            ++line.progressCount;
    }

    if (line.trace)
        TraceStep(before, spaceBefore);
}

bool CPump::PassesFinishTest() const
{
    if (connectedInputs == 0 || finishedInputs != connectedInputs)
        return false;
    for (const CSection* s : inputSections)
        if (s && s->length != 0)
            return false;
    for (int i = 0; i < kSlots; ++i) {
        const CSection* s = outputSections[i];
        if (!s)
            continue;
        const int block = outputSize[i];
        if (s->CapacityLeft() < block)
            return false;
        if (s->FreeSpace() < block && s->UpperLimit() - s->LowerLimit() < block)
            return false;
    }
    return true;
}

void CPump::MarkCompleted(CPipeLine& line)
{
    completed = true;
    status = PS_Ok;
    for (const CSection* s : inputSections)
        if (s)
            ++s->writer->finishedOutputs;
    for (const CSection* s : outputSections)
        if (s)
            ++s->reader->finishedInputs;
    ++line.progressCount;
}

void CPump::TraceStep(const int* lengthsBefore, int spaceBefore) const
{
    NObj::Trace(u"\t\t\t\t%s\r\n", GetStatusText(status).Ptr());
    if (inputSections[0])
        NObj::Trace(u"\tInput:\t\tdata = %d, %d\r\n", lengthsBefore[0], inputSections[0]->length);
    if (outputSections[0])
        NObj::Trace(u"\tOutput:\t\tdata = %d, %d; space = %d, %d\r\n", lengthsBefore[kSlots],
                    outputSections[0]->length, spaceBefore, OutputRoom());
}

CCompoundPump* CCompoundPump::AddPump(CPump* pump)
{
    if (pump)
        Adopt(pump);
    return this;
}

void CCompoundPump::Connect(int slot, int direction, const CPipeLink& link)
{
    NOBJ_ASSERT(slot >= 0 && slot < kSlots);
    NOBJ_ASSERT(!IsEmpty());
    NOBJ_ASSERT(link.pipe && link.pipe->GetPipeLine());
    if (!GetParent())
        link.pipe->GetPipeLine()->AdoptPump(this);
    if (direction == dirInput) {
        // Inner pumps always use slot 0, whatever the compound's slot.
        FirstChild()->Connect(0, dirInput, link);
        for (CPump* pump = FirstChild()->NextSibling(); pump; pump = pump->NextSibling())
            link.pipe->Attach(pump, 0);
        inputConnected = true;
    } else {
        if (!inputConnected)
            for (CPump* pump = FirstChild(); pump; pump = pump->NextSibling())
                link.pipe->Attach(pump, 0);
        LastChild()->Connect(0, dirOutput, link);
        outputConnected = true;
    }
}
