#include "ScanSeeds.h"

#include "ScanFuzzSupport.h"
#include "ScanServer.h"

#include "FuzzEnvironment.h"

#include <filesystem>
#include <fstream>

namespace Fuzzing {

namespace {

using namespace ScanManager;

void Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        Finding("a scan seed cannot be written");
}

bool IsScanning(const std::vector<uint8_t>& answer)
{
    CReader in(answer);
    return in.U32() != 0;
}

} // namespace

void WriteScanSeeds(const std::string& corpus)
{
    std::vector<uint8_t> calls, answers;
    CListedScanners scanners;
    CScanServer server(scanners);
    for (const CCall& call : ProgramSession("/tmp")) {
        AppendFrame(calls, call.procedure, call.body.Bytes());
        uint32_t status = 0;
        CWriter out;
        server.Answer(call.procedure, call.body.Bytes(), status, out);
        // The scan runs on the server's worker: the state recorded is its end.
        while (call.procedure == procGetScanState && status == 0 && IsScanning(out.Bytes())) {
            out = CWriter();
            server.Answer(call.procedure, call.body.Bytes(), status, out);
        }
        AppendFrame(answers, status, out.Bytes());
    }
    Write(corpus + "/ScanServer", "session", calls);
    Write(corpus + "/ScanClient", "session", answers);
}

} // namespace Fuzzing
