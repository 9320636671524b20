#include "VersionInfo.h"

#include "Errors.h"
#include "FileSystem.h"
#include "ResourceModules.h"

#include "MfcCore/Path.h"
#include "NimboObjects/Inc/ModuleData.h"
#include "Unicode/CodePage.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <limits.h>
#include <set>
#include <stdlib.h>

namespace NimboObjects {

namespace {

// The libraries a module may need and still be read: the C and C++ run times,
// and the sanitizers' ones, which a sanitized build links into every module.
bool IsRunTime(const std::string& name)
{
    static const std::set<std::string> runTimes = {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1",
                                                   "libpthread.so.0", "libdl.so.2", "librt.so.1"};
    return runTimes.count(name) != 0 || name.rfind("ld-linux", 0) == 0 || name.rfind("libasan.so.", 0) == 0 ||
           name.rfind("libubsan.so.", 0) == 0;
}

template <class T>
bool ReadAt(std::ifstream& file, std::uint64_t offset, T& value)
{
    file.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(file.read(reinterpret_cast<char*>(&value), sizeof value));
}

// A 64-bit ELF shared object of our machine without an interpreter (so
// not a program) whose every needed library is a run time.
bool IsReadableModule(const std::string& native)
{
    std::ifstream file(native, std::ios::binary);
    Elf64_Ehdr header {};
    if (!file || !ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_type != ET_DYN || header.e_phentsize != sizeof(Elf64_Phdr))
        return false;
#if defined(__x86_64__)
    if (header.e_machine != EM_X86_64)
        return false;
#elif defined(__aarch64__)
    if (header.e_machine != EM_AARCH64)
        return false;
#endif
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (!ReadAt(file, header.e_phoff + i * sizeof(Elf64_Phdr), segments[i]))
            return false;
    const Elf64_Phdr* dynamic = nullptr;
    for (const Elf64_Phdr& s : segments) {
        if (s.p_type == PT_INTERP)
            return false;
        if (s.p_type == PT_DYNAMIC)
            dynamic = &s;
    }
    if (!dynamic)
        return false;
    // File offset of an address in a loaded segment.
    auto offsetOf = [&](std::uint64_t address, std::uint64_t& offset) {
        for (const Elf64_Phdr& s : segments)
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz) {
                offset = address - s.p_vaddr + s.p_offset;
                return true;
            }
        return false;
    };
    std::vector<std::uint64_t> needed;
    std::uint64_t strings = 0;
    bool haveStrings = false;
    for (std::uint64_t at = dynamic->p_offset; at + sizeof(Elf64_Dyn) <= dynamic->p_offset + dynamic->p_filesz;
         at += sizeof(Elf64_Dyn)) {
        Elf64_Dyn entry {};
        if (!ReadAt(file, at, entry))
            return false;
        if (entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag == DT_NEEDED)
            needed.push_back(entry.d_un.d_val);
        if (entry.d_tag == DT_STRTAB)
            haveStrings = offsetOf(entry.d_un.d_ptr, strings);
    }
    if (!needed.empty() && !haveStrings)
        return false;
    for (std::uint64_t name : needed) {
        file.seekg(static_cast<std::streamoff>(strings + name));
        std::string library;
        if (!std::getline(file, library, '\0') || !IsRunTime(library))
            return false;
    }
    return true;
}

std::string FullNative(const CStringExt& path)
{
    char resolved[PATH_MAX];
    const std::string native = Mfc::NativePath(path.View());
    return realpath(native.c_str(), resolved) ? std::string(resolved) : native;
}

CStringExt Ansi(std::u16string_view text)
{
    return CStringExt(text.data(), static_cast<int>(text.size()));
}

// "6.5.1.190" as two numbers of two 16-bit halves each.
void VersionNumbers(const CStringExt& text, std::uint32_t& high, std::uint32_t& low)
{
    unsigned int part[4] = {0, 0, 0, 0};
    std::sscanf(text.Ptr(), "%u.%u.%u.%u", &part[0], &part[1], &part[2], &part[3]);
    high = (part[0] & 0xFFFF) << 16 | (part[1] & 0xFFFF);
    low = (part[2] & 0xFFFF) << 16 | (part[3] & 0xFFFF);
}

} // namespace

CVersionInfo::CVersionInfo(const CStringExt& path)
{
    const std::string native = FullNative(path);
    void* loaded = nullptr;
    HINSTANCE module = nullptr;
    if (native == FullNative(FileSystem::GetEXEName())) {
        module = ProgramModule();
    } else if (IsReadableModule(native)) {
        loaded = dlopen(native.c_str(), RTLD_LAZY | RTLD_LOCAL);
        module = loaded;
    }
    auto get = module ? reinterpret_cast<NObjGetModuleVersionFn>(dlsym(module, "NObjGetModuleVersion")) : nullptr;
    const NObjVersionBlock* block = get ? get() : nullptr;
    if (block && block->dataVersion == NOBJ_MODULE_DATA_VERSION) {
        m_valid = true;
        m_language = block->language;
        for (std::uint32_t i = 0; i < block->valueCount; ++i)
            m_values.emplace_back(block->values[i].name, block->values[i].value);
    }
    if (loaded)
        dlclose(loaded);
}

bool CVersionInfo::QueryValue(const char* subBlock, CStringExt& text) const
{
    if (!m_valid)
        return false;
    const std::string_view sub(subBlock);
    const std::string_view prefix = "\\StringFileInfo\\";
    if (sub.size() <= prefix.size() + 9 || sub.substr(0, prefix.size()) != prefix || sub[prefix.size() + 8] != '\\')
        return false;
    char key[16];
    std::snprintf(key, sizeof key, "%08lx", static_cast<unsigned long>(m_language) * 65536 + 0x04B0);
    if (Unicode::CompareNoCase(sub.substr(prefix.size(), 8), key, 65001) != 0)
        return false;
    const std::u16string name = Unicode::ToUtf16(sub.substr(prefix.size() + 9), Unicode::AnsiCodePage());
    for (const auto& [valueName, value] : m_values)
        if (CUnicodeString(valueName.c_str()).CompareNoCase(name.c_str()) == 0) {
            text = Ansi(value);
            return true;
        }
    return false;
}

bool CVersionInfo::GetFixedInfo(VS_FIXEDFILEINFO& info) const
{
    if (!m_valid)
        return false;
    info = VS_FIXEDFILEINFO{};
    info.dwSignature = 0xFEEF04BD;
    info.dwStrucVersion = 0x00010000;
    CStringExt fileVersion;
    CStringExt productVersion;
    QueryValue(CStringExt::FormatStr("\\StringFileInfo\\%08lx\\FileVersion", static_cast<unsigned long>(m_language) * 65536 + 0x04B0), fileVersion);
    if (!QueryValue(CStringExt::FormatStr("\\StringFileInfo\\%08lx\\ProductVersion", static_cast<unsigned long>(m_language) * 65536 + 0x04B0),
                    productVersion))
        productVersion = fileVersion;
    VersionNumbers(fileVersion, info.dwFileVersionMS, info.dwFileVersionLS);
    VersionNumbers(productVersion, info.dwProductVersionMS, info.dwProductVersionLS);
    info.dwFileFlagsMask = 0x3F;
    info.dwFileOS = 0x00040004; // VOS_NT_WINDOWS32
    info.dwFileType = 2;        // VFT_DLL
    return true;
}

CStringExt CVersionInfo::GetString(const char* name) const
{
    if (!m_valid)
        return CStringExt();
    const unsigned long translation = static_cast<unsigned long>(m_language) * 65536 + 0x04B0;
    if (!NIMBO_ASSERT(translation > 0))
        return CStringExt();
    CStringExt text;
    QueryValue(CStringExt::FormatStr("\\StringFileInfo\\%08lx\\%s", translation, name), text);
    return text.Left(static_cast<int>(std::strlen(text.Ptr())));
}

} // namespace NimboObjects
