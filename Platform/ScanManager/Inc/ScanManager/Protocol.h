#pragma once
// What the program and the scan manager say to each other over a Unix-domain
// socket: a call is {32-bit length, 32-bit procedure number, parameters}, an
// answer {32-bit length, 32-bit status, out parameters}. The length counts
// what follows it. Everything is little-endian; a string is a 32-bit count of
// UTF-16 units and the units; a fixed name is 260 units; a structure is its
// 32-bit members in order.

#include <cstdint>
#include <string>
#include <vector>

namespace ScanManager {

enum TProcedure : uint32_t {
    procOpenSession = 0,
    procCloseSession = 1,
    procSetClientName = 2,
    procSetLanguage = 3,
    procSetSettingsFile = 5,
    procGetNextImageFile = 6,
    procGetScanState = 7,
    procGetSourceInfo = 8,
    procGetDefaultSource = 9,
    procGetSourceList = 10,
    procScan = 14,
    procEndScan = 15,
};

// Statuses of an answer besides 0; the numbers are the familiar RPC ones.
constexpr uint32_t kStatusProcedureUnknown = 1745;
constexpr uint32_t kStatusBadData = 1783;
constexpr uint32_t kStatusCallFailed = 1726;
// A status the client makes itself when the peer broke the connection or
// sent a frame it refused.
constexpr uint32_t kStatusConnectionBroken = 1727;

constexpr uint32_t kMaxFrame = 64 * 1024;
constexpr uint32_t kMaxStringUnits = 32767;
constexpr uint32_t kNameUnits = 260;
// The first buffer the client offers for the source list.
constexpr int32_t kFirstSourceListSize = 1024;

// The nine members of a scan request.
struct TScanParams {
    int32_t ownerWindow = 0;
    int32_t mode = 0;
    int32_t fixed70 = 70;
    int32_t fixed2400 = 2400;
    int32_t options = 0;
    int32_t imageToolsMode = 0;
    int32_t reserved = 0;
    int32_t reservedPair[2] = {0, 0};
};
static_assert(sizeof(TScanParams) == 36);

// Mode 0x100; a source with a document feeder adds 0x13.
constexpr int32_t kScanModeBase = 0x100;
constexpr int32_t kScanModeFeeder = 0x13;

struct TScanState {
    int32_t members[5] = {};
};
struct TSourceInfo {
    int32_t hasFeeder = 0;
    int32_t second = 0;
    int32_t kind = 0; // a 16-bit enumeration, sent as 32 bits
};

// Builds the body of a frame.
class CWriter {
public:
    void U32(uint32_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    // A counted string; false (nothing written) above kMaxStringUnits.
    bool String(const std::u16string& text);
    // Exactly kNameUnits units, zero-filled; longer text is cut, keeping a zero.
    void Name(const std::u16string& text);
    // A counted buffer of raw units (zeros inside kept).
    bool Units(const std::u16string& units);
    void Params(const TScanParams& params);
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads the body of a frame; any read past its end, or a string above the
// limit, leaves it failed, and every later read answers empty.
class CReader {
public:
    CReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    std::u16string String();
    // A fixed name up to its first zero.
    std::u16string Name();
    std::u16string Units();
    TScanParams Params();
    bool Ok() const { return m_ok; }
    // Ok and nothing left over.
    bool Done() const { return m_ok && m_at == m_bytes.size(); }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

// One frame on a connected socket. Sending fails on a broken connection;
// receiving waits up to timeoutMs (-1: no bound) and refuses a length below 4
// or above kMaxFrame.
bool SendFrame(int fd, uint32_t head, const CWriter& body);
bool ReceiveFrame(int fd, int timeoutMs, uint32_t& head, std::vector<uint8_t>& body);

// The folder of the endpoints and the lock: $XDG_RUNTIME_DIR when it is the
// user's own private folder, else the private folder the foundation uses.
// Empty when neither can be made.
std::string EndpointFolder();
// "NimboDedaVozizov" followed by the suffix, in that folder.
std::string EndpointPath(const std::string& suffix);
std::string LockPath();

// Listens on the path with mode 0600, replacing a socket file nobody serves.
// -1 with errno when the path is served already or cannot be bound.
int Listen(const std::string& path);
// Connects to the path; -1 with errno.
int Connect(const std::string& path);

// Whether the peer of a connected socket runs as this user. The credentials
// come from the socket unless a test feeds others.
bool IsPeerSameUser(int fd);
using TPeerUidSource = bool (*)(int fd, uint32_t& uid);
void SetPeerUidSource(TPeerUidSource source);

} // namespace ScanManager
