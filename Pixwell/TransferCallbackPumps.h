#pragma once
// The last stage of a region read-out: the stream passes on unchanged, and
// every piece of it is shown to the caller's transfer callback first, with
// the caller's memory manager current.

#include "Pixwell.h"
#include "Pump.h"

// Passes whole units in place and shows them to the callback.
class CRasterTransferCallbackPump : public CPump {
public:
    CRasterTransferCallbackPump(ITransferCallback* callback, int unit);
    TPumpStepResult Step() override;

private:
    ITransferCallback* m_callback;
    int m_unit;
};

// Run-length lines: one (start, end) pair of 16-bit words is the unit.
class CRLETransferCallbackPump : public CRasterTransferCallbackPump {
public:
    explicit CRLETransferCallbackPump(ITransferCallback* callback);
};

// Pixel format 1, 9 or 11; the callback is not owned.
class CTransferCallbackPump : public CCompoundPump {
public:
    CTransferCallbackPump(int pixelFormat, ITransferCallback* callback);
};
