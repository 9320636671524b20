#pragma once
// Keeping the lines first <= y < end of a streaming image. The plain filters
// pass only that range on and consume the rest, so that the writer upstream
// never stalls; the branch filters hand the whole image on to output 0 in
// place and copies of the range to each connected output 1 to 7. Lines count
// once they are complete: a run-length line once its terminator has arrived.
// Each filter counts from 0 at construction and serves one run.

#include "Pump.h"

#include <cstdint>
#include <memory>

// How the lines of a stream are told apart.
class CLineUnit {
public:
    virtual ~CLineUnit() = default;
    // The complete lines at the start of bytes bytes at data, at most most
    // of them; used gets their bytes.
    virtual int Lines(const uint8_t* data, int bytes, int most, int& used) const = 0;
};

class CRLELineUnit : public CLineUnit {
public:
    int Lines(const uint8_t* data, int bytes, int most, int& used) const override;
};

class CByteLineUnit : public CLineUnit {
public:
    explicit CByteLineUnit(int lineSize) : m_lineSize(lineSize) {}
    int Lines(const uint8_t* data, int bytes, int most, int& used) const override;

private:
    int m_lineSize;
};

// The range, the line counter and the step of both kinds of filter.
class CLineRangePump : public CPump {
public:
    TPumpStepResult Step() override;
    int GetLineCounter() const { return m_counter; }

protected:
    CLineRangePump(int first, int end, std::unique_ptr<CLineUnit> unit);
    // One action for the counter's phase; false when it made no progress.
    virtual bool StepOnce() = 0;

    int m_first;
    int m_end;
    int m_counter = 0;
    std::unique_ptr<CLineUnit> m_unit;
};

class CFilterLinesBase : public CLineRangePump {
protected:
    using CLineRangePump::CLineRangePump;
    bool StepOnce() override;
};

class CRLEFilterLinesPump : public CFilterLinesBase {
public:
    CRLEFilterLinesPump(int first, int end);
};

class CColorFilterLinesPump : public CFilterLinesBase {
public:
    CColorFilterLinesPump(int first, int end, int width, int samples);
};

class CBranchFilterLinesBase : public CLineRangePump {
public:
    void Start() override;

protected:
    CBranchFilterLinesBase(int first, int end, std::unique_ptr<CLineUnit> unit);
    bool StepOnce() override;
};

class CRLEBranchFilterLinesPump : public CBranchFilterLinesBase {
public:
    CRLEBranchFilterLinesPump(int first, int end);
};

class CBranchColorFilterLinesPump : public CBranchFilterLinesBase {
public:
    CBranchColorFilterLinesPump(int first, int end, int width, int samples);
};
