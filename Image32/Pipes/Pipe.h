#pragma once
// Pipes and their sections. A pipe is one buffer that carries the stream of
// one writer to a chain of readers: writer, reader 1, reader 2 ..., every
// reader after the first reading output 0 of the reader before it in the same
// buffer. Each writer-reader pair is a section; downstream data always lie
// below upstream data in the buffer.

#include "Pump.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPipe;
class CPipeLine;

class CSection {
public:
    explicit CSection(CPipe* pipe) : pipe(pipe) {}

    // Places the section in [start, end) with the given window, and its
    // upstream sections above it.
    void Layout(uint8_t* start, uint8_t* end, long long window);

    // Room between the end of this section's data and the upstream data.
    long long FreeSpace() const;
    // How much more the section may hold under its window.
    long long CapacityLeft() const;
    // How high the data could end after packing everything upstream to the top.
    uint8_t* UpperLimit() const;
    // Where the data would end after packing everything downstream to the bottom.
    uint8_t* LowerLimit() const;
    void PackUp(long long& budget);
    void PackDown(long long need, long long& budget);
    // The room for the writer, stored as the output grant.
    int RequestOutput(int size, int granularity, bool overlapping, bool dropWindow);

    bool InRelief() const;
    uint8_t* RoundUp(uint8_t* p) const;
    uint8_t* RoundDown(uint8_t* p) const;

    CPipe* pipe;
    CSection* upstream = nullptr;
    CSection* downstream = nullptr;
    uint8_t* areaStart = nullptr;
    uint8_t* areaEnd = nullptr;
    uint8_t* dataStart = nullptr;
    int length = 0;
    int capacity = 0; // the window
    int alignment = 1; // 1, 2 or 4
    int grantedOutput = 0;
    int grantedInput = 0;
    CPump* writer = nullptr;
    int writerSlot = 0;
    CPump* reader = nullptr;
    int readerSlot = 0;
};

class CPipe {
public:
    explicit CPipe(int size);
    ~CPipe();
    CPipe(const CPipe&) = delete;
    CPipe& operator=(const CPipe&) = delete;

    // The first pump attached is the writer (slot: its output slot); every
    // later one reads the output 0 of the one before it (slot: its input slot).
    // A null pump is ignored.
    CPipe* Attach(CPump* pump, int slot = 0);
    void AttachReader(int slot, CPump* pump) { Attach(pump, slot); }

    CPipeLine* GetPipeLine() const { return m_pipeLine; }
    int GetRequestedSize() const { return m_requestedSize; }
    uint8_t* GetBuffer() const { return m_buffer; }
    int GetBufferSize() const { return m_bufferSize; }
    int GetSectionCount() const { return static_cast<int>(m_sections.size()); }
    CSection* GetSection(int i) const { return m_sections[i].get(); }
    bool InRelief() const { return reliefPasses > 0; }
    TPumpStatus GetPassStatus() const { return passStatus; }

    // Section alignments and the buffer, from the pumps' block sizes.
    void Allocate();
    // Lays out the chain from its last section.
    void LayOut();

private:
    friend class CPipeLine;

    // The pumps of the chain in data-flow order: first writer, then readers.
    int PumpCount() const { return GetSectionCount() + 1; }
    CPump* PumpAt(int i) const;
    void BeginPass();
    // Returns true when blocked on an input whose writer has not run in this
    // pass; advanced tells whether any pump was reached.
    bool RunPass(CPipeLine& line, bool& advanced);
    void StartPumps();
    void CompletePumps();
    // discardAll: every exception is dropped; otherwise the first one goes on
    // after the remaining pumps are closed.
    void ClosePumps(bool discardAll);
    void ReleaseBuffer();

    CPipeLine* m_pipeLine = nullptr;
    std::vector<std::unique_ptr<CSection>> m_sections;
    uint8_t* m_buffer = nullptr;
    int m_bufferSize = 0;
    std::size_t m_bufferCapacity = 0; // the buffer may be larger than the pipe uses
    int m_requestedSize;
    CPump* m_pendingWriter = nullptr;
    int m_pendingWriterSlot = 0;
    int reliefPasses = 0;
    TPumpStatus passStatus = PS_Null;
    int m_cursor = 0; // 0: the first writer; k: the reader of section k - 1
};
