// The scan manager's side: a stream of calls as the socket delivers them,
// frame by frame, answered by the manager's server over scanners of our
// own. Every answer must fit the frame it goes back in; a call that closes
// the session starts the next one.

#include "ScanFuzzSupport.h"
#include "ScanServer.h"

#include "FuzzEnvironment.h"

using namespace ScanManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::SetUpProcess();
    Fuzzing::CListedScanners scanners;
    CScanServer server(scanners);
    size_t at = 0;
    const auto u32 = [&](uint32_t& value) {
        if (size - at < 4)
            return false;
        value = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                uint32_t(data[at + 3]) << 24;
        at += 4;
        return true;
    };
    uint32_t length = 0, procedure = 0;
    // What the receiving side refuses ends the connection there.
    while (u32(length) && length >= 4 && length <= kMaxFrame && u32(procedure)) {
        const size_t bodySize = length - 4;
        if (bodySize > size - at)
            break;
        const std::vector<uint8_t> body(data + at, data + at + bodySize);
        at += bodySize;
        uint32_t status = 0;
        CWriter out;
        const bool goOn = server.Answer(procedure, body, status, out);
        if (status == 0 && out.Bytes().size() + 4 > kMaxFrame)
            Fuzzing::Finding("an answer does not fit a frame");
        if (status != 0 && !out.Bytes().empty())
            Fuzzing::Finding("a refused call answers results");
        if (!goOn)
            server.EndSession();
    }
    server.EndSession();
    return 0;
}
