#pragma once
// The scan manager's answers to the program's calls, one session at a time;
// a scan runs on a worker thread while the calls go on.

#include "SaneSources.h"
#include "ScanManager/Protocol.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ScanManager {

class CScanServer {
public:
    explicit CScanServer(IScanSources& sources) : m_scanners(sources) {}
    ~CScanServer();
    CScanServer(const CScanServer&) = delete;
    CScanServer& operator=(const CScanServer&) = delete;

    // Answers one call; false when it ended the session.
    bool Answer(uint32_t procedure, const std::vector<uint8_t>& body, uint32_t& status, CWriter& out);
    // Stops a running scan and forgets the session's state.
    void EndSession();

private:
    uint32_t answer(uint32_t procedure, CReader& in, CWriter& out, bool& goOn);
    uint32_t startScan(const std::string& source, const std::string& folder, const TScanParams& params);
    void stopScan();
    TSourceOptions optionsOf(const std::string& source) const;
    bool isKnown(const std::string& source);
    bool isBusy();
    void refreshSources();

    IScanSources& m_scanners;
    std::vector<std::string> m_sources;
    std::u16string m_clientName, m_settingsFile;
    uint32_t m_language = 0;
    uint32_t m_context = 0;

    std::mutex m_lock;
    std::thread m_worker;
    bool m_scanning = false;
    int m_lastStatus = 0;
    std::vector<std::string> m_files;
    size_t m_nextFile = 0;
};

} // namespace ScanManager
