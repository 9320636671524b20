#include "ScanWindows.h"

#include "MessageHandlers.h"

#include <chrono>
#include <thread>

namespace {

class CNoScanWindows : public IScanWindows {
public:
    int ChooseSource(const NObj::CArray<NObj::CUnicodeString>&, NObj::CUnicodeString&) override
    {
        return NObj::idCancel;
    }
    int OwnerWindow() override { return 0; }
    void BeginScan() override {}
    void EndScan() override {}
    void WaitForInput(int timeoutMs, bool) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    }
};

CNoScanWindows g_none;
IScanWindows* g_windows = &g_none;

} // namespace

IScanWindows& GetScanWindows()
{
    return *g_windows;
}

void SetScanWindows(IScanWindows* windows)
{
    g_windows = windows ? windows : &g_none;
}
