#pragma once
// Both sides of the scan manager's wire: scanners of the fuzz programs' own
// for the manager's server, and the session of calls the program makes,
// from which the seeds are written.

#include "SaneSources.h"
#include "ScanManager/Protocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Fuzzing {

// Two scanners that scan one page at once, without SANE or files.
class CListedScanners : public ScanManager::IScanSources {
public:
    std::vector<std::string> List() override { return {"test:0", "test:1"}; }
    bool HasFeeder(const std::string& name, const ScanManager::TSourceOptions&) override { return name == "test:1"; }
    int Scan(const std::string&, const ScanManager::TSourceOptions&, const std::string& folder, bool,
             const std::function<void(const std::string&)>& done) override
    {
        done(folder + "/page-1.tif");
        return 0;
    }
    void Cancel() override {}
};

// One call as it goes over the wire.
struct CCall {
    uint32_t procedure;
    ScanManager::CWriter body;
};

// The calls of a session in the program's order: the connection, the
// source list, one scan of "test:0" into folder and the end.
std::vector<CCall> ProgramSession(const std::string& folder);

// A frame as the wire holds it: length, head, body.
void AppendFrame(std::vector<uint8_t>& stream, uint32_t head, const std::vector<uint8_t>& body);

} // namespace Fuzzing
