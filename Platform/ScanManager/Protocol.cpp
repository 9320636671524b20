#include "ScanManager/Protocol.h"

#include "Folders/Folders.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ScanManager {

void CWriter::U32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool CWriter::Units(const std::u16string& units)
{
    if (units.size() > kMaxStringUnits)
        return false;
    U32(static_cast<uint32_t>(units.size()));
    for (char16_t unit : units) {
        m_bytes.push_back(static_cast<uint8_t>(unit));
        m_bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return true;
}

bool CWriter::String(const std::u16string& text)
{
    return Units(text);
}

void CWriter::Name(const std::u16string& text)
{
    for (uint32_t i = 0; i < kNameUnits; ++i) {
        const char16_t unit = i + 1 < kNameUnits && i < text.size() ? text[i] : 0;
        m_bytes.push_back(static_cast<uint8_t>(unit));
        m_bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
}

void CWriter::Params(const TScanParams& params)
{
    for (int32_t member : {params.ownerWindow, params.mode, params.fixed70, params.fixed2400, params.options,
                           params.imageToolsMode, params.reserved, params.reservedPair[0], params.reservedPair[1]})
        I32(member);
}

uint32_t CReader::U32()
{
    if (!m_ok || m_bytes.size() - m_at < 4) {
        m_ok = false;
        return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(m_bytes[m_at + i]) << (8 * i);
    m_at += 4;
    return value;
}

std::u16string CReader::Units()
{
    const uint32_t count = U32();
    if (!m_ok || count > kMaxStringUnits || (m_bytes.size() - m_at) / 2 < count) {
        m_ok = false;
        return {};
    }
    std::u16string units(count, u'\0');
    for (uint32_t i = 0; i < count; ++i, m_at += 2)
        units[i] = static_cast<char16_t>(m_bytes[m_at] | m_bytes[m_at + 1] << 8);
    return units;
}

std::u16string CReader::String()
{
    return Units();
}

std::u16string CReader::Name()
{
    if (!m_ok || m_bytes.size() - m_at < 2 * kNameUnits) {
        m_ok = false;
        return {};
    }
    std::u16string name;
    bool ended = false;
    for (uint32_t i = 0; i < kNameUnits; ++i, m_at += 2) {
        const char16_t unit = static_cast<char16_t>(m_bytes[m_at] | m_bytes[m_at + 1] << 8);
        ended = ended || unit == 0;
        if (!ended)
            name += unit;
    }
    return name;
}

TScanParams CReader::Params()
{
    TScanParams params;
    for (int32_t* member : {&params.ownerWindow, &params.mode, &params.fixed70, &params.fixed2400, &params.options,
                            &params.imageToolsMode, &params.reserved, &params.reservedPair[0],
                            &params.reservedPair[1]})
        *member = I32();
    return params;
}

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, int timeoutMs, uint8_t* data, size_t size)
{
    while (size > 0) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, timeoutMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        const ssize_t n = recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SocketUid(int fd, uint32_t& uid)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    uid = credentials.uid;
    return true;
}

TPeerUidSource g_peerUid = SocketUid;

bool Address(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

bool SendFrame(int fd, uint32_t head, const CWriter& body)
{
    const std::vector<uint8_t>& bytes = body.Bytes();
    if (bytes.size() + 4 > kMaxFrame)
        return false;
    CWriter frame;
    frame.U32(static_cast<uint32_t>(bytes.size() + 4));
    frame.U32(head);
    std::vector<uint8_t> whole = frame.Bytes();
    whole.insert(whole.end(), bytes.begin(), bytes.end());
    return WriteAll(fd, whole.data(), whole.size());
}

bool ReceiveFrame(int fd, int timeoutMs, uint32_t& head, std::vector<uint8_t>& body)
{
    std::vector<uint8_t> prefix(8);
    if (!ReadAll(fd, timeoutMs, prefix.data(), prefix.size()))
        return false;
    CReader reader(prefix);
    const uint32_t length = reader.U32();
    head = reader.U32();
    if (length < 4 || length > kMaxFrame)
        return false;
    body.assign(length - 4, 0);
    return ReadAll(fd, timeoutMs, body.data(), body.size());
}

std::string EndpointFolder()
{
    const Folders::CFolder folder = Folders::PrivateUserFolder();
    return folder.error == 0 ? folder.path : std::string();
}

std::string EndpointPath(const std::string& suffix)
{
    const std::string folder = EndpointFolder();
    return folder.empty() ? folder : folder + "/NimboDedaVozizov" + suffix;
}

std::string LockPath()
{
    const std::string folder = EndpointFolder();
    return folder.empty() ? folder : folder + "/NimboDedaVozizov.lock";
}

int Connect(const std::string& path)
{
    sockaddr_un address;
    if (!Address(path, address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int Listen(const std::string& path)
{
    sockaddr_un address;
    if (!Address(path, address))
        return -1;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        // A socket left by a manager that died may go; a served one or any
        // other file stays.
        if (!S_ISSOCK(st.st_mode)) {
            errno = EEXIST;
            return -1;
        }
        const int probe = Connect(path);
        if (probe >= 0) {
            close(probe);
            errno = EADDRINUSE;
            return -1;
        }
        unlink(path.c_str());
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const mode_t saved = umask(0177);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    umask(saved);
    if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, 4) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool IsPeerSameUser(int fd)
{
    uint32_t uid = 0;
    return g_peerUid(fd, uid) && uid == geteuid();
}

void SetPeerUidSource(TPeerUidSource source)
{
    g_peerUid = source ? source : SocketUid;
}

} // namespace ScanManager
