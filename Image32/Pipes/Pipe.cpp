#include "Pipe.h"

#include "PipeBuffers.h"
#include "PipeLine.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr long long kUnlimited = INT_MAX;

// 4 for multiples of 4, 2 for other even values, else 1.
int NormalisedAlignment(int value)
{
    return value % 4 == 0 ? 4 : value % 2 == 0 ? 2 : 1;
}

long long RoundDownTo(long long value, int unit)
{
    const long long r = value % unit;
    return r < 0 ? value - r - unit : value - r;
}

// Closes a pump and drops whatever it raises.
void CloseDiscarding(CPump* pump)
{
    try {
        pump->Close();
    } catch (NObj::CException* e) {
        e->Delete();
    } catch (...) {
    }
}

} // namespace

// ---- CSection ------------------------------------------------------------

bool CSection::InRelief() const
{
    return pipe->InRelief();
}

uint8_t* CSection::RoundUp(uint8_t* p) const
{
    const auto a = static_cast<std::uintptr_t>(alignment);
    return reinterpret_cast<uint8_t*>((reinterpret_cast<std::uintptr_t>(p) + a - 1) / a * a);
}

uint8_t* CSection::RoundDown(uint8_t* p) const
{
    const auto a = static_cast<std::uintptr_t>(alignment);
    return reinterpret_cast<uint8_t*>(reinterpret_cast<std::uintptr_t>(p) / a * a);
}

void CSection::Layout(uint8_t* start, uint8_t* end, long long window)
{
    areaStart = RoundUp(start);
    areaEnd = RoundDown(end);
    window = RoundDownTo(window, alignment);
    capacity = static_cast<int>(std::min<long long>(window, areaEnd - areaStart));
    dataStart = areaEnd;
    length = 0;
    grantedInput = grantedOutput = 0;

    if (upstream) {
        if (writer->sharesBuffer) {
            upstream->Layout(start, end, window);
        } else {
            // Room below the upstream data for this section's blocks, and for
            // those of the in-place readers that follow it.
            long long reserve = static_cast<long long>(writer->outputSize[writerSlot]) + reader->inputSize[readerSlot];
            if (reader->sharesBuffer) {
                for (const CSection* d = downstream; d; d = d->downstream) {
                    reserve += static_cast<long long>(d->writer->outputSize[d->writerSlot]) + d->reader->inputSize[d->readerSlot];
                    if (!d->reader->sharesBuffer)
                        break;
                }
            }
            NOBJ_ASSERT(writer->expansion > 0);
            upstream->Layout(start + reserve, end, capacity / writer->expansion);
        }
        if (upstream->dataStart < dataStart)
            dataStart = RoundDown(upstream->dataStart);
    }

    NOBJ_ASSERT(dataStart >= areaStart && dataStart <= areaEnd);
    capacity = std::max(capacity, writer->outputSize[writerSlot] + reader->inputSize[readerSlot]);
}

long long CSection::FreeSpace() const
{
    uint8_t* top = upstream ? RoundDown(upstream->dataStart) : areaEnd;
    return top - dataStart - length;
}

long long CSection::CapacityLeft() const
{
    if (InRelief())
        return kUnlimited;
    return std::max(0, capacity - length);
}

uint8_t* CSection::UpperLimit() const
{
    if (!upstream)
        return areaEnd;
    return RoundDown(upstream->UpperLimit() - upstream->length);
}

uint8_t* CSection::LowerLimit() const
{
    if (!downstream)
        return areaStart + length;
    return RoundUp(std::max(areaStart, downstream->LowerLimit())) + length;
}

void CSection::PackUp(long long& budget)
{
    if (budget < length)
        return;
    budget -= length;
    if (upstream)
        upstream->PackUp(budget);
    uint8_t* top = upstream ? std::min(RoundDown(upstream->dataStart), areaEnd) : areaEnd;
    uint8_t* to = top - length;
    if (to != dataStart) {
        std::memmove(to, dataStart, length);
        dataStart = to;
    }
}

void CSection::PackDown(long long need, long long& budget)
{
    uint8_t* to;
    if (!downstream) {
        to = RoundUp(areaStart);
    } else {
        if (budget < length)
            return;
        budget -= length;
        need = RoundDownTo(need + alignment - 1, alignment);
        const long long gap = dataStart - (downstream->dataStart + downstream->length);
        if (gap < need)
            downstream->PackDown(need - gap, budget);
        to = std::max(RoundUp(downstream->dataStart + downstream->length), areaStart);
    }
    if (to != dataStart) {
        std::memmove(to, dataStart, length);
        dataStart = to;
    }
}

int CSection::RequestOutput(int size, int granularity, bool overlapping, bool dropWindow)
{
    if (granularity == 0)
        granularity = alignment;
    NOBJ_ASSERT(size >= 0 && granularity > 0 && size % alignment == 0 && granularity % alignment == 0);

    long long want = size;
    if (!dropWindow)
        want = std::min(want, CapacityLeft());

    long long available;
    if (overlapping && upstream) {
        // Up to the end of the input still to be read; nothing moves.
        available = RoundDown(upstream->dataStart) + upstream->length - (dataStart + length);
    } else {
        if (want > FreeSpace()) {
            long long budget = InRelief() ? kUnlimited : pipe->GetPipeLine()->moveBudget;
            if (upstream)
                upstream->PackUp(budget);
            if (want > FreeSpace())
                PackDown(want - FreeSpace(), budget);
        }
        available = FreeSpace();
    }

    long long granted = std::max(0LL, std::min(want, available));
    granted -= granted % granularity;
    grantedOutput = static_cast<int>(granted);
    return grantedOutput;
}

// ---- CPipe ---------------------------------------------------------------

CPipe::CPipe(int size) : m_requestedSize(size)
{
    NOBJ_ASSERT(size >= 0);
}

CPipe::~CPipe()
{
    m_sections.clear();
    ReleaseBuffer();
}

void CPipe::ReleaseBuffer()
{
    uint8_t* buffer = m_buffer;
    m_buffer = nullptr;
    m_bufferSize = 0;
    CPipeBufferPool::Instance().Give(buffer, m_bufferCapacity);
    m_bufferCapacity = 0;
}

CPipe* CPipe::Attach(CPump* pump, int slot)
{
    if (!pump)
        return this;
    NOBJ_ASSERT(slot >= 0 && slot < CPump::kSlots);
    NOBJ_ASSERT(m_pipeLine);

    // Owned from here on, so that a refused connection loses nothing.
    if (!pump->GetParent())
        m_pipeLine->AdoptPump(pump);

    if (!m_pendingWriter || pump->IsDescendantOf(m_pendingWriter)) {
        // The writer, or an inner pump of a compound writer taking its place.
        m_pendingWriter = pump;
        m_pendingWriterSlot = slot;
        return this;
    }

    auto section = std::make_unique<CSection>(this);
    CSection* s = section.get();
    const CPipeLink link{this, s};
    if (m_sections.empty())
        m_pendingWriter->Connect(m_pendingWriterSlot, CPump::dirOutput, link);
    else
        m_sections.back()->reader->Connect(0, CPump::dirOutput, link);
    NOBJ_ASSERT(s->writer);

    if (!m_sections.empty()) {
        s->upstream = m_sections.back().get();
        s->upstream->downstream = s;
    }
    m_sections.push_back(std::move(section));
    pump->Connect(slot, CPump::dirInput, link);
    NOBJ_ASSERT(s->reader);
    return this;
}

CPump* CPipe::PumpAt(int i) const
{
    return i == 0 ? m_sections.front()->writer : m_sections[i - 1]->reader;
}

void CPipe::Allocate()
{
    NOBJ_ASSERT(!m_sections.empty());

    for (auto it = m_sections.rbegin(); it != m_sections.rend(); ++it) {
        CSection& s = **it;
        int value = s.writer->outputAlignment[s.writerSlot];
        if (value == 0)
            value = s.reader->inputAlignment[s.readerSlot];
        if (value == 0)
            value = 1;
        s.alignment = NormalisedAlignment(value);
        s.writer->outputAlignment[s.writerSlot] = s.alignment;
        s.reader->inputAlignment[s.readerSlot] = s.alignment;
        int& out = s.writer->outputSize[s.writerSlot];
        int& in = s.reader->inputSize[s.readerSlot];
        out = std::max(out, s.alignment);
        in = std::max(in, s.alignment);
    }

    long long size = 0;
    for (const auto& s : m_sections)
        size += static_cast<long long>(s->reader->inputSize[s->readerSlot]) + s->writer->outputSize[s->writerSlot] + s->alignment;
    size = std::min(size + m_requestedSize, kUnlimited);

    if (size == m_bufferSize)
        return; // a pipeline run again keeps its buffer
    ReleaseBuffer();
    m_buffer = CPipeBufferPool::Instance().Take(static_cast<std::size_t>(size), m_bufferCapacity);
    m_bufferSize = static_cast<int>(size);
}

void CPipe::LayOut()
{
    // The most downstream window is two thirds of the requested size.
    m_sections.back()->Layout(m_buffer, m_buffer + m_bufferSize, 2LL * m_requestedSize / 3);
}

void CPipe::BeginPass()
{
    passStatus = PS_Null;
    m_cursor = 0;
    for (int i = 0; i < PumpCount(); ++i)
        PumpAt(i)->status = PS_Null;
}

bool CPipe::RunPass(CPipeLine& line, bool& advanced)
{
    advanced = false;
    for (; m_cursor < PumpCount(); ++m_cursor) {
        CPump* pump = PumpAt(m_cursor);
        for (const CSection* in : pump->inputSections)
            if (in && in->writer->status == PS_Null)
                return true;
        pump->RunStep(line);
        advanced = true;
        passStatus = std::max(passStatus, pump->status);
        if (passStatus >= PS_Break)
            return false;
    }
    // A pipe that cannot move reports progress once and runs its next two
    // passes in relief: windows and the move budget lifted.
    if (passStatus == PS_CantDo && reliefPasses == 0) {
        passStatus = PS_Ok;
        reliefPasses = 3;
    }
    if (reliefPasses > 0)
        --reliefPasses;
    return false;
}

void CPipe::StartPumps()
{
    for (int i = 0; i < PumpCount(); ++i)
        PumpAt(i)->StartRun();
}

void CPipe::CompletePumps()
{
    for (int i = 0; i < PumpCount(); ++i)
        PumpAt(i)->NotifyComplete();
}

void CPipe::ClosePumps(bool discardAll)
{
    if (m_sections.empty())
        return;
    for (int i = 0; i < PumpCount(); ++i) {
        if (discardAll) {
            CloseDiscarding(PumpAt(i));
            continue;
        }
        try {
            PumpAt(i)->Close();
        } catch (...) {
            for (int j = i + 1; j < PumpCount(); ++j)
                CloseDiscarding(PumpAt(j));
            throw;
        }
    }
}
