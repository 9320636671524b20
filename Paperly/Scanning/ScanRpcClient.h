#pragma once
// The program's side of the scan manager's calls: one connection for the
// whole process, made on the GUI thread. Connecting starts the manager when
// none of ours serves, waits until it listens and opens a session.

#include "ScanManager/Protocol.h"

#include "Messages.h"
#include "UnicodeString.h"

#include <cstdint>
#include <string>

extern NObj::CError ERR_SMC_RPC_ERROR;
extern NObj::CError ERR_SMC_NO_RPC_INTERFACE;
extern NObj::CError ERR_SMC_CANT_OPEN_SESSION;
extern NObj::CError ERR_SMC_NO_RPC_CONNECTION;
extern NObj::CError ERR_SMC_NO_DEDAVOZIZOV_MODULE;
extern NObj::CError ERR_SMC_CANT_RUN_SCAN_MANAGER;
extern NObj::CError ERR_SMC_DEDAVOZIZOV_ALREADY_IN_USE;
extern NObj::CMessage MSG_SMC_WAIT_TWAIN_MORE;
extern NObj::CMessage MSG_SMC_WAIT_TWAIN_MORE_REPEAT;

using ScanManager::TScanParams;
using ScanManager::TScanState;
using ScanManager::TSourceInfo;

void ScanRpcConnect();
void ScanRpcDisconnect();
bool ScanRpcIsConnected();

void ScanRpcSetClientName(const NObj::CUnicodeString& name);
void ScanRpcSetSettingsFile(const NObj::CUnicodeString& path);
NObj::CUnicodeString ScanRpcGetDefaultSource();
void ScanRpcGetSourceList(NObj::CArray<NObj::CUnicodeString>& sources);
void ScanRpcGetScanState(const NObj::CUnicodeString& source, TScanState& state);
void ScanRpcGetSourceInfo(const NObj::CUnicodeString& source, TSourceInfo& info);
void ScanRpcScan(const NObj::CUnicodeString& source, const NObj::CUnicodeString& folder, const TScanParams* params);
void ScanRpcEndScan(const NObj::CUnicodeString& source);
NObj::CUnicodeString ScanRpcGetNextImageFile(const NObj::CUnicodeString& source);

// Raises ERR_SMC_RPC_ERROR with the status in decimal unless it is 0.
void ScanRpcCheck(uint32_t status);

// Binds to "NimboDedaVozizov" + suffix and opens a session: 0 on success,
// else 1 (the lock is held elsewhere), 2 (no endpoint name), 3 (no
// connection, or a peer of another user), 4 (no session), 5 (no language).
int TryBind(const std::string& suffix, bool takeMutex);

// The bounds of the waits; tests shorten them.
struct CScanRpcTimings {
    int firstWaitMs = 3000;
    int stepMs = 1000;
    int stopWaitMs = 3000;
    // How long one call's answer may take.
    int answerMs = 30000;
};
void SetScanRpcTimings(const CScanRpcTimings& timings);
const CScanRpcTimings& ScanRpcTimings();
// Milliseconds of a steady clock, for the waits.
int64_t ScanTickCount();
// The id of the manager this process started, 0 when none runs.
int ScanRpcManagerProcess();
