// Programs from a network folder count as downloads: they run only with
// the digest the package lists for them.
#include "Msi.h"
#include "MsiDatabase.h"
#include "SetupHelper.h"

#include <FileSystem.h>

#include <openssl/evp.h>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Setup {

namespace {

using U = NObj::CUnicodeString;

// The SHA-256 digest of the plain file open at fd, in lower-case hexadecimal;
// empty when it cannot be read.
std::string FileDigest(int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    char buffer[65536];
    off_t at = 0;
    ssize_t got;
    // At offsets, so what was read is the file from its start, whoever else shares the descriptor.
    while ((got = pread(fd, buffer, sizeof buffer, at)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) {
            EVP_DigestUpdate(context, buffer, std::size_t(got));
            at += got;
        }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    if (got < 0)
        return {};
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i)
        text += std::string{hex[digest[i] >> 4], hex[digest[i] & 15]};
    return text;
}

// The digest the package's ProgramHash table lists for the file name; empty when none.
std::string ListedDigest(Installer::Handle install, const U& program)
{
    Msi::CMsiDatabase database;
    database.OpenActive(install);
    Installer::Handle view = 0;
    if (Installer::DatabaseOpenView(database.Handle(), std::string_view("SELECT `Hash` FROM `ProgramHash` WHERE `File`=?"),
                                    &view) != 0)
        return {}; // the package has no such table
    Msi::CMsiHandle viewHandle(view);
    Msi::CMsiHandle parameters(Installer::CreateRecord(1));
    Msi::RecordSetString(parameters, 1, NObj::FileSystem::GetNameExt(program));
    Installer::Handle row = 0;
    if (Installer::ViewExecute(view, parameters) != 0 || Installer::ViewFetch(view, &row) != 0)
        return {};
    Msi::CMsiHandle rowHandle(row);
    char16_t hash[129] = {};
    std::uint32_t size = 128;
    if (Installer::RecordGetString(row, 1, hash, &size) != 0)
        return {};
    std::string listed = static_cast<const char*>(U(hash).CreateString(65001));
    for (char& c : listed)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return listed;
}

} // namespace

CCheckedProgram::~CCheckedProgram()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool IsTrustedProgram(Installer::Handle install, const U& program, CCheckedProgram& checked)
{
    Setup::CFolderPath folder;
    folder.Set(program);
    if (!folder.IsRemote())
        return true;
    const std::string listed = ListedDigest(install, program);
    if (listed.empty())
        return false;
    const std::string path = static_cast<const char*>(NObj::FileSystem::SystemPath(program).CreateString(65001));
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    if (FileDigest(fd) != listed) {
        close(fd);
        return false;
    }
    if (checked.m_fd >= 0)
        close(checked.m_fd);
    checked.m_fd = fd;
    return true;
}

} // namespace Setup
