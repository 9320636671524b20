// The scan manager: serves the program's scan calls over a Unix-domain
// socket and drives the scanners through SANE.
//
//   ScanManager SUFFIX   serves "NimboDedaVozizov" + SUFFIX for one session
//   ScanManager          serves "NimboDedaVozizov", one session after another
//
// Once it listens it writes one byte to descriptor 3 when that is open: the
// program that started it waits for that. It ends after its session, on
// SIGTERM or SIGINT, and removes its socket.

#include "ScanServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ScanManager;

namespace {

// The rest of a call that has begun must come within this time.
constexpr int kFrameTimeoutMs = 10000;

// Serves one connection until its session ends, the peer goes or a signal
// comes; false for the signal.
bool Serve(CScanServer& server, int connection, int signals)
{
    for (;;) {
        pollfd ready[2] = {{connection, POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return true;
        }
        if (ready[1].revents)
            return false;
        uint32_t procedure = 0;
        std::vector<uint8_t> body;
        if (!ReceiveFrame(connection, kFrameTimeoutMs, procedure, body))
            return true;
        uint32_t status = 0;
        CWriter out;
        const bool goOn = server.Answer(procedure, body, status, out);
        if (!SendFrame(connection, status, status == 0 ? out : CWriter()) || !goOn)
            return true;
    }
}

void SignalReady()
{
    if (fcntl(3, F_GETFD) == -1)
        return;
    const char ready = 1;
    while (write(3, &ready, 1) < 0 && errno == EINTR) {
    }
    close(3);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string suffix = argc > 1 ? argv[1] : "";
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    sigprocmask(SIG_BLOCK, &stopping, nullptr);
    signal(SIGPIPE, SIG_IGN);
    const int signals = signalfd(-1, &stopping, SFD_CLOEXEC);

    const std::string path = EndpointPath(suffix);
    if (path.empty() || signals < 0) {
        std::fprintf(stderr, "ScanManager: no private folder for the endpoint\n");
        return 2;
    }
    const int listening = Listen(path);
    if (listening < 0) {
        std::perror(("ScanManager: " + path).c_str());
        return 1;
    }
    SignalReady();

    CSaneSources sources;
    CScanServer server(sources);
    bool goOn = true;
    while (goOn) {
        pollfd ready[2] = {{listening, POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready[1].revents)
            break;
        const int connection = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Only the user who runs the manager may use it.
        if (!IsPeerSameUser(connection)) {
            close(connection);
            continue;
        }
        goOn = Serve(server, connection, signals);
        server.EndSession();
        close(connection);
        goOn = goOn && suffix.empty();
    }
    close(listening);
    unlink(path.c_str());
    return 0;
}
