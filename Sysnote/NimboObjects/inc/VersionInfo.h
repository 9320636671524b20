// The version information of a file: the block a module of ours exports
// (NimboObjects/Inc/ModuleData.h). The program's comes from its own exports;
// another file is loaded to read it only when it is a shared object that
// needs nothing but the C and C++ run times (as the resource modules do).
// Any other file has no version.
#pragma once

#include "StringExt.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace NimboObjects {

struct VS_FIXEDFILEINFO {
    std::uint32_t dwSignature;
    std::uint32_t dwStrucVersion;
    std::uint32_t dwFileVersionMS;
    std::uint32_t dwFileVersionLS;
    std::uint32_t dwProductVersionMS;
    std::uint32_t dwProductVersionLS;
    std::uint32_t dwFileFlagsMask;
    std::uint32_t dwFileFlags;
    std::uint32_t dwFileOS;
    std::uint32_t dwFileType;
    std::uint32_t dwFileSubtype;
    std::uint32_t dwFileDateMS;
    std::uint32_t dwFileDateLS;
};

class CVersionInfo {
public:
    explicit CVersionInfo(const CStringExt& path);

    bool IsValid() const { return m_valid; }
    // The four numbers of "FileVersion" (and "ProductVersion"); false without a block.
    bool GetFixedInfo(VS_FIXEDFILEINFO& info) const;
    // The value under the block's translation; empty when there is none.
    CStringExt GetString(const char* name) const;
    // A text value by its path in the block, "\StringFileInfo\" then the
    // translation in eight hexadecimal digits (the block's language and the
    // code page 04b0), "\" and the name; false when there is no such value.
    bool QueryValue(const char* subBlock, CStringExt& text) const;

    std::uint16_t Language() const { return m_language; }

private:
    bool m_valid = false;
    std::uint16_t m_language = 0;
    std::vector<std::pair<std::u16string, std::u16string>> m_values;
};

} // namespace NimboObjects
