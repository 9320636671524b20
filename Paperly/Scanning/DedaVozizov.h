#pragma once
// The process's connection to the scan manager and the sources it reported.
// A failed connection stays failed for the rest of the process.

#include "ScanRpcClient.h"

extern NObj::CError ERR_QW_SCANMAN_FAILED;

class DedaVozizov {
public:
    enum TState { stNotConnected = 0, stConnected = 1, stFailed = 2 };

    void Connect();
    void Disconnect();
    // Disconnects; a failure on the way is dropped and leaves the state failed.
    void SafeDisconnect();

    const NObj::CArray<NObj::CUnicodeString>& GetSources();
    NObj::CUnicodeString GetDefaultSource();
    bool IsSourceKnown(const NObj::CUnicodeString& name);
    TSourceInfo GetSourceInfo(const NObj::CUnicodeString& name);
    void StartScan(const NObj::CUnicodeString& name, const NObj::CUnicodeString& folder, const TScanParams& params);
    bool IsScanning(const NObj::CUnicodeString& name);
    NObj::CUnicodeString GetNextImageFile(const NObj::CUnicodeString& name);
    void EndScan(const NObj::CUnicodeString& name);

    TState State() const { return m_state; }

private:
    // Runs an RPC call; when it throws the connection goes and the error
    // goes on to the caller.
    template <class F>
    auto guarded(F&& call) -> decltype(call());

    TState m_state = stNotConnected;
    NObj::CArray<NObj::CUnicodeString> m_sources;
};

DedaVozizov& GetDedaVozizov();
