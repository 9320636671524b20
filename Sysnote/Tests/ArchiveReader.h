// Reads a report archive back and checks that it holds together: every
// directory entry points at a record of the same name and time, the records
// follow each other to the end of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SysnoteTests {

struct CArchiveMember {
    std::string directoryName; // up to 45 bytes
    std::string localName;     // up to 12 bytes
    std::int32_t offset = 0;
    std::uint32_t time = 0;
    std::uint16_t flags = 0;
    std::string data;
};

// Empty with an error text when the bytes are no archive.
std::vector<CArchiveMember> ReadArchive(const std::string& bytes, std::string& error);

} // namespace SysnoteTests
