#include "TransferCallbackPumps.h"

#include "ImageHeap.h"
#include "PixelFormat.h"

#include "ERRORS.h"

CRasterTransferCallbackPump::CRasterTransferCallbackPump(ITransferCallback* callback, int unit)
    : m_callback(callback), m_unit(unit)
{
    NOBJ_ASSERT(callback != nullptr);
    sharesBuffer = true;
    inputAlignment[0] = outputAlignment[0] = unit;
    inputSize[0] = outputSize[0] = unit;
}

TPumpStepResult CRasterTransferCallbackPump::Step()
{
    const int n = GetAvailableOutputSpace(GetInputSize(0, m_unit), m_unit);
    if (n == 0)
        return PSR_Wait;
    {
        NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
        m_callback->Transfer(GetInputBuffer(0), n);
    }
    PassInputToOutput(n);
    return PSR_Continue;
}

CRLETransferCallbackPump::CRLETransferCallbackPump(ITransferCallback* callback)
    : CRasterTransferCallbackPump(callback, 4)
{
}

CTransferCallbackPump::CTransferCallbackPump(int pixelFormat, ITransferCallback* callback)
{
    switch (pixelFormat) {
    case PF_RLE:
        AddPump(new CRLETransferCallbackPump(callback));
        break;
    case PF_Gray8:
        AddPump(new CRasterTransferCallbackPump(callback, 1));
        break;
    case PF_RGB:
        AddPump(new CRasterTransferCallbackPump(callback, 3));
        break;
    default:
        NOBJ_ASSERT(!"pixel format of a transfer callback");
    }
}
