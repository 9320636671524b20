// The program's side: the answers of a scan manager as a stream, read by
// the program's client through one session of the calls it makes. The
// manager here is a thread that serves the endpoint, writes the stream and
// ends its side, so the client meets every answer it reads and then a
// broken connection, never a wait.

#include "ObjectFuzzSupport.h"
#include "ScanFuzzSupport.h"

#include "ScanRpcClient.h"

#include "NimboObjects.h"
#include "Setup.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

using namespace ScanManager;

namespace {

int Listener()
{
    static const int listening = [] {
        Fuzzing::SetUpObjects();
        // The client's settings, as the main program opens them.
        if (!NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5"))
            Fuzzing::Finding("the foundation does not start");
        const std::string run = Fuzzing::Folder() + "/run";
        mkdir(run.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        // The client keeps a manager that serves: ours.
        NObj::CSetup<int>(u"DedaVozizov", u"ReuseServer", 0, NObj::stUserApplication).Set(1);
        // and starts none of its own when ours fails.
        NObj::CSetup<NObj::CUnicodeString>(u"DedaVozizov", u"ScanModuleName", u"", NObj::stUserApplication)
            .Set(NObj::CUnicodeString(u"/nonexistent/ScanManager"));
        CScanRpcTimings timings;
        timings.answerMs = 5000;
        SetScanRpcTimings(timings);
        const int fd = Listen(EndpointPath(""));
        if (fd < 0)
            Fuzzing::Finding("the endpoint cannot be served");
        return fd;
    }();
    return listening;
}

// Serves one connection with the stream, then reads what comes until the
// client closes.
void Serve(int listening, const uint8_t* data, size_t size)
{
    pollfd ready{listening, POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0)
        return;
    const int connection = accept(listening, nullptr, nullptr);
    if (connection < 0)
        return;
    for (size_t at = 0; at < size;) {
        const ssize_t sent = send(connection, data + at, size - at, MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        at += size_t(sent);
    }
    shutdown(connection, SHUT_WR);
    char drain[4096];
    while (read(connection, drain, sizeof drain) > 0) {
    }
    close(connection);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int listening = Listener();
    std::thread manager(Serve, listening, data, size);
    const NObj::CUnicodeString source(u"test:0");
    Fuzzing::Guarded([] { ScanRpcConnect(); });
    if (ScanRpcIsConnected()) {
        const auto each = [](const std::function<void()>& call) {
            if (ScanRpcIsConnected())
                Fuzzing::Guarded(call);
        };
        each([] { ScanRpcSetClientName(NObj::CUnicodeString(u"Paperly")); });
        each([] { ScanRpcSetSettingsFile(NObj::CUnicodeString(u"/nonexistent/ScanForm.ini")); });
        each([] {
            NObj::CArray<NObj::CUnicodeString> sources;
            ScanRpcGetSourceList(sources);
        });
        each([] { ScanRpcGetDefaultSource(); });
        each([&] {
            TSourceInfo info;
            ScanRpcGetSourceInfo(source, info);
        });
        each([&] {
            TScanParams params;
            ScanRpcScan(source, NObj::CUnicodeString(u"/tmp"), &params);
        });
        each([&] {
            TScanState state;
            ScanRpcGetScanState(source, state);
        });
        each([&] {
            while (!ScanRpcGetNextImageFile(source).IsEmpty()) {
            }
        });
        each([&] { ScanRpcEndScan(source); });
    }
    Fuzzing::Guarded([] { ScanRpcDisconnect(); });
    manager.join();
    return 0;
}
