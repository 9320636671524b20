#include "FileVersion.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace Setup {

namespace {

constexpr std::uint32_t kVersionNote = 1;
constexpr char kOwner[] = "Paperly";

std::size_t Aligned(std::size_t n)
{
    return (n + 3) & ~std::size_t(3);
}

bool FindNote(const std::vector<char>& bytes, std::size_t offset, std::size_t size, std::string& version)
{
    std::size_t end = offset + size;
    while (offset + sizeof(Elf64_Nhdr) <= end) {
        Elf64_Nhdr header;
        std::memcpy(&header, bytes.data() + offset, sizeof header);
        std::size_t name = offset + sizeof header;
        std::size_t desc = name + Aligned(header.n_namesz);
        if (header.n_namesz > size || header.n_descsz > size || desc + header.n_descsz > end)
            return false;
        if (header.n_type == kVersionNote && header.n_namesz == sizeof kOwner
            && std::memcmp(bytes.data() + name, kOwner, sizeof kOwner) == 0) {
            version.assign(bytes.data() + desc, strnlen(bytes.data() + desc, header.n_descsz));
            return true;
        }
        offset = desc + Aligned(header.n_descsz);
    }
    return false;
}

} // namespace

bool ReadFileVersionText(const std::string& path, std::string& version)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    Elf64_Ehdr elf;
    if (bytes.size() < sizeof elf)
        return false;
    std::memcpy(&elf, bytes.data(), sizeof elf);
    if (std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 || elf.e_ident[EI_CLASS] != ELFCLASS64
        || elf.e_shentsize != sizeof(Elf64_Shdr) || elf.e_shoff > bytes.size()
        || elf.e_shnum > (bytes.size() - elf.e_shoff) / sizeof(Elf64_Shdr))
        return false;
    for (unsigned i = 0; i < elf.e_shnum; ++i) {
        Elf64_Shdr section;
        std::memcpy(&section, bytes.data() + elf.e_shoff + i * sizeof section, sizeof section);
        if (section.sh_type == SHT_NOTE && section.sh_offset <= bytes.size()
            && section.sh_size <= bytes.size() - section.sh_offset
            && FindNote(bytes, section.sh_offset, section.sh_size, version))
            return true;
    }
    return false;
}

} // namespace Setup
