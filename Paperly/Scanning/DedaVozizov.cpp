#include "DedaVozizov.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "NimboApp.h"

using NObj::CUnicodeString;

NObj::CError ERR_QW_SCANMAN_FAILED(u"ERR_QW_SCANMAN_FAILED", 0);

DedaVozizov& GetDedaVozizov()
{
    static DedaVozizov object;
    return object;
}

template <class F>
auto DedaVozizov::guarded(F&& call) -> decltype(call())
{
    try {
        return call();
    } catch (NObj::CException*) {
        SafeDisconnect();
        throw;
    }
}

void DedaVozizov::Connect()
{
    if (m_state == stFailed)
        NObj::GenerateCheck(ERR_QW_SCANMAN_FAILED);
    if (m_state == stConnected)
        return;
    try {
        ScanRpcConnect();
        const CNimboApp* app = GetNimboApp();
        ScanRpcSetClientName(app ? app->GetAppName() : NObj::FileSystem::GetName(NObj::FileSystem::GetProgramFileName()));
        ScanRpcSetSettingsFile(NObj::FileSystem::JoinPath(NObj::FileSystem::GetEXEDir(), u"ScanForm.ini"));
        ScanRpcGetSourceList(m_sources);
        m_state = stConnected;
    } catch (NObj::CException*) {
        m_state = stFailed;
        // Failed stays failed: a manager that answered the connection is of
        // no more use and goes now rather than at the program's end.
        if (ScanRpcIsConnected())
            ScanRpcDisconnect();
        throw;
    }
}

void DedaVozizov::Disconnect()
{
    if (m_state != stConnected)
        return;
    m_state = stNotConnected;
    ScanRpcDisconnect();
}

void DedaVozizov::SafeDisconnect()
{
    try {
        Disconnect();
    } catch (NObj::CException* e) {
        e->Delete();
        m_state = stFailed;
    }
}

const NObj::CArray<CUnicodeString>& DedaVozizov::GetSources()
{
    Connect();
    return m_sources;
}

CUnicodeString DedaVozizov::GetDefaultSource()
{
    Connect();
    return guarded([] { return ScanRpcGetDefaultSource(); });
}

bool DedaVozizov::IsSourceKnown(const CUnicodeString& name)
{
    Connect();
    if (name.Length() == 0)
        return false;
    for (const CUnicodeString& source : m_sources)
        if (source == name)
            return true;
    return false;
}

TSourceInfo DedaVozizov::GetSourceInfo(const CUnicodeString& name)
{
    NOBJ_ASSERT(name.Length() > 0);
    Connect();
    return guarded([&] {
        TSourceInfo info;
        ScanRpcGetSourceInfo(name, info);
        return info;
    });
}

void DedaVozizov::StartScan(const CUnicodeString& name, const CUnicodeString& folder, const TScanParams& params)
{
    NOBJ_ASSERT(name.Length() > 0);
    Connect();
    guarded([&] { ScanRpcScan(name, folder, &params); });
}

bool DedaVozizov::IsScanning(const CUnicodeString& name)
{
    NOBJ_ASSERT(name.Length() > 0);
    if (m_state != stConnected)
        return false;
    return guarded([&] {
        TScanState state;
        ScanRpcGetScanState(name, state);
        return state.members[0] != 0;
    });
}

CUnicodeString DedaVozizov::GetNextImageFile(const CUnicodeString& name)
{
    NOBJ_ASSERT(name.Length() > 0);
    if (m_state != stConnected)
        return CUnicodeString();
    return guarded([&] { return ScanRpcGetNextImageFile(name); });
}

void DedaVozizov::EndScan(const CUnicodeString& name)
{
    if (m_state != stConnected || !IsSourceKnown(name))
        return;
    guarded([&] { ScanRpcEndScan(name); });
}
