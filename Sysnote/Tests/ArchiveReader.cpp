#include "ArchiveReader.h"

#include <cstring>

namespace SysnoteTests {

namespace {

std::uint32_t Little(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int k = size - 1; k >= 0; --k)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

std::string ZeroPadded(const std::string& bytes, std::size_t at, std::size_t size)
{
    const std::string field = bytes.substr(at, size);
    return field.substr(0, field.find('\0'));
}

} // namespace

std::vector<CArchiveMember> ReadArchive(const std::string& bytes, std::string& error)
{
    std::vector<CArchiveMember> members;
    error.clear();
    if (bytes.empty())
        return members;
    if (bytes.size() < 18 || bytes.compare(0, 16, std::string("vardelArc1\0\xFD\0\xDF\0\xFF", 16)) != 0) {
        error = "no archive header";
        return {};
    }
    const std::size_t count = Little(bytes, 16, 2);
    if (bytes.size() < 18 + 54 * count) {
        error = "directory cut short";
        return {};
    }
    std::size_t next = 18 + 54 * count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 18 + 54 * i;
        CArchiveMember m;
        m.directoryName = ZeroPadded(bytes, entry, 45);
        m.offset = static_cast<std::int32_t>(Little(bytes, entry + 46, 4));
        m.time = Little(bytes, entry + 50, 4);
        if (bytes[entry + 45] != '\0' || static_cast<std::size_t>(m.offset) != next || next + 23 > bytes.size()) {
            error = "entry " + std::to_string(i) + " does not point at the next record";
            return {};
        }
        m.localName = ZeroPadded(bytes, next, 12);
        const std::uint32_t size = Little(bytes, next + 13, 4);
        if (bytes[next + 12] != '\0' || Little(bytes, next + 17, 4) != m.time ||
            m.directoryName.compare(0, 12, m.localName) != 0 || next + 23 + size > bytes.size()) {
            error = "record " + std::to_string(i) + " does not match its entry";
            return {};
        }
        m.flags = static_cast<std::uint16_t>(Little(bytes, next + 21, 2));
        m.data = bytes.substr(next + 23, size);
        next += 23 + size;
        members.push_back(m);
    }
    if (next != bytes.size())
        error = "bytes after the last record";
    return error.empty() ? members : std::vector<CArchiveMember>{};
}

} // namespace SysnoteTests
