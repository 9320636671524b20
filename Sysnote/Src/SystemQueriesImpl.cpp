#include "SystemQueriesImpl.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace Sysnote {

namespace {

std::string Trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Unquoted(std::string text)
{
    text = Trimmed(text);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
}

// "NAME=value" lines, as os-release and /etc/default/locale write them.
std::string Assignment(const std::string& text, const std::string& name)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = Trimmed(line);
        if (line.compare(0, name.size() + 1, name + "=") == 0)
            return Unquoted(line.substr(name.size() + 1));
    }
    return {};
}

// "field\t: value" lines of the first block of /proc/cpuinfo.
std::map<std::string, std::string> FirstCpu(const std::string& text)
{
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (Trimmed(line).empty()) {
            if (!fields.empty())
                break;
            continue;
        }
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            fields.emplace(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
    }
    return fields;
}

// Mount points write a blank, a tab, a line feed and "\" as octal escapes.
std::string Unescaped(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

const std::set<std::string> kPseudo = {
    "proc",     "sysfs",      "devtmpfs", "devpts",      "cgroup",   "cgroup2",    "securityfs",
    "pstore",   "debugfs",    "tracefs",  "configfs",    "fusectl",  "mqueue",     "hugetlbfs",
    "bpf",      "autofs",     "binfmt_misc", "efivarfs", "nsfs",     "rpc_pipefs", "selinuxfs",
};
const std::set<std::string> kRemote = {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "sshfs"};
const std::set<std::string> kCdRom = {"iso9660", "udf"};
const std::set<std::string> kRam = {"tmpfs", "ramfs"};

int ArchitectureOf(const std::string& machine)
{
    if (machine == "x86_64" || machine == "amd64")
        return 9;
    if (machine == "aarch64" || machine == "arm64")
        return 12;
    if (machine.compare(0, 3, "arm") == 0)
        return 5;
    if (machine == "x86" || (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0))
        return 0;
    return 0xFFFF;
}

int Number(const std::map<std::string, std::string>& fields, const char* name, bool& present)
{
    const auto at = fields.find(name);
    if (at == fields.end()) {
        present = false;
        return 0;
    }
    try {
        return std::stoi(at->second, nullptr, 0);
    } catch (...) {
        present = false;
        return 0;
    }
}

} // namespace

CSystemQueriesImpl::CSystemQueriesImpl(std::string root) : m_root(std::move(root))
{
    if (m_root.empty() || m_root.back() != '/')
        m_root += '/';
}

std::string CSystemQueriesImpl::read(const std::string& path) const
{
    std::ifstream in(m_root + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string CSystemQueriesImpl::KernelRelease() const
{
    utsname name{};
    return uname(&name) == 0 ? name.release : "";
}

std::string CSystemQueriesImpl::Machine() const
{
    utsname name{};
    return uname(&name) == 0 ? name.machine : "";
}

std::string CSystemQueriesImpl::Locale() const
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "C";
}

CStringExt CSystemQueriesImpl::UserName() const
{
    const passwd* user = getpwuid(geteuid());
    return user && user->pw_name ? CStringExt(user->pw_name) : CStringExt();
}

CStringExt CSystemQueriesImpl::ComputerName() const
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return CStringExt(name);
}

CStringExt CSystemQueriesImpl::OsText() const
{
    std::string name = Assignment(read("etc/os-release"), "PRETTY_NAME");
    if (name.empty())
        name = "Linux";
    const std::string release = KernelRelease();
    int major = 0, minor = 0;
    std::sscanf(release.c_str(), "%d.%d", &major, &minor);
    CStringExt text;
    text.Format("%s %s Version: %f", name.c_str(), release.c_str(), major + minor * 0.01);
    return text;
}

bool CSystemQueriesImpl::QueryWmiProperty(const CStringExt& className, const CStringExt& property,
                                          CStringExt& text) const
{
    if (className.CompareNoCase("Win32_BIOS") != 0 || property.CompareNoCase("Manufacturer") != 0)
        return false;
    std::ifstream in(m_root + "sys/class/dmi/id/bios_vendor");
    std::string vendor;
    if (!in || !std::getline(in, vendor))
        return false;
    text = CStringExt(Trimmed(vendor));
    return true;
}

std::uint32_t CSystemQueriesImpl::TotalRamMb() const
{
    std::istringstream lines(read("proc/meminfo"));
    for (std::string line; std::getline(lines, line);) {
        unsigned long long kb = 0;
        if (std::sscanf(line.c_str(), "MemTotal: %llu kB", &kb) == 1)
            return static_cast<std::uint32_t>((kb + 1023) / 1024);
    }
    return 0;
}

CProcessor CSystemQueriesImpl::Processor() const
{
    const auto fields = FirstCpu(read("proc/cpuinfo"));
    CProcessor cpu;
    cpu.architecture = ArchitectureOf(Machine());
    bool x86 = true;
    const int family = Number(fields, "cpu family", x86);
    const int model = Number(fields, "model", x86);
    const int stepping = Number(fields, "stepping", x86);
    cpu.level = family;
    cpu.revision = (model << 8) | stepping;
    if (auto vendor = fields.find("vendor_id"); vendor != fields.end())
        cpu.vendor = CStringExt(vendor->second);
    if (x86) {
        cpu.identifier.Format("x86 Family %d Model %d Stepping %d", family, model, stepping);
    } else {
        for (const char* name : {"model name", "Model"})
            if (auto line = fields.find(name); line != fields.end()) {
                cpu.identifier = CStringExt(line->second);
                break;
            }
    }
    return cpu;
}

std::vector<CDrive> CSystemQueriesImpl::Drives() const
{
    std::vector<CDrive> drives;
    std::istringstream lines(read("proc/self/mounts"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type) || kPseudo.count(type))
            continue;
        point = Unescaped(point);
        CDrive drive;
        drive.root = CStringExt(point.back() == '/' ? point : point + "/");
        if (kRemote.count(type))
            drive.type = dtRemote;
        else if (kCdRom.count(type))
            drive.type = dtCdRom;
        else if (kRam.count(type))
            drive.type = dtRamDisk;
        else {
            // A partition's flag is its disk's: sdb1 is on sdb, nvme0n1p2 on nvme0n1.
            std::string name = device.substr(device.find_last_of('/') + 1);
            std::string flag = Trimmed(read("sys/block/" + name + "/removable"));
            if (flag.empty()) {
                std::size_t end = name.find_last_not_of("0123456789");
                if (end != std::string::npos && end + 1 < name.size()) {
                    std::string disk = name.substr(0, end + 1);
                    if (disk.size() > 1 && disk.back() == 'p' && std::isdigit(static_cast<unsigned char>(disk[disk.size() - 2])))
                        disk.pop_back();
                    flag = Trimmed(read("sys/block/" + disk + "/removable"));
                }
            }
            drive.type = flag == "1" ? dtRemovable : dtFixed;
        }
        drives.push_back(drive);
    }
    return drives;
}

unsigned int CSystemQueriesImpl::UserDefaultLangId() const
{
    return LangIdOfLocale(CStringExt(Locale()));
}

unsigned int CSystemQueriesImpl::SystemDefaultLangId() const
{
    const std::string lang = Assignment(read("etc/default/locale"), "LANG");
    return LangIdOfLocale(CStringExt(lang.empty() ? std::string("C") : lang));
}

} // namespace Sysnote
